#!/usr/bin/env python3
"""Nodes a second of the full engine with a network, of the full engine with the hand-written
evaluation and of Stockfish, one thread each, on the same positions in one run, every engine driven
by UCI and pinned to the same CPU with taskset.

Each run searches every bench position (search/bench_positions.h, the positions of the engine's own
bench) with `go movetime MS` (or `go depth D`) after `ucinewgame`, the engines taking turns position
by position (the order rotating) so that load from other processes hits all alike. From the last
`info ... nodes N ... time T` line before each `bestmove` it adds up nodes and milliseconds; an
engine's figure for the run is its nodes over its time. The figures printed are the medians over the
runs, with the ratios of each engine to Stockfish and of the network to the hand-written evaluation.

Engines (Hash 64 and Threads 1 each):
  net        ZELKORA uci with EvalFile=NET
  hce        HCE_CMD (default: ZELKORA uci), which must evaluate by hand: the script asks it `eval`
             and stops when the answer names a network (a build with an embedded network has no
             hand-written engine; pass one built without, e.g. from a commit before the net)
  stockfish  STOCKFISH (default /usr/games/stockfish)

usage: bench/uci_nps.py --net NET [--zelkora PATH] [--hce-cmd CMD] [--stockfish PATH] [--cpu N]
                        [--runs N] [--movetime MS | --depth D] [--engines net,hce,stockfish]
"""
import argparse
import os
import re
import shlex
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def bench_positions():
    """The FENs of search/bench_positions.h, in its order."""
    with open(os.path.join(SOURCE, "search", "bench_positions.h")) as f:
        text = f.read()
    fens = re.findall(r'\{"([^"]+)",\s*"[^"]*"\}', text)
    if not fens:
        sys.exit("uci_nps: no positions found in search/bench_positions.h")
    return [fen if len(fen.split()) >= 6 else fen + " 0 1" for fen in fens]


class Engine:
    def __init__(self, name, command, cpu, options):
        self.name = name
        self.proc = subprocess.Popen(["taskset", "-c", str(cpu)] + command, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.read_until("uciok")
        for key, value in options:
            self.send(f"setoption name {key} value {value}")
        self.send("isready")
        self.said = self.read_until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, word):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit(f"uci_nps: {self.name} ended unexpectedly")
            line = line.rstrip("\n")
            lines.append(line)
            if line == word or line.startswith(word + " "):
                return lines

    def search(self, fen, go):
        """Nodes and milliseconds of the last info line with both, for one search of fen."""
        self.send("ucinewgame")
        self.send(f"position fen {fen}")
        self.send("isready")
        self.read_until("readyok")
        self.send(go)
        nodes = ms = None
        for line in self.read_until("bestmove"):
            words = line.split()
            if words[:1] == ["info"] and "nodes" in words and "time" in words:
                nodes = int(words[words.index("nodes") + 1])
                ms = int(words[words.index("time") + 1])
        if nodes is None:
            sys.exit(f"uci_nps: {self.name} gave no info line with nodes and time for {fen}")
        return nodes, ms

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=10)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--net", help="network file of the net engine")
    ap.add_argument("--zelkora", default=os.path.join(SOURCE, "build", "zelkora"))
    ap.add_argument("--hce-cmd", help="command of the hand-written engine (default: ZELKORA uci)")
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    ap.add_argument("--cpu", type=int, default=1, help="the one CPU every engine runs on (default 1)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--movetime", type=int, default=1000, help="ms a position (default 1000)")
    ap.add_argument("--depth", type=int, help="search each position to this depth instead")
    ap.add_argument("--engines", default="net,hce,stockfish")
    args = ap.parse_args()
    names = args.engines.split(",")
    if "net" in names and not args.net:
        sys.exit("uci_nps: --net NET is needed for the net engine")
    common = [("Hash", "64"), ("Threads", "1")]
    commands = {
        "net": ([args.zelkora, "uci"], common + [("EvalFile", os.path.abspath(args.net or ""))]),
        "hce": (shlex.split(args.hce_cmd) if args.hce_cmd else [args.zelkora, "uci"], common),
        "stockfish": ([args.stockfish], common),
    }
    engines = []
    for name in names:
        if name not in commands:
            sys.exit(f"uci_nps: no engine {name} (net, hce, stockfish)")
        e = Engine(name, commands[name][0], args.cpu, commands[name][1])
        if name in ("net", "hce"):
            e.send("eval")
            e.send("isready")
            evaluation = [l for l in e.read_until("readyok") if l.startswith("Evaluation: ")]
            said = evaluation[0][len("Evaluation: "):] if evaluation else "(no eval answer)"
            if (name == "net") != said.startswith("the network"):
                sys.exit(f"uci_nps: the {name} engine evaluates with {said}")
            print(f"{name}: {said}")
        engines.append(e)
    fens = bench_positions()
    go = f"go depth {args.depth}" if args.depth else f"go movetime {args.movetime}"
    print(f"{len(fens)} positions, {go}, {args.runs} runs, every engine on CPU {args.cpu}")
    nps = {e.name: [] for e in engines}
    for run in range(args.runs):
        nodes = {e.name: 0 for e in engines}
        ms = {e.name: 0 for e in engines}
        for i, fen in enumerate(fens):
            k = (i + run) % len(engines)
            for e in engines[k:] + engines[:k]:
                n, t = e.search(fen, go)
                nodes[e.name] += n
                ms[e.name] += t
        line = []
        for e in engines:
            v = nodes[e.name] * 1000 // max(1, ms[e.name])
            nps[e.name].append(v)
            line.append(f"{e.name} {v} nps ({nodes[e.name]} nodes, {ms[e.name]} ms)")
        print(f"run {run + 1}: " + ", ".join(line), flush=True)
    for e in engines:
        e.close()
    median = {name: statistics.median(v) for name, v in nps.items()}
    print("median nps: " + ", ".join(f"{name} {int(v)}" for name, v in median.items()))
    if "stockfish" in median:
        for name in median:
            if name != "stockfish":
                print(f"ratio {name} / stockfish: {median[name] / median['stockfish']:.2f}")
    if "net" in median and "hce" in median:
        print(f"ratio net / hce: {median['net'] / median['hce']:.2f}")


if __name__ == "__main__":
    main()
