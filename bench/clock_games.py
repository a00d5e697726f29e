#!/usr/bin/env python3
"""Whole games on a clock the script keeps, to see that the engine never loses on time.

Two engine processes (one per side) play each other in the UCI mode; the script measures every
move from the moment it wrote "go" to the moment it read "bestmove", as an interface does, and takes
it off the mover's clock (plus the increment after the move). Draw rules are not applied: a game
goes on to --plies half-moves unless a side has no legal move ("bestmove 0000"). A game in which a
clock falls below zero is a flag. Prints one line per game and a summary; exit status 1 on a flag.

  bench/clock_games.py --engine build/zelkora --option Engine=classic --tc 1000+0 --plies 800 --games 2 --cpu 1
  bench/clock_games.py --engine build/zelkora --option Engine=classic --tc 100+0 --plies 300 --games 4 --cpu 1
"""
import argparse
import subprocess
import sys
import time


class Engine:
    def __init__(self, command, options):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  universal_newlines=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait_for(self, prefix):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended before '%s'" % prefix)
            if line.startswith(prefix):
                return line.strip()

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.p.wait(timeout=10)


def play(args, base_ms, inc_ms, command):
    options = [tuple(o.split("=", 1)) for o in args.option]
    if args.overhead is not None:
        options.append(("Move Overhead", args.overhead))
    engines = [Engine(command, options), Engine(command, options)]
    left = [float(base_ms), float(base_ms)]
    least = [float(base_ms), float(base_ms)]
    moves = []
    result = "plies"
    for e in engines:
        e.send("ucinewgame")
    while len(moves) < args.plies:
        side = len(moves) % 2
        e = engines[side]
        e.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        go = "go wtime %d btime %d" % (int(left[0]), int(left[1]))
        if inc_ms:
            go += " winc %d binc %d" % (inc_ms, inc_ms)
        started = time.monotonic()
        e.send(go)
        line = e.wait_for("bestmove")
        used = (time.monotonic() - started) * 1000.0
        left[side] -= used
        least[side] = min(least[side], left[side])
        if left[side] < 0:
            result = "FLAG %s at ply %d (%.2f ms)" % ("white" if side == 0 else "black", len(moves) + 1, left[side])
            break
        left[side] += inc_ms
        move = line.split()[1]
        if move == "0000":
            result = "no legal move at ply %d" % (len(moves) + 1)
            break
        moves.append(move)
    for e in engines:
        e.close()
    return result, len(moves), least


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default="build/zelkora")
    ap.add_argument("--tc", default="1000+0", help="base+increment in milliseconds")
    ap.add_argument("--plies", type=int, default=800)
    ap.add_argument("--games", type=int, default=2)
    ap.add_argument("--cpu", default=None, help="pin the engines to this CPU (taskset -c)")
    ap.add_argument("--overhead", default=None, help="the Move Overhead option (default: the engine's)")
    ap.add_argument("--option", action="append", default=[], help="NAME=VALUE, a UCI option (repeatable)")
    args = ap.parse_args()
    base, _, inc = args.tc.partition("+")
    command = [args.engine, "uci"]
    if args.cpu is not None:
        command = ["taskset", "-c", args.cpu] + command
    flags = 0
    for g in range(args.games):
        result, plies, least = play(args, int(base), int(inc or 0), command)
        flags += result.startswith("FLAG")
        print("game %d: %s; %d plies; least time left white %.2f ms, black %.2f ms" % (g + 1, result, plies, least[0], least[1]),
              flush=True)
    print("tc %s, %d plies: %d games, %d flagged" % (args.tc, args.plies, args.games, flags))
    return 1 if flags else 0


if __name__ == "__main__":
    sys.exit(main())
