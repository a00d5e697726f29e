#!/usr/bin/env python3
"""How long the full engine takes to answer once a limit applies, in positions that crowd the board.

In each position the engine (UCI mode, and the xboard mode with --engine full for "?") is given
every limit in turn, with 1 and 4 threads and MultiPV 1 and 3 (xboard: threads only), ROUNDS times.
The latency is measured as an interface sees it, from the moment the limit applies to the moment the
answer line is read:
  stop      "stop" 50 ms into "go infinite"; from the stop
  ?         xboard "?" 50 ms into a move on a 100-minute clock; from the "?"
  movetime  "go movetime 1"; from the go plus 1 ms (below zero: the answer came before the limit,
            since a millisecond leaves nothing after the move overhead)
  clock     "go wtime 1 btime 1"; from the go (nothing is left to think with)
  nodes     "go nodes 1"; from the go
  depth 1   "go depth 1"; the whole search (reported apart: it is a search, not a latency)
Every answer is checked to be a legal move (with the "legalmoves" command of the UCI mode; the
xboard answers against the same list). Prints each limit's median and worst case, and the worst
latency of all; exit status 1 when an answer is not legal or is missing, or the worst latency is
above --max-ms (20).

  taskset -c 0-3 bench/stop_latency.py --engine build/zelkora --rounds 5
"""
import argparse
import statistics
import subprocess
import sys
import threading
import time
import queue

POSITIONS = [
    "bbbbkbbb/qqqqqqqq/8/8/8/8/QQQQQQQQ/BBBBKBBB w - - 0 1",
    "rrrrkrrr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RRRRKRRR b - - 0 1",
    "qqqqkqqq/rrrrrrrr/8/8/8/8/RRRRRRRR/QQQQKQQQ w - - 0 1",
    "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1",
    "4k3/8/8/nbrqnbrq/NBRQNBRQ/8/8/4K3 w - - 0 1",
    "b2r3k/3rnb2/1npqpn2/3p4/1NP1PN2/2NQ4/B2R2B1/3R2K1 w - - 0 1",
]

# name, go line, line sent 50 ms later (None: none), milliseconds the limit waits after the go
UCI_LIMITS = [
    ("stop", "go infinite", "stop", 0),
    ("movetime", "go movetime 1", None, 1),
    ("clock", "go wtime 1 btime 1", None, 0),
    ("nodes", "go nodes 1", None, 0),
    ("depth 1", "go depth 1", None, 0),
]


class Engine:
    """An engine process whose output lines are read by a thread and stamped on arrival."""

    def __init__(self, command):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, universal_newlines=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.p.stdout:
            self.lines.put((time.monotonic(), line.strip()))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def wait_for(self, prefix, timeout=60.0):
        """The first line starting with prefix and when it arrived."""
        end = time.monotonic() + timeout
        while True:
            try:
                at, line = self.lines.get(timeout=max(0.001, end - time.monotonic()))
            except queue.Empty:
                raise RuntimeError("no '%s' within %.0f s" % (prefix, timeout))
            if line is None:
                raise RuntimeError("engine ended before '%s'" % prefix)
            if line.startswith(prefix):
                return at, line

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.p.wait(timeout=10)


def legal_moves(uci, fen):
    uci.send("position fen " + fen)
    uci.send("legalmoves")
    return set(uci.wait_for("info string legalmoves")[1].split()[3:])


def timed_answer(engine, go, stop, wait_ms, answer):
    """Milliseconds from the limit to the answer line, and that line."""
    engine.send(go)
    start = time.monotonic()
    if stop:
        time.sleep(0.05)
        start = time.monotonic()
        engine.send(stop)
    at, line = engine.wait_for(answer)
    return (at - start) * 1000.0 - wait_ms, line


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--engine", default="build/zelkora")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--max-ms", type=float, default=20.0)
    args = ap.parse_args()

    legal = {}
    probe = Engine([args.engine, "uci"])
    for fen in POSITIONS:
        legal[fen] = legal_moves(probe, fen)
    probe.close()

    figures = {}  # limit name -> list of ms
    bad = []
    for threads, multipv in ((1, 1), (4, 3)):
        uci = Engine([args.engine, "uci"])
        uci.send("setoption name Threads value %d" % threads)
        uci.send("setoption name MultiPV value %d" % multipv)
        xb = Engine([args.engine, "--engine", "full"])
        xb.send("xboard")
        xb.send("protover 2")
        xb.send("cores %d" % threads)
        xb.send("level 0 100 0")
        for _ in range(args.rounds):
            for fen in POSITIONS:
                for name, go, stop, wait_ms in UCI_LIMITS:
                    uci.send("ucinewgame")
                    uci.send("position fen " + fen)
                    uci.send("isready")
                    uci.wait_for("readyok")
                    ms, line = timed_answer(uci, go, stop, wait_ms, "bestmove")
                    words = line.split()
                    if words[1] not in legal[fen]:
                        bad.append("%s: %s in %s" % (name, line, fen))
                    figures.setdefault("%s (threads %d, multipv %d)" % (name, threads, multipv), []).append(ms)
                xb.send("new")
                xb.send("force")
                xb.send("setboard " + fen)
                xb.send("ping 1")
                xb.wait_for("pong 1")
                ms, line = timed_answer(xb, "go", "?", 0, "move ")
                if line.split()[1] not in legal[fen]:
                    bad.append("?: %s in %s" % (line, fen))
                figures.setdefault("? (threads %d)" % threads, []).append(ms)
        uci.close()
        xb.send("quit")
        xb.p.wait(timeout=10)

    worst = 0.0
    print("%-32s %8s %8s %6s" % ("limit", "median", "worst", "runs"))
    for name, values in figures.items():
        print("%-32s %8.1f %8.1f %6d" % (name, statistics.median(values), max(values), len(values)))
        if not name.startswith("depth 1"):
            worst = max(worst, max(values))
    print("worst latency from a limit to the answer: %.1f ms (limit %.0f ms)" % (worst, args.max_ms))
    for b in bad:
        print("NOT LEGAL: " + b)
    return 1 if bad or worst > args.max_ms else 0


if __name__ == "__main__":
    sys.exit(main())
