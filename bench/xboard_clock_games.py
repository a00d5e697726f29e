#!/usr/bin/env python3
"""Sudden-death games between two xboard-mode engines, with the clocks kept here.

usage: xboard_clock_games.py [--engine CMD] [--games N] [--plies N] [--base-ms MS]
                             [--openings FILE] [--first K] [--log FILE]

Each game starts from the next position of the openings file (FEN per line, the first four fields
are enough; from the K-th, counted from 0; default: the start position only) and is played on
to --plies half-moves whatever the position (draws by rule are not claimed); only a mate or
stalemate ends it earlier. Every engine
gets "time" and "otim" in centiseconds before each of its moves, as xboard sends them, and its
clock is charged the wall time from the line that asked for the move ("go" or the opponent's move)
to its "move" reply. A clock below zero when the reply arrives is a flag. With a base of whole
seconds the engines are also told "level 0 0:SS 0"; below a second they only get "time".

Prints one line per game (plies, the least time either side had left after a move, the slowest
move) and a summary; exit status 1 when any game flagged or an engine misbehaved. Run it pinned
to one processor, e.g. `taskset -c 14 bench/xboard_clock_games.py --games 4`.
"""
import argparse
import os
import select
import shlex
import subprocess
import sys
import time

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


class Engine:
    def __init__(self, cmd, log, name):
        self.proc = subprocess.Popen(shlex.split(cmd), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.buf = b""
        self.log = log
        self.name = name

    def send(self, line):
        if self.log:
            self.log.write(f"{time.monotonic():.4f} {self.name} < {line}\n")
        self.proc.stdin.write((line + "\n").encode())

    def read_line(self, timeout):
        end = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.buf:
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return None
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        text = line.decode(errors="replace")
        if self.log:
            self.log.write(f"{time.monotonic():.4f} {self.name} > {text}\n")
        return text

    def close(self):
        try:
            self.send("quit")
        except OSError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def play_game(cmd, fen, plies, base_ms, log):
    """Returns (plies played, least time left in ms, slowest move in ms, end text, fault)."""
    engines = [Engine(cmd, log, "w"), Engine(cmd, log, "b")]
    try:
        for e in engines:
            e.send("xboard")
            e.send("protover 2")
            e.send("new")
            e.send("force")
            if base_ms % 1000 == 0:
                e.send(f"level 0 0:{base_ms // 1000:02d} 0")
            e.send("setboard " + fen)
            e.send("ping 1")
            while True:
                line = e.read_line(10)
                if line is None:
                    return 0, base_ms, 0, "no pong at start", True
                if line == "pong 1":
                    break
        mover = 0 if fen.split()[1] == "w" else 1
        clocks = [float(base_ms), float(base_ms)]
        started = [False, False]
        pending = []  # moves the engine on move has not been told yet
        least, slowest = float(base_ms), 0.0
        for ply in range(plies):
            e = engines[mover]
            e.send(f"time {max(int(clocks[mover] // 10), 0)}")
            e.send(f"otim {max(int(clocks[1 - mover] // 10), 0)}")
            if started[mover]:
                asked = time.monotonic()
                for m in pending:
                    e.send(m)
            else:
                for m in pending:
                    e.send(m)
                asked = time.monotonic()
                e.send("go")
                started[mover] = True
            pending = []
            while True:
                line = e.read_line(max(clocks[mover] / 1000.0, 0) + 5)
                if line is None:
                    return ply, least, slowest, "no reply", True
                if line.startswith("move "):
                    break
                if line.startswith("RESULT") or line.startswith("1-0") or line.startswith("0-1") \
                        or line.startswith("1/2-1/2"):
                    return ply, least, slowest, line, False
                if line.startswith("Illegal") or line.startswith("Error"):
                    return ply, least, slowest, line, True
            used = (time.monotonic() - asked) * 1000.0
            clocks[mover] -= used
            slowest = max(slowest, used)
            least = min(least, clocks[mover])
            if clocks[mover] < 0:
                return ply + 1, least, slowest, f"flag: {'white' if mover == 0 else 'black'}", True
            pending = [line[5:]]
            mover = 1 - mover
        return plies, least, slowest, "ply limit", False
    finally:
        for e in engines:
            e.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--engine", default="build/zelkora --max_depth 20")
    ap.add_argument("--games", type=int, default=4)
    ap.add_argument("--plies", type=int, default=800)
    ap.add_argument("--base-ms", type=int, default=1000)
    ap.add_argument("--openings", default="")
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--log", default="")
    args = ap.parse_args()
    fens = [START]
    if args.openings:
        with open(args.openings) as f:
            fens = [" ".join(l.split()[:4]) + " 0 1" for l in f if len(l.split()) >= 4]
    log = open(args.log, "w") if args.log else None
    faults = 0
    for g in range(args.games):
        fen = fens[(args.first + g) % len(fens)]
        played, least, slowest, end, fault = play_game(args.engine, fen, args.plies, args.base_ms, log)
        faults += fault
        print(f"game {g + 1}: {played} plies, least left {least:.1f} ms, slowest move {slowest:.1f} ms, "
              f"{end}{' FAULT' if fault else ''}", flush=True)
    print(f"{args.games} games at {args.base_ms} ms + 0 to {args.plies} plies: {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
