#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a match between two chess engines at a fixed time control and prints
// the score and the Elo difference with its error. Each opening of a set of
// balanced ones is played twice, once with each engine as White. The runner
// keeps the clocks itself and adjudicates every move with chess.js, a rules
// library of its own: an illegal or unreadable move, a crash, a silent engine
// or a fallen flag loses the game and is counted as a fault.
//
//   node match.js --a ENGINE --b ENGINE [--games N] [--tc BASE+INC]
//                 [--concurrency K] [--pgn FILE] [--max-plies N] [--strict yes]
//                 [--openings FILE]
//
// ENGINE: morvelin or morvelin:THREADS (build/morvelin-uci over UCI, on one
// thread or on THREADS), morvelin:PATH (another build of it, e.g. an older
// one), morvelin-polyglot (the same under polyglot, over xboard), fairymax,
// phalanx, stockfish or stockfish:ELO (limited with UCI_LimitStrength and
// UCI_Elo). Time control
// in seconds per game and per move, e.g. 10+0.1. The exit status is 1 when
// MORVELIN made a fault (with --strict yes: when either engine did).
// MORVELIN_UCI names another build of the engine. --openings reads the
// openings from a file instead, one a line in UCI moves ("e2e4 e7e5 ..."),
// blank lines and lines starting with # left out.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Chess } = require('chess.js');

const repository = path.resolve(__dirname, '..', '..');

// Short main lines of common openings; none gives either side an edge a
// club player would notice.
const OPENINGS = [
  'e2e4 e7e5 g1f3 b8c6 f1b5 a7a6',
  'e2e4 e7e5 g1f3 b8c6 f1c4 f8c5',
  'e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4',
  'e2e4 e7e5 g1f3 g8f6',
  'e2e4 e7e5 b1c3 g8f6',
  'e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6',
  'e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4',
  'e2e4 c7c5 b1c3 b8c6',
  'e2e4 e7e6 d2d4 d7d5',
  'e2e4 c7c6 d2d4 d7d5',
  'e2e4 d7d6 d2d4 g8f6 b1c3 g7g6',
  'e2e4 g7g6 d2d4 f8g7',
  'e2e4 d7d5 e4d5 d8d5 b1c3 d5a5',
  'd2d4 d7d5 c2c4 e7e6 b1c3 g8f6',
  'd2d4 d7d5 c2c4 c7c6',
  'd2d4 d7d5 g1f3 g8f6 c1f4',
  'd2d4 g8f6 c2c4 e7e6 b1c3 f8b4',
  'd2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6',
  'd2d4 g8f6 g1f3 e7e6 c2c4 b7b6',
  'd2d4 f7f5 g2g3 g8f6 f1g2',
  'c2c4 e7e5 b1c3 g8f6',
  'c2c4 c7c5 g1f3 g8f6',
  'g1f3 d7d5 g2g3 g8f6',
  'g1f3 g8f6 c2c4 g7g6',
  'e2e4 e7e5 f1c4 g8f6',
].map((line) => line.split(' '));

function parseArguments(argv) {
  const options = { games: 50, tc: '10+0.1', concurrency: 4, maxPlies: 400, pgn: '', strict: false };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i];
    const value = argv[i + 1];
    if (value === undefined) throw new Error(`${key} needs a value`);
    if (key === '--a') options.a = value;
    else if (key === '--b') options.b = value;
    else if (key === '--games') options.games = Number(value);
    else if (key === '--tc') options.tc = value;
    else if (key === '--concurrency') options.concurrency = Number(value);
    else if (key === '--max-plies') options.maxPlies = Number(value);
    else if (key === '--pgn') options.pgn = value;
    else if (key === '--strict') options.strict = value === 'yes';
    else if (key === '--openings') options.openings = value;
    else throw new Error(`unknown option ${key}`);
  }
  if (!options.a || !options.b) throw new Error('--a and --b name the two engines');
  const [base, increment = '0'] = options.tc.split('+');
  options.baseMs = Math.round(Number(base) * 1000);
  options.incrementMs = Math.round(Number(increment) * 1000);
  if (!(options.baseMs > 0) || !(options.incrementMs >= 0)) throw new Error(`bad --tc ${options.tc}`);
  if (!(options.games >= 1) || !(options.concurrency >= 1)) throw new Error('bad --games or --concurrency');
  return options;
}

