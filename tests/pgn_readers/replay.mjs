// SPDX-License-Identifier: GPL-3.0-or-later
// Plays every game of the PGN files given with chess.js, in strict mode, and
// prints one line per game: the file, the final FEN, the Result tag, whether
// the final position is checkmate or stalemate, the number of moves, and the
// comments as chess.js read them, in the order of the moves, tab-separated. A
// game that chess.js cannot read, or whose PlyCount tag is wrong, ends the
// script with status 1.
import { readFileSync } from 'node:fs';
import { Chess } from 'chess.js';

for (const file of process.argv.slice(2)) {
  const text = readFileSync(file, 'utf8');
  const games = text.split(/\n(?=\[Event )/).filter((game) => game.trim() !== '');
  for (const [index, game] of games.entries()) {
    const chess = new Chess();
    try {
      chess.loadPgn(game, { strict: true });
    } catch (error) {
      console.error(`${file} game ${index + 1}: ${error.message}`);
      process.exit(1);
    }
    const headers = chess.getHeaders();
    const plies = chess.history().length;
    if (headers.PlyCount !== undefined && Number(headers.PlyCount) !== plies) {
      console.error(`${file} game ${index + 1}: PlyCount ${headers.PlyCount}, ${plies} moves`);
      process.exit(1);
    }
    const state = chess.isCheckmate() ? 'checkmate' : chess.isStalemate() ? 'stalemate' : 'open';
    const comments = chess.getComments().map((entry) => entry.comment);
    console.log([file, chess.fen(), headers.Result, state, plies, comments.join('\t')].join('|'));
  }
}
