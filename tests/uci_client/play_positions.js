// Drives the engine through the node-uci client library as a Node.js program would: the library
// starts the engine without arguments (its first line "uci" hands the session to the UCI front
// end), and in each of ten positions asks for a move with go depth, go movetime and go infinite
// followed by stop. Every bestmove must be in the engine's own legal-move list of the position
// (the "legalmoves" command). Prints one line per failure and a closing count; exits 1 on any.
//
//   node play_positions.js ENGINE
'use strict';

const { Engine } = require('node-uci');

const POSITIONS = [
  ['startpos', []],
  ['startpos', ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1c4', 'g8f6']],
  ['startpos', ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1c4', 'g8f6', 'e1g1']],
  ['startpos', ['e2e4', 'a7a6', 'e4e5', 'd7d5']],  // en passant e5d6 possible
  ['r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1', []],
  ['8/P6k/8/8/8/8/6Kp/8 w - - 0 1', []],  // promotions for both
  ['8/P6k/8/8/8/8/6Kp/8 w - - 0 1', ['a7a8q']],
  ['r1b1kb1r/pppp1ppp/2n2n2/4p1q1/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 5', []],
  ['6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', []],  // mate in one
  ['4k3/8/8/8/8/8/4p3/4K3 w - - 0 1', []],  // king and pawn
];

const GOES = [
  { name: 'go depth 4', run: (engine) => engine.go({ depth: 4 }) },
  { name: 'go movetime 100', run: (engine) => engine.go({ movetime: 100 }) },
  {
    name: 'go infinite, stop',
    run: async (engine) => {
      engine.goInfinite();
      await new Promise((resolve) => setTimeout(resolve, 150));
      return engine.stop();
    },
  },
];

// The engine's legal moves in its current position.
async function legalMoves(engine) {
  engine.write('legalmoves');
  engine.write('isready');
  const lines = await engine.getBufferUntil((line) => line === 'readyok');
  const prefix = 'info string legalmoves';
  const line = lines.find((l) => l.startsWith(prefix));
  if (line === undefined) throw new Error('no legalmoves reply');
  return line.slice(prefix.length).split(' ').filter((w) => w.length > 0);
}

async function main() {
  const path = process.argv[2];
  if (!path) {
    console.error('usage: node play_positions.js ENGINE');
    process.exit(2);
  }
  const engine = new Engine(path);
  await engine.init();
  if (engine.id.name !== 'Zelkora') throw new Error(`id name ${engine.id.name}`);
  await engine.isready();
  let passed = 0;
  let failed = 0;
  for (const [fen, moves] of POSITIONS) {
    await engine.ucinewgame();
    await engine.position(fen, moves);
    const legal = await legalMoves(engine);
    for (const go of GOES) {
      const result = await go.run(engine);
      const where = `${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}: ${go.name}`;
      if (legal.includes(result.bestmove)) {
        ++passed;
      } else {
        ++failed;
        console.log(`FAIL ${where}: bestmove ${result.bestmove} is not among ${legal.join(' ')}`);
      }
      await engine.isready();
    }
  }
  await engine.quit();
  console.log(`uci-client: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL ${error && error.stack ? error.stack : error}`);
  console.log('uci-client: 0 passed, 1 failed');
  process.exit(1);
});
