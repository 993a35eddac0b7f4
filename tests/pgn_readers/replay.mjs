// Plays every game of a PGN file with chess.js, in strict mode, and prints
// one line per game: the final FEN, the Result tag, whether the final
// position is checkmate or stalemate, and the number of moves. Any game
// that chess.js cannot read ends the script with status 1.
import { readFileSync } from 'node:fs';
import { Chess } from 'chess.js';

const text = readFileSync(process.argv[2], 'utf8');
const games = text.split(/\n(?=\[Event )/).filter((game) => game.trim() !== '');
for (const [index, game] of games.entries()) {
  const chess = new Chess();
  try {
    chess.loadPgn(game, { strict: true });
  } catch (error) {
    console.error(`game ${index + 1}: ${error.message}`);
    process.exit(1);
  }
  const headers = chess.getHeaders();
  if (headers.PlyCount !== undefined && Number(headers.PlyCount) !== chess.history().length) {
    console.error(`game ${index + 1}: PlyCount ${headers.PlyCount}, ${chess.history().length} moves`);
    process.exit(1);
  }
  const state = chess.isCheckmate() ? 'checkmate' : chess.isStalemate() ? 'stalemate' : 'open';
  console.log([chess.fen(), headers.Result, state, chess.history().length].join('|'));
}