// --- Engine processes ---

class EngineProcess {
  constructor(command, args, cwd) {
    this.child = spawn(command, args, { cwd, stdio: ['pipe', 'pipe', 'ignore'] });
    this.lines = [];
    this.waiter = null;
    this.exited = false;
    this.transcript = [];
    let partial = '';
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (chunk) => {
      partial += chunk;
      let end;
      while ((end = partial.indexOf('\n')) >= 0) {
        const line = partial.slice(0, end).replace(/\r$/, '');
        partial = partial.slice(end + 1);
        this.transcript.push('< ' + line);
        this.lines.push(line);
      }
      this.wake();
    });
    this.child.on('exit', () => {
      this.exited = true;
      this.wake();
    });
    this.child.on('error', () => {
      this.exited = true;
      this.wake();
    });
    this.child.stdin.on('error', () => {});
  }

  wake() {
    if (this.waiter) {
      const w = this.waiter;
      this.waiter = null;
      w();
    }
  }

  send(line) {
    this.transcript.push('> ' + line);
    if (!this.exited) this.child.stdin.write(line + '\n');
  }

  // The first line that matches, reading on from the last one taken.
  async waitFor(matches, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      while (this.lines.length > 0) {
        const line = this.lines.shift();
        if (matches(line)) return line;
      }
      if (this.exited) throw new Fault(`exited while waiting for ${what}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Fault(`no ${what} within ${timeoutMs} ms`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiter = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
  }

  // Lines read so far that match, without waiting.
  takeMatching(matches) {
    const found = this.lines.filter(matches);
    this.lines = this.lines.filter((line) => !matches(line));
    return found;
  }

  stop() {
    if (!this.exited) {
      this.send('quit');
      setTimeout(() => {
        if (!this.exited) this.child.kill('SIGKILL');
      }, 500).unref();
    }
  }
}

class Fault extends Error {}

const MOVE = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

class UciPlayer {
  constructor(name, command, args, options) {
    this.name = name;
    this.command = command;
    this.args = args;
    this.options = options;
  }

  async start(cwd) {
    this.process = new EngineProcess(this.command, this.args, cwd);
    this.process.send('uci');
    await this.process.waitFor((l) => l === 'uciok', 10000, 'uciok');
    for (const [option, value] of Object.entries(this.options))
      this.process.send(`setoption name ${option} value ${value}`);
    this.process.send('ucinewgame');
    this.process.send('isready');
    await this.process.waitFor((l) => l === 'readyok', 10000, 'readyok');
  }

  async move(moves, clocks, incrementMs, graceMs) {
    this.process.send('position startpos' + (moves.length ? ' moves ' + moves.join(' ') : ''));
    this.process.send(`go wtime ${clocks.w} btime ${clocks.b} winc ${incrementMs} binc ${incrementMs}`);
    const own = moves.length % 2 === 0 ? clocks.w : clocks.b;
    const line = await this.process.waitFor((l) => l.startsWith('bestmove'), own + graceMs, 'bestmove');
    const errors = this.process.takeMatching((l) => /^info string/.test(l) && /not taken/.test(l));
    if (errors.length) throw new Fault(`refused the position: ${errors[0]}`);
    return line.split(/\s+/)[1] || '';
  }

  stop() {
    if (this.process) this.process.stop();
  }
}

// The xboard (CECP) protocol: the engine is told the moves in force mode,
// then "go" once; from then on it answers each move it is sent.
class XboardPlayer {
  constructor(name, command, args) {
    this.name = name;
    this.command = command;
    this.args = args;
  }

  async start(cwd, baseMs, incrementMs) {
    this.process = new EngineProcess(this.command, this.args, cwd);
    this.process.send('xboard');
    this.process.send('protover 2');
    this.usermove = false;
    try {
      const done = await this.process.waitFor((l) => /done=1/.test(l), 5000, 'features');
      this.usermove = /usermove=1/.test(done);
    } catch (e) {
      // An engine of the first protocol version sends no features.
    }
    for (const line of this.process.takeMatching((l) => /^feature/.test(l)))
      if (/usermove=1/.test(line)) this.usermove = true;
    this.process.send('new');
    this.process.send('easy');
    this.process.send('post');
    const seconds = baseMs / 1000;
    const base = `${Math.floor(seconds / 60)}:${String(Math.round(seconds % 60)).padStart(2, '0')}`;
    this.process.send(`level 0 ${base} ${incrementMs / 1000}`);
    this.process.send('force');
    this.known = 0;
    this.going = false;
  }

  sendMove(move) {
    this.process.send(this.usermove ? `usermove ${move}` : move);
  }

  async move(moves, clocks, incrementMs, graceMs) {
    const white = moves.length % 2 === 0;
    const own = white ? clocks.w : clocks.b;
    const other = white ? clocks.b : clocks.w;
    this.process.send(`time ${Math.max(0, Math.floor(own / 10))}`);
    this.process.send(`otim ${Math.max(0, Math.floor(other / 10))}`);
    if (!this.going) {
      for (; this.known < moves.length; ++this.known) this.sendMove(moves[this.known]);
      this.process.send('go');
      this.going = true;
    } else {
      for (; this.known < moves.length; ++this.known) this.sendMove(moves[this.known]);
    }
    const line = await this.process.waitFor(
      (l) => /^move\s/.test(l) || /^(my move is|My move is)/.test(l) || /^(Illegal move|Error)/.test(l) || /resign/i.test(l),
      own + graceMs,
      'move',
    );
    if (/^(Illegal move|Error)/.test(line)) throw new Fault(`protocol error: ${line}`);
    const complaints = this.process.takeMatching((l) => /^(tellusererror|telluser|Error|Illegal move)/.test(l));
    if (complaints.length) throw new Fault(`protocol error: ${complaints[0]}`);
    if (/resign/i.test(line)) return 'resign';
    this.known += 1;
    return line.replace(/^(move|my move is|My move is)\s*:?\s*/, '').trim();
  }

  stop() {
    if (this.process) this.process.stop();
  }
}

function makePlayer(spec) {
  const uci = process.env.MORVELIN_UCI || path.join(repository, 'build', 'morvelin-uci');
  if (spec === 'morvelin') return new UciPlayer('MORVELIN', uci, [], { OwnBook: 'false' });
  const threaded = /^morvelin:(\d+)$/.exec(spec);
  if (threaded)
    return new UciPlayer(`MORVELIN ${threaded[1]} threads`, uci, [], { OwnBook: 'false', Threads: threaded[1] });
  if (spec.startsWith('morvelin:')) {
    const other = path.resolve(spec.slice('morvelin:'.length));
    return new UciPlayer(`MORVELIN (${other})`, other, [], { OwnBook: 'false' });
  }
  if (spec === 'morvelin-polyglot')
    return new XboardPlayer('MORVELIN (polyglot)', '/usr/games/polyglot',
      ['-noini', '-log', 'false', '-ec', uci, '-en', 'MORVELIN', '-uci', 'OwnBook=false']);
  if (spec === 'fairymax') return new XboardPlayer('Fairy-Max', '/usr/games/fairymax', []);
  if (spec === 'phalanx') return new XboardPlayer('Phalanx', '/usr/games/phalanx', ['-l-', '-p-', '-b-']);
  const stockfish = /^stockfish(?::(\d+))?$/.exec(spec);
  if (stockfish) {
    // The runner's clock also counts the pipes and a busy machine.
    const options = { Threads: '1', Hash: '16', 'Move Overhead': '100' };
    if (stockfish[1]) Object.assign(options, { UCI_LimitStrength: 'true', UCI_Elo: stockfish[1] });
    return new UciPlayer(stockfish[1] ? `Stockfish ${stockfish[1]}` : 'Stockfish', '/usr/games/stockfish', [], options);
  }
  throw new Error(`unknown engine ${spec}`);
}

function isMorvelin(spec) {
  return spec.startsWith('morvelin');
}

// --- One game ---

function applyMove(chess, text) {
  if (MOVE.test(text)) {
    return chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
  }
  return chess.move(text); // SAN, as some xboard engines write castling
}

function uciOf(move) {
  return move.from + move.to + (move.promotion || '');
}

async function playGame(number, whiteSpec, blackSpec, opening, options, directory) {
  const chess = new Chess();
  const moves = [];
  for (const m of opening) moves.push(uciOf(applyMove(chess, m)));
  const players = { w: makePlayer(whiteSpec), b: makePlayer(blackSpec) };
  const specs = { w: whiteSpec, b: blackSpec };
  const clocks = { w: options.baseMs, b: options.baseMs };
  const game = { number, white: players.w.name, black: players.b.name, opening, moves, fault: null };
  const graceMs = 2000;
  try {
    for (const side of ['w', 'b']) {
      try {
        await players[side].start(directory, options.baseMs, options.incrementMs);
      } catch (e) {
        throw Object.assign(new Fault(`${players[side].name} did not start: ${e.message}`), { side });
      }
    }
    while (!chess.isGameOver() && moves.length < options.maxPlies) {
      const side = chess.turn();
      const started = Date.now();
      let text;
      try {
        text = await players[side].move(moves, clocks, options.incrementMs, graceMs);
      } catch (e) {
        throw Object.assign(new Fault(`${players[side].name}: ${e.message}`), { side });
      }
      clocks[side] -= Date.now() - started;
      if (text === 'resign') {
        game.result = side === 'w' ? '0-1' : '1-0';
        game.reason = `${players[side].name} resigns`;
        break;
      }
      if (clocks[side] < 0) {
        throw Object.assign(new Fault(`${players[side].name} lost on time`), { side });
      }
      let move = null;
      try {
        move = applyMove(chess, text);
      } catch (e) {
        move = null;
      }
      if (!move) throw Object.assign(new Fault(`${players[side].name} played an illegal move '${text}'`), { side });
      moves.push(uciOf(move));
      clocks[side] += options.incrementMs;
    }
    if (!game.result) {
      if (chess.isCheckmate()) {
        game.result = chess.turn() === 'w' ? '0-1' : '1-0';
        game.reason = 'checkmate';
      } else if (chess.isGameOver()) {
        game.result = '1/2-1/2';
        game.reason = chess.isStalemate() ? 'stalemate'
          : chess.isThreefoldRepetition() ? 'threefold repetition'
            : chess.isInsufficientMaterial() ? 'insufficient material' : 'fifty moves';
      } else {
        game.result = '1/2-1/2';
        game.reason = `adjudicated a draw after ${options.maxPlies} plies`;
      }
    }
  } catch (e) {
    if (!(e instanceof Fault)) throw e;
    game.fault = { side: e.side, spec: specs[e.side], message: e.message };
    game.result = e.side === 'w' ? '0-1' : '1-0';
    game.reason = e.message;
    game.transcript = players[e.side] && players[e.side].process ? players[e.side].process.transcript.slice(-12) : [];
  } finally {
    players.w.stop();
    players.b.stop();
  }
  game.pgn = pgnOf(game, chess);
  return game;
}

function pgnOf(game, chess) {
  const replay = new Chess();
  for (const m of game.moves) applyMove(replay, m);
  replay.setHeader('Event', 'MORVELIN match');
  replay.setHeader('Round', String(game.number));
  replay.setHeader('White', game.white);
  replay.setHeader('Black', game.black);
  replay.setHeader('Result', game.result);
  replay.setHeader('Termination', game.reason);
  const text = replay.pgn();
  return text.endsWith(game.result) ? text : `${text} ${game.result}`;
}

// --- The match ---

function eloOf(score) {
  return -400 * Math.log10(1 / score - 1);
}

function summary(wins, draws, losses) {
  const n = wins + draws + losses;
  const score = (wins + draws / 2) / n;
  const variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n;
  const error = 1.96 * Math.sqrt(variance / n);
  const clamp = (s) => Math.min(Math.max(s, 1e-6), 1 - 1e-6);
  const elo = eloOf(clamp(score));
  const low = eloOf(clamp(score - error));
  const high = eloOf(clamp(score + error));
  return { n, score, elo, low, high };
}

async function main() {
  const options = parseArguments(process.argv);
  const directory = fs.mkdtempSync(path.join(require('os').tmpdir(), 'morvelin-match-'));
  const openings = options.openings
    ? fs.readFileSync(options.openings, 'utf8').split('\n').map((line) => line.trim())
      .filter((line) => line !== '' && !line.startsWith('#')).map((line) => line.split(/\s+/))
    : OPENINGS;
  if (openings.length === 0) throw new Error(`no openings in ${options.openings}`);
  const schedule = [];
  for (let i = 0; i < options.games; ++i) {
    const opening = openings[Math.floor(i / 2) % openings.length];
    const aWhite = i % 2 === 0;
    schedule.push({ number: i + 1, white: aWhite ? options.a : options.b, black: aWhite ? options.b : options.a, aWhite, opening });
  }
  const results = [];
  let next = 0;
  const worker = async () => {
    while (next < schedule.length) {
      const s = schedule[next++];
      const game = await playGame(s.number, s.white, s.black, s.opening, options, directory);
      game.aWhite = s.aWhite;
      results.push(game);
      const line = `game ${String(game.number).padStart(3)}: ${game.white} - ${game.black} ${game.result} (${game.reason}, ${game.moves.length} plies)`;
      console.log(line);
      if (game.fault && game.transcript) for (const t of game.transcript) console.log('    ' + t);
    }
  };
  await Promise.all(Array.from({ length: options.concurrency }, worker));
  fs.rmSync(directory, { recursive: true, force: true });
  results.sort((x, y) => x.number - y.number);
  if (options.pgn) fs.writeFileSync(options.pgn, results.map((g) => g.pgn).join('\n\n') + '\n');

  let wins = 0, draws = 0, losses = 0;
  for (const g of results) {
    if (g.result === '1/2-1/2') ++draws;
    else if ((g.result === '1-0') === g.aWhite) ++wins;
    else ++losses;
  }
  const nameA = makePlayer(options.a).name;
  const nameB = makePlayer(options.b).name;
  const s = summary(wins, draws, losses);
  console.log(`Time control: ${options.baseMs / 1000} s + ${options.incrementMs / 1000} s per game`);
  console.log(`Score of ${nameA} vs ${nameB}: ${wins} - ${losses} - ${draws} (wins - losses - draws), ${(100 * s.score).toFixed(1)} % of ${s.n} games`);
  if (wins + draws === 0 || losses + draws === 0)
    console.log(`Elo difference: not measurable, every game ${wins === 0 ? 'lost' : 'won'}`);
  else
    console.log(`Elo difference: ${s.elo.toFixed(0)} ± ${((s.high - s.low) / 2).toFixed(0)} (95 % interval ${s.low.toFixed(0)} to ${s.high.toFixed(0)})`);
  const faults = results.filter((g) => g.fault);
  const ours = faults.filter((g) => isMorvelin(g.fault.spec));
  console.log(`Faults (illegal move, crash, silence, time loss): ${ours.length} by ${nameA.startsWith('MORVELIN') ? nameA : 'MORVELIN'}, ${faults.length - ours.length} by the opponent`);
  for (const g of faults) console.log(`  game ${g.number}: ${g.fault.message}`);
  process.exitCode = ours.length > 0 || (options.strict && faults.length > 0) ? 1 : 0;
}

main().catch((e) => {
  console.error(`match: ${e.message}`);
  process.exitCode = 2;
});
