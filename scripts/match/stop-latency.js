#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// How quickly morvelin-uci answers while it thinks: for a number of rounds,
// go infinite, then isready (time to readyok) and stop (time to bestmove).
// Prints the smallest, median and largest times in milliseconds.
//
//   node stop-latency.js [path/to/morvelin-uci] [rounds]
'use strict';

const { spawn } = require('child_process');
const path = require('path');

const program = process.argv[2] || path.resolve(__dirname, '..', '..', 'build', 'morvelin-uci');
const rounds = Number(process.argv[3] || 20);

const engine = spawn(program, [], { stdio: ['pipe', 'pipe', 'ignore'] });
let buffer = '';
let waiting = null;
engine.stdout.setEncoding('utf8');
engine.stdout.on('data', (chunk) => {
  buffer += chunk;
  if (waiting) waiting();
});

function send(line) {
  engine.stdin.write(line + '\n');
}

// Resolves at the first whole line that starts with prefix.
function lineStarting(prefix) {
  return new Promise((resolve) => {
    const look = () => {
      let end;
      while ((end = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        if (line.startsWith(prefix)) {
          waiting = null;
          resolve(line);
          return;
        }
      }
      waiting = look;
    };
    look();
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function report(name, times) {
  times.sort((a, b) => a - b);
  const f = (x) => x.toFixed(2);
  console.log(`${name}: min ${f(times[0])} ms, median ${f(times[times.length >> 1])} ms, max ${f(times[times.length - 1])} ms over ${times.length} rounds`);
}

async function main() {
  send('uci');
  await lineStarting('uciok');
  send('setoption name OwnBook value false');
  const ready = [];
  const stop = [];
  for (let i = 0; i < rounds; ++i) {
    send('position startpos moves e2e4 e7e5 g1f3');
    send('go infinite');
    await sleep(300);
    let t = process.hrtime.bigint();
    send('isready');
    await lineStarting('readyok');
    ready.push(Number(process.hrtime.bigint() - t) / 1e6);
    t = process.hrtime.bigint();
    send('stop');
    await lineStarting('bestmove');
    stop.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  send('quit');
  report('isready while thinking, to readyok', ready);
  report('stop after go infinite, to bestmove', stop);
}

main();
