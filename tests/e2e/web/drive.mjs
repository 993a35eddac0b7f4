// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the web page in Debian's Chromium as a player would, through
// puppeteer-core (which brings no browser of its own):
//
//   node drive.mjs URL TITLE_PNG WORK_DIR
//
// TITLE_PNG is the title screen as the game draws it without a browser;
// WORK_DIR receives the browser's profile, the downloads and pictures of
// what went wrong. Each check that fails ends the script with status 1.
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, titlePng, work] = process.argv.slice(2);
const downloads = join(work, 'downloads');
mkdirSync(downloads, { recursive: true });

function fail(message) {
  console.error(`[web] FAIL: ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

function log(message) {
  console.log(`[web] ${message}`);
}

async function waitFor(what, seconds, test) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) fail(`${what} (after ${seconds} s)`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const args = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  `--user-data-dir=${join(work, 'profile')}`,
  '--window-size=1024,768',
  // The keys the test sends count as the player's; sound may start then.
  '--autoplay-policy=no-user-gesture-required',
];
// Chromium's sandbox refuses to start as root, where CI runs.
if (process.getuid?.() === 0) args.push('--no-sandbox');

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  ignoreDefaultArgs: true,
  args,
  defaultViewport: { width: 1024, height: 768 },
});

const pages = [];
async function openPage(prepare) {
  const page = await browser.newPage();
  pages.push(page);
  page.printed = [];
  page.on('console', (message) => page.printed.push(message.text()));
  page.on('pageerror', (error) => console.error(`[web] page error: ${error.message}`));
  if (prepare) await page.evaluateOnNewDocument(prepare);
  return page;
}

const title = (page) => page.title();
const titleIs = (page, text) => async () => (await title(page)) === text;
const frames = (page) =>
  page.evaluate(() => Number(document.getElementById('frame').dataset.frames || 0));
const notice = (page) =>
  page.evaluate(() => {
    const line = document.getElementById('notice');
    return line.hidden ? '' : line.textContent;
  });
const gameFile = (page, name) =>
  page.evaluate((path) => {
    try {
      return Module.FS.readFile(path, { encoding: 'utf8' });
    } catch (error) {
      return null;
    }
  }, `/morvelin/${name}`);

// The frame the game last drew, as indexes into a list of its colours
// (red, green, blue, alpha each).
const frameRgba = (page) =>
  page.evaluate(() => {
    const frame = document.getElementById('frame');
    const data = frame.getContext('2d').getImageData(0, 0, frame.width, frame.height).data;
    return { width: frame.width, height: frame.height, pixels: Array.from(data) };
  });

// The pixels in which two frames' boards differ (the clocks and the move
// column beside the board go on changing).
function boardDifference(one, other) {
  let count = 0;
  for (let y = 0; y < 200; ++y) {
    for (let x = 44; x < 276; ++x) {
      const i = 4 * (y * 320 + x);
      if ([0, 1, 2].some((k) => one.pixels[i + k] !== other.pixels[i + k])) ++count;
    }
  }
  return count;
}

async function savePicture(page, name) {
  const file = join(work, name);
  await page.screenshot({ path: file });
  log(`picture kept in ${file}`);
}

async function pressKeys(page, ...keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await new Promise((resolve) => setTimeout(resolve, 60));
  }
}

const Thinking = 'MORVELIN — the computer is thinking (Space: move now)';
const YourMove = 'MORVELIN — your move';
const Quit = 'MORVELIN — quit? Esc again to quit, any other key to go on';

try {
  // --- The first visit: the title screen, exactly as drawn without a browser.
  // Every tone the page starts is noted with its time and pitch.
  const page = await openPage(() => {
    window.tones = [];
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      window.tones.push({ at: performance.now(), frequency: this.frequency.value, type: this.type });
      return start.apply(this, args);
    };
  });
  await page.goto(url, { waitUntil: 'load' });
  await waitFor('the first frame', 30, async () => (await frames(page)) >= 1);
  await waitFor('the title screen title', 5, titleIs(page, 'MORVELIN — press any key'));
  const expected = await page.evaluate(async (source) => {
    const image = new Image();
    image.src = source;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return {
      width: image.width,
      height: image.height,
      pixels: Array.from(context.getImageData(0, 0, image.width, image.height).data),
    };
  }, `data:image/png;base64,${readFileSync(titlePng).toString('base64')}`);
  const first = await frameRgba(page);
  if (first.width !== 320 || first.height !== 200) fail(`the frame is ${first.width}x${first.height}`);
  let differing = 0;
  for (let i = 0; i < first.pixels.length; ++i) if (first.pixels[i] !== expected.pixels[i]) ++differing;
  if (differing) fail(`the first frame differs from the title screen in ${differing} bytes`);
  log('the first frame is the title screen, pixel for pixel');

  // The picture: the largest 4:3 rectangle of its box, each frame pixel a
  // sharp block of its own colour.
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.parentElement.getBoundingClientRect();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, box: [box.width, box.height],
             pixels: Array.from(data) };
  });
  const [boxWidth, boxHeight] = shown.box;
  const widest = Math.min(Math.floor(boxWidth), Math.floor((Math.floor(boxHeight) * 4) / 3));
  if (shown.width !== widest || Math.abs(shown.height - (shown.width * 3) / 4) > 1)
    fail(`the picture is ${shown.width}x${shown.height} in a box of ${boxWidth}x${boxHeight}`);
  let blocks = 0;
  let wrong = 0;
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      const source = 4 * (y * 320 + x);
      const sx = Math.floor(((x + 0.5) * shown.width) / 320);
      const sy = Math.floor(((y + 0.5) * shown.height) / 200);
      const target = 4 * (sy * shown.width + sx);
      ++blocks;
      for (let k = 0; k < 3; ++k) {
        if (shown.pixels[target + k] !== first.pixels[source + k]) {
          ++wrong;
          break;
        }
      }
    }
  }
  if (wrong > blocks / 100) fail(`${wrong} of ${blocks} frame pixels are not crisp in the picture`);
  log(`the picture is ${shown.width}x${shown.height}, ${wrong} of ${blocks} block centres blurred`);

  // A second tab finds the game open in the first and leaves it alone.
  const second = await openPage();
  await second.goto(url, { waitUntil: 'load' });
  await waitFor('the line about the other tab', 30, async () =>
    /already open in another tab/.test(await notice(second)));
  if ((await frames(second)) !== 0) fail('the second tab started a game');
  await second.close();
  log('a second tab is told that the game is open in the first');
  await page.bringToFront();

  // F11 switches to full screen and back, and the game never sees it: the
  // title screen still waits for its key.
  await page.focus('#screen');
  const pictureSize = () =>
    page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.parentElement.getBoundingClientRect();
      return { width: canvas.width, height: canvas.height, box: [box.width, box.height],
               full: document.fullscreenElement !== null };
    });
  await pressKeys(page, 'F11');
  const fullScreen = await waitFor('full screen after F11', 10, async () => {
    const size = await pictureSize();
    return size.full && size.box[1] > shown.box[1] ? size : null;
  });
  const [fullWidth, fullHeight] = fullScreen.box.map(Math.floor);
  if (fullScreen.width !== Math.min(fullWidth, Math.floor((fullHeight * 4) / 3)))
    fail(`the full-screen picture is ${fullScreen.width}x${fullScreen.height} ` +
         `in ${fullScreen.box.join('x')}`);
  await pressKeys(page, 'F11');
  await waitFor('the page again after F11', 10, async () => !(await pictureSize()).full);
  if ((await title(page)) !== 'MORVELIN — press any key') fail('F11 reached the game');
  log(`F11: full screen at ${fullScreen.width}x${fullScreen.height} and back`);

  // --- A game: 1.e4 with the arrow keys and Enter, and the computer's answer.
  await page.focus('#screen');
  await pressKeys(page, 'Space');
  await waitFor('the board after a key on the title screen', 10, titleIs(page, YourMove));
  await pressKeys(page, 'ArrowDown', 'Enter', 'ArrowUp', 'ArrowUp', 'Enter');
  await waitFor('the player\'s move in the record', 10, async () =>
    /^ {2}PLAYER:/m.test((await gameFile(page, 'lastgame.txt')) || ''));
  await waitFor('the computer\'s answer in the record', 120, async () =>
    /^COMPUTER:/m.test((await gameFile(page, 'lastgame.txt')) || ''));
  await waitFor('the player to move after the answer', 30, titleIs(page, YourMove));
  const pgn = await gameFile(page, 'lastgame.pgn');
  if (!/^1\. e4 \S+/m.test(pgn || '')) fail(`lastgame.pgn after the answer: ${pgn}`);
  log(`played: ${pgn.match(/^1\. e4 \S+/m)[0]}`);
  const before = await frameRgba(page);

  // --- Esc Esc: the game is saved, the farewell shows, the program ends.
  await pressKeys(page, 'Escape');
  await waitFor('the quit question', 10, titleIs(page, Quit));
  await pressKeys(page, 'Escape');
  await waitFor('the end of the program', 20, async () =>
    /has ended/.test(await notice(page)));
  log('Esc Esc ended the game');

  // --- A reload resumes the game where it was left.
  await page.reload({ waitUntil: 'load' });
  await waitFor('the title screen after the reload', 30, titleIs(page, 'MORVELIN — press any key'));
  await page.focus('#screen');
  await pressKeys(page, 'Space');
  await waitFor('the resumed board', 10, titleIs(page, YourMove));
  const record = await gameFile(page, 'lastgame.txt');
  if (!/^CONTINUE:/m.test(record || '')) fail('the record has no continue line after the reload');
  const moved = boardDifference(before, await frameRgba(page));
  if (moved) {
    await savePicture(page, 'resumed.png');
    fail(`the resumed board differs from the board left in ${moved} pixels`);
  }
  log('the reload resumed the same position, with the record\'s continue line');

  // --- A long think: the page stays alive, and Space is obeyed at once.
  // Asked for a mate in nine from the position as it stands, the computer
  // thinks until Space.
  await pressKeys(page, 'PageUp');
  await waitFor('the setup editor', 10,
    titleIs(page, 'MORVELIN — board setup (Page Down: play, Esc: back)'));
  await pressKeys(page, 'PageDown');
  await waitFor('the mate depth question', 10,
    titleIs(page, 'MORVELIN — mate in how many moves? 1 to 9, 0: normal play'));
  await pressKeys(page, 'Digit9');
  await waitFor('the computer thinking', 10, titleIs(page, Thinking));
  const alive = await page.evaluate(async () => {
    const frame = document.getElementById('frame');
    const framesBefore = Number(frame.dataset.frames);
    let paints = 0;
    let longest = 0;
    let last = performance.now();
    const end = last + 1000;
    await new Promise((resolve) => {
      const tick = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        ++paints;
        if (now < end) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    return { paints, longest, frames: Number(frame.dataset.frames) - framesBefore };
  });
  log(`while thinking: ${alive.paints} paints in a second, the longest gap ` +
      `${alive.longest.toFixed(1)} ms, ${alive.frames} new frames`);
  if (alive.longest > 100) fail(`the page was held for ${alive.longest.toFixed(1)} ms`);
  if (alive.paints < 30) fail(`the page painted ${alive.paints} times in a second`);
  if ((await title(page)) !== Thinking) fail('the computer stopped thinking by itself');
  // Space is taken at the next poll: the mate solver's or the search's
  // (the first Space may only end the solver, the search after it then
  // goes on until the next).
  await page.evaluate(() => {
    window.spaces = [];
    window.taken = [];
    window.addEventListener('keydown', (event) => {
      if (event.key === ' ') window.spaces.push(performance.now());
    }, true);
    const frame = document.getElementById('frame');
    new MutationObserver(() => window.taken.push(performance.now()))
      .observe(frame, { attributes: true, attributeFilter: ['data-keys'] });
  });
  const tonesBefore = await page.evaluate(() => window.tones.length);
  for (let press = 0; press < 6 && (await title(page)) === Thinking; ++press) {
    await pressKeys(page, 'Space');
    const end = Date.now() + 1500;
    while (Date.now() < end && (await title(page)) === Thinking)
      await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await waitFor('the computer\'s forced move', 5, titleIs(page, YourMove));
  const delays = await page.evaluate(() =>
    window.spaces.map((at) => (window.taken.find((t) => t >= at) ?? Infinity) - at));
  log(`Space taken by the game after ${delays.map((d) => d.toFixed(1)).join(', ')} ms`);
  if (!delays.length || delays.some((d) => d > 100))
    fail(`Space was not obeyed within 100 ms: ${delays.join(', ')}`);
  // The computer's move sounds its tone.
  const tone = await page.evaluate((count) => window.tones[count], tonesBefore);
  if (!tone) fail('the computer\'s move sounded no tone');
  if (tone.frequency !== 800 || tone.type !== 'square') fail(`the tone was ${JSON.stringify(tone)}`);
  if (!/\{forced\}/.test((await gameFile(page, 'lastgame.pgn')) || ''))
    fail('the forced move is not marked so in lastgame.pgn');

  // --- Home Home replaces the game: it goes to games.pgn, which the page
  // hands over as a download.
  await pressKeys(page, 'Home');
  await waitFor('the new-game question', 10,
    titleIs(page, 'MORVELIN — new game? Home again for a new game, any other key to go on'));
  await pressKeys(page, 'Home');
  await waitFor('games.pgn with the replaced game', 20, async () =>
    /\*\s*$/.test((await gameFile(page, 'games.pgn')) || ''));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('button[data-file="games.pgn"]');
  const downloaded = join(downloads, 'games.pgn');
  await waitFor('the download of games.pgn', 20, async () => existsSync(downloaded));
  await waitFor('the whole of games.pgn', 5, async () =>
    /\*\s*$/.test(readFileSync(downloaded, 'utf8')));
  log(`games.pgn downloaded to ${downloaded}`);

  // --- A closed tab is a closed window: the game is saved and resumed.
  await waitFor('the new game', 10, titleIs(page, YourMove));
  // The other two buttons hand over the new game's record and PGN as the
  // game holds them.
  for (const name of ['lastgame.pgn', 'lastgame.txt']) {
    const expected = await gameFile(page, name);
    if (!expected) fail(`the new game has no ${name}`);
    await page.click(`button[data-file="${name}"]`);
    const file = join(downloads, name);
    await waitFor(`the download of ${name}`, 20, async () =>
      existsSync(file) && readFileSync(file, 'utf8') === expected);
  }
  log('lastgame.pgn and lastgame.txt downloaded as the game holds them');
  await page.focus('#screen');
  await pressKeys(page, 'ArrowDown', 'Enter', 'ArrowUp', 'ArrowUp', 'Enter');
  await waitFor('the computer\'s answer in the new game', 120, async () =>
    /^1\. e4 \S+/m.test((await gameFile(page, 'lastgame.pgn')) || ''));
  await waitFor('the player to move in the new game', 30, titleIs(page, YourMove));
  const left = await frameRgba(page);
  await page.close();
  const reopened = await openPage();
  await reopened.goto(url, { waitUntil: 'load' });
  await waitFor('the title screen in a new tab', 30, titleIs(reopened, 'MORVELIN — press any key'));
  await reopened.focus('#screen');
  await pressKeys(reopened, 'Space');
  await waitFor('the board resumed in a new tab', 10, titleIs(reopened, YourMove));
  const changed = boardDifference(left, await frameRgba(reopened));
  if (changed) fail(`the board after the closed tab differs in ${changed} pixels`);
  if (!/^CONTINUE:/m.test((await gameFile(reopened, 'lastgame.txt')) || ''))
    fail('no continue line after the closed tab');
  log('a closed tab left the game saved, and a new tab resumed it');
  await reopened.close();

  // --- Bad conditions: no WebAssembly; storage refused; storage full.
  const bare = await openPage(() => {
    delete window.WebAssembly;
  });
  await bare.goto(url, { waitUntil: 'load' });
  await waitFor('the line about WebAssembly', 10, async () => /WebAssembly/.test(await notice(bare)));
  log('a browser without WebAssembly is told so');
  await bare.close();

  const refused = await openPage(() => {
    IDBFactory.prototype.open = function () {
      throw new DOMException('refused for the test', 'SecurityError');
    };
  });
  await refused.goto(url, { waitUntil: 'load' });
  await waitFor('the line about refused storage', 30, async () =>
    /keeps no files/.test(await notice(refused)));
  await waitFor('the title screen without storage', 10,
    titleIs(refused, 'MORVELIN — press any key'));
  log('refused storage is told, and the game still starts');
  await refused.close();

  const full = await openPage(() => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('full for the test', 'QuotaExceededError');
    };
  });
  await full.goto(url, { waitUntil: 'load' });
  await waitFor('the title screen with full storage', 30, titleIs(full, 'MORVELIN — press any key'));
  await full.focus('#screen');
  await pressKeys(full, 'Space');
  await waitFor('the error screen for the full storage', 10,
    titleIs(full, 'MORVELIN — error (any key ends)'));
  await waitFor('the error number of a full disk', 5, async () =>
    full.printed.some((line) => /^Error nro: 61\b/.test(line)));
  log('a full storage during a write is the error screen with number 61');
  await full.close();
} catch (error) {
  if (!process.exitCode) {
    console.error(`[web] FAIL: ${error.stack || error}`);
    process.exitCode = 1;
  }
  for (const [index, page] of pages.entries()) {
    if (!page.isClosed()) await savePicture(page, `page-${index}.png`).catch(() => {});
  }
} finally {
  await browser.close();
}
