#!/usr/bin/env python3
"""The full engine's strength levels on fixed positions, without games: per level the mean drop in
expected score of the moves it plays (judged by a deeper search of the same engine), the rates of
?!, ? and ?? (drops of at least 0.05, 0.10, 0.15, as zelkora annotate marks them) a hundred moves,
and the time it takes to answer at 10 s + 0.1 s.

  bench/levels_loss.py [--engine PATH] [--level-engine PATH] [--cpus LIST] [--positions N]
                       [--depth D] [--seed S] [--openings FILE] [LEVEL ...]

The positions come from the match tool's openings (FILE, every one in turn), each played on by the
engine at full strength for 0 to 40 plies (chosen by SEED) at 20,000 nodes a move, so that the set
holds openings, middlegames and endgames. Each level (1350 1500 1800 2100 2400 2850 by default)
answers every position once after ucinewgame, as in a game at 10 s + 0.1 s on an empty clock's
first move; the judge searches the position to depth D (12) and, for every move a level played
that is not its own choice, the position after it to depth D - 1, with UCI_ShowWDL for the
expected scores. Prints one line a level. With --level-engine the levels are that build's (another
net, another search) while the positions and the judge stay those of --engine, so that two builds'
levels compare move for move on the same positions."""
import argparse
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class Engine:
    def __init__(self, path, cpus, options):
        self.p = subprocess.Popen(['taskset', '-c', cpus, path, 'uci'], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send('uci')
        self.until('uciok')
        for name, value in options:
            self.send(f'setoption name {name} value {value}')
        self.send('isready')
        self.until('readyok')

    def send(self, line):
        self.p.stdin.write(line + '\n')
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError('engine ended')
            line = line.rstrip('\n')
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def go(self, position, go):
        self.send(position)
        start = time.monotonic()
        self.send(go)
        lines = self.until('bestmove')
        elapsed = time.monotonic() - start
        return lines, lines[-1].split()[1], elapsed

    def close(self):
        self.send('quit')
        self.p.wait()


def expected_of(lines):
    """The side to move's expected score (win + draw / 2) on the last info line with wdl."""
    for line in reversed(lines):
        words = line.split()
        if 'wdl' in words:
            i = words.index('wdl')
            return (int(words[i + 1]) + int(words[i + 2]) / 2) / 1000.0
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--engine', default=os.path.join(HERE, '..', 'build', 'zelkora'))
    parser.add_argument('--level-engine', help='the build whose levels play (default: --engine)')
    parser.add_argument('--cpus', default='0')
    parser.add_argument('--positions', type=int, default=60)
    parser.add_argument('--depth', type=int, default=12)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--openings', default=os.path.join(HERE, '..', '..', 'shared', 'tools', 'match-openings.epd'))
    parser.add_argument('levels', nargs='*', type=int, default=[1350, 1500, 1800, 2100, 2400, 2850])
    args = parser.parse_args()
    rng = random.Random(args.seed)

    # 1. The positions: openings played on at full strength.
    with open(args.openings) as f:
        openings = [' '.join(line.split()[:4]) + ' 0 1' for line in f if line.strip()]
    player = Engine(args.engine, args.cpus, [('Hash', 16)])
    positions = []
    for n in range(args.positions):
        fen = openings[n % len(openings)]
        moves = []
        for _ in range(rng.randint(0, 40)):
            pos = f'position fen {fen} moves {" ".join(moves)}' if moves else f'position fen {fen}'
            _, move, _ = player.go(pos, 'go nodes 20000')
            if move == '0000':
                break
            moves.append(move)
        pos = f'position fen {fen} moves {" ".join(moves)}' if moves else f'position fen {fen}'
        _, move, _ = player.go(pos, 'go depth 1')
        if move != '0000':
            positions.append(pos)
    player.close()

    # 2. The judge's view of every position.
    judge = Engine(args.engine, args.cpus, [('Hash', 64), ('UCI_ShowWDL', 'true')])
    roots = []
    for pos in positions:
        lines, best, _ = judge.go(pos, f'go depth {args.depth}')
        roots.append((best, expected_of(lines)))
    after_cache = {}

    def drop(i, move):
        best, root_expected = roots[i]
        if move == best or root_expected is None:
            return 0.0
        key = (i, move)
        if key not in after_cache:
            pos = positions[i] + (' ' if ' moves ' in positions[i] else ' moves ') + move
            lines, _, _ = judge.go(pos, f'go depth {args.depth - 1}')
            e = expected_of(lines)
            if e is None:
                # No legal reply (mate or stalemate): the mover's own search of the move knows which.
                lines, _, _ = judge.go(positions[i], f'go depth 2 searchmoves {move}')
                after_cache[key] = expected_of(lines)
            else:
                after_cache[key] = 1.0 - e
        return max(0.0, root_expected - after_cache[key])

    # 3. Every level on every position.
    print('level  moves  mean drop  ?!/100  ?/100  ??/100  ms a move (mean, max)')
    for level in args.levels:
        engine = Engine(args.level_engine or args.engine, args.cpus,
                        [('Hash', 64), ('UCI_LimitStrength', 'true'), ('UCI_Elo', level)])
        drops, times = [], []
        for i, pos in enumerate(positions):
            engine.send('ucinewgame')
            _, move, elapsed = engine.go(pos, 'go wtime 10000 btime 10000 winc 100 binc 100')
            drops.append(drop(i, move))
            times.append(elapsed * 1000)
        engine.close()
        n = len(drops)
        marks = [sum(1 for d in drops if d >= t) for t in (0.05, 0.10, 0.15)]
        inacc, mist, blund = marks[0] - marks[1], marks[1] - marks[2], marks[2]
        print(f'{level:5d}  {n:5d}  {sum(drops) / n:9.4f}  {100 * inacc / n:6.1f}  {100 * mist / n:5.1f}  '
              f'{100 * blund / n:6.1f}  {sum(times) / n:6.0f} {max(times):6.0f}', flush=True)
    judge.close()


if __name__ == '__main__':
    sys.exit(main())
