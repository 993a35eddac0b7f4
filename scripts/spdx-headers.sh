#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file says its licence in one line:
#     // SPDX-License-Identifier: GPL-3.0-or-later
# in the comment form of its language (the metadata file: CC0-1.0), at the
# top, below a #! line, an XML declaration or an HTML doctype.
#
#   scripts/spdx-headers.sh           adds the line where it is missing
#   scripts/spdx-headers.sh --check   lists the files without it; status 1 if any
#
# Source files: C and C++, shell and CMake, JavaScript and HTML, the
# packaging files and the executable scripts, as git knows them (or, outside a git checkout,
# as they lie in the tree). Data, images, lock files and JSON are not.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[[ ${1:-} == --check ]] && check=1

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o \
    -path '*/node_modules' -prune -o -type f -print | sed 's|^\./||')
fi

# The comment that carries the line, or nothing for a file that is no source.
comment_of() {
  local file=$1
  case $file in
  *.cpp | *.h | *.c | *.js | *.mjs) echo "//" ;;
  *.sh | *.sh.in | *.cmake | CMakeLists.txt | *.desktop.in) echo "#" ;;
  *.6) echo '.\"' ;;
  *.xml.in | *.html) echo "<!--" ;;
  *)
    # Scripts without a suffix: executable, starting with #!.
    if [[ -x $file && $(head -c 2 "$file") == '#!' ]]; then echo "#"; fi
    ;;
  esac
}

licence_of() {
  case $1 in
  *.metainfo.xml.in) echo "CC0-1.0" ;;
  *) echo "GPL-3.0-or-later" ;;
  esac
}

missing=()
for file in "${files[@]}"; do
  [[ -f $file ]] || continue
  case $file in .ci/* | */node_modules/* | tests/fuzz/seeds/* | build*/*) continue ;; esac
  comment=$(comment_of "$file")
  [[ -n $comment ]] || continue
  head -n 2 "$file" | grep -qF "$comment SPDX-License-Identifier: " && continue
  missing+=("$file")
  ((check)) && continue
  line="$comment SPDX-License-Identifier: $(licence_of "$file")"
  [[ $comment == "<!--" ]] && line="$line -->"
  first=$(head -n 1 "$file")
  if [[ $first == '#!'* || $first == '<?xml'* || $first == '<!DOCTYPE'* ]]; then
    { echo "$first"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { echo "$line"; cat "$file"; } >"$file.spdx"
  fi
  # The file keeps its mode: only its text changes.
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
done

if ((check)); then
  if ((${#missing[@]})); then
    echo "source files without their SPDX line (scripts/spdx-headers.sh adds it):"
    printf '%s\n' "${missing[@]}"
    exit 1
  fi
elif ((${#missing[@]})); then
  printf 'added the SPDX line to %s files\n' "${#missing[@]}"
fi
