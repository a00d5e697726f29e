#!/usr/bin/env python3
"""Chess960 move generation against an independent one: `go perft` of Zelkora and of Stockfish
(both with UCI_Chess960 on) on random positions reached from the 960 start positions.

Each position is a start position of the EPD file (X-FEN, one a line) followed by a random walk of
0 to MAX_PLIES legal moves; the moves are drawn from Stockfish's own `go perft 1` list, so that the
walk does not lean on the generator under test. Both engines get the same `position fen ... moves
...` line (castling written as the king taking its rook, which both read) and count the leaves to
the given depth. A difference prints the position and the root moves whose counts differ; the exit
status is 1 when any count differs, 0 when all are equal.

usage: bench/chess960_perft_vs_stockfish.py [-n POSITIONS] [-d DEPTH] [-s SEED] [-p MAX_PLIES]
                                           [-c CPUS] [--zelkora BIN] [--stockfish BIN] [--epd FILE]
  defaults: 500 positions, depth 3, seed 1, walks of up to 40 plies, CPUs 0-2, build/zelkora,
  /usr/games/stockfish, ../shared/tools/frc-openings.epd beside the source folder.
"""
import argparse
import os
import random
import subprocess
import sys


class UCI_ENGINE:
    def __init__(self, argv, cpus):
        self.p = subprocess.Popen(['taskset', '-c', cpus] + argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send('uci')
        self.read_until('uciok')
        self.send('setoption name UCI_Chess960 value true')
        self.send('isready')
        self.read_until('readyok')

    def send(self, line):
        self.p.stdin.write(line + '\n')
        self.p.stdin.flush()

    def read_until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError('engine ended before "%s"' % prefix)
            line = line.rstrip('\n')
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def perft(self, position, depth):
        """The counts below each root move and the total."""
        self.send(position)
        self.send('go perft %d' % depth)
        lines = self.read_until('Nodes searched')
        moves = {}
        for line in lines[:-1]:
            parts = line.split(': ')
            if len(parts) == 2 and parts[1].isdigit():
                moves[parts[0]] = int(parts[1])
        return moves, int(lines[-1].split()[-1])

    def quit(self):
        self.send('quit')
        self.p.wait(timeout=30)


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('-n', type=int, default=500, help='number of positions')
    ap.add_argument('-d', type=int, default=3, help='perft depth')
    ap.add_argument('-s', type=int, default=1, help='random seed')
    ap.add_argument('-p', type=int, default=40, help='longest random walk, in plies')
    ap.add_argument('-c', default='0-2', help='CPUs for taskset')
    ap.add_argument('--zelkora', default=os.path.join(here, 'build', 'zelkora'))
    ap.add_argument('--stockfish', default='/usr/games/stockfish')
    ap.add_argument('--epd', default=os.path.join(here, '..', 'shared', 'tools', 'frc-openings.epd'))
    args = ap.parse_args()

    starts = []
    with open(args.epd) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4:
                starts.append(' '.join(fields[:4]))
    rng = random.Random(args.s)
    zelkora = UCI_ENGINE([args.zelkora, 'uci'], args.c)
    stockfish = UCI_ENGINE([args.stockfish], args.c)
    differ = 0
    total_nodes = 0
    def position_of(start, moves):
        return 'position fen %s 0 1' % start + (' moves ' + ' '.join(moves) if moves else '')

    for _ in range(args.n):
        start = rng.choice(starts)
        moves = []
        for _ in range(rng.randint(0, args.p)):
            legal, _ = stockfish.perft(position_of(start, moves), 1)
            if not legal:
                break
            moves.append(rng.choice(sorted(legal)))
        position = position_of(start, moves)
        ours, our_total = zelkora.perft(position, args.d)
        theirs, their_total = stockfish.perft(position, args.d)
        total_nodes += their_total
        if ours != theirs or our_total != their_total:
            differ += 1
            print('DIFFERS %s: zelkora %d, stockfish %d' % (position, our_total, their_total))
            for m in sorted(set(ours) | set(theirs)):
                if ours.get(m) != theirs.get(m):
                    print('  %s: zelkora %s, stockfish %s' % (m, ours.get(m), theirs.get(m)))
    zelkora.quit()
    stockfish.quit()
    print('%d positions, depth %d, seed %d, %d leaves: %s' %
          (args.n, args.d, args.s, total_nodes, 'all equal' if differ == 0 else '%d differ' % differ))
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
