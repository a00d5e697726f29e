#!/usr/bin/env bash
# Runs fuzz harnesses for a bounded time and fails when any of them finds a crash, a leak, a
# timeout or a broken property:
#
#   run_fuzz.sh BUILD_DIR SECONDS [HARNESS ...]
#
# HARNESS names are those of tests/fuzz/CMakeLists.txt (epd_line san pgn ogdb xboard cmdline uci
# training_line training_record train_inputs); without names all of them run. FUZZ_JOBS harnesses run at a time (default: half
# the processors, at least 1, at most 8), one process each. Each harness grows its corpus in BUILD_DIR/corpus/NAME
# (seeded by make_corpus.sh when missing), writes failing inputs to BUILD_DIR/artifacts/ and its
# output to BUILD_DIR/fuzz-logs/NAME.log; the last libFuzzer lines of each are printed at the end.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run_fuzz.sh BUILD_DIR SECONDS [HARNESS ...]}" && pwd)"
seconds="${2:?usage: run_fuzz.sh BUILD_DIR SECONDS [HARNESS ...]}"
shift 2
harnesses=("$@")
[ "${#harnesses[@]}" -gt 0 ] || harnesses=(epd_line san pgn ogdb xboard cmdline uci training_line training_record train_inputs)

procs="$(nproc 2>/dev/null || echo 2)"
jobs="${FUZZ_JOBS:-$(( procs / 2 ))}"
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 8 ] || jobs=8

if [ ! -d "$build/corpus" ]; then
  "$here/make_corpus.sh" "$build/corpus" "" "$build/zelkora" >/dev/null || exit 1
fi
mkdir -p "$build/artifacts" "$build/fuzz-logs"

run_one() {
  local name="$1" bin="$build/tests/fuzz/fuzz_$1"
  local dict=()
  [ -f "$here/dict/$name.dict" ] && dict=("-dict=$here/dict/$name.dict")
  mkdir -p "$build/corpus/$name"
  # -timeout: one input taking 10 s is a hang; -rss_limit_mb bounds memory; leaks are detected
  # by LeakSanitizer at the end of each input that allocates.
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "${dict[@]}" \
    "$build/corpus/$name" >"$build/fuzz-logs/$name.log" 2>&1
}

names=()
for name in "${harnesses[@]}"; do
  if [ ! -x "$build/tests/fuzz/fuzz_$name" ]; then
    echo "error: $build/tests/fuzz/fuzz_$name is not built (make fuzz)" >&2
    exit 1
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  rm -f "$build/fuzz-logs/$name.status"
  { if run_one "$name"; then echo ok; else echo FAILED; fi >"$build/fuzz-logs/$name.status"; } &
  names+=("$name")
done
wait

failed=0
for name in "${names[@]}"; do
  log="$build/fuzz-logs/$name.log"
  result="$(cat "$build/fuzz-logs/$name.status" 2>/dev/null || echo FAILED)"
  [ "$result" = ok ] || failed=1
  echo "== fuzz_$name: $result ($log)"
  grep -aE '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::new_units_added' "$log" || true
  if [ "$result" != ok ]; then
    grep -aE 'ERROR|Assertion|fuzz property|SUMMARY|Test unit written|deadly signal|timeout' "$log" | head -n 20 || true
  fi
done
exit "$failed"
