#!/usr/bin/env bash
# Fuzzes every file-format parser for a bounded time, starting from the
# generated content, then replays the regression cases. Exits non-zero when a
# fuzzer finds a crash or a regression case fails; the crashing input is kept
# under build/fuzz/artifacts/<parser>/ (copy it to tests/fuzz/regressions/<parser>/).
#
#   scripts/fuzz.sh [seconds per fuzzer]     (default 25, or FUZZ_SECONDS)
#
# For a long run by hand (tests/README.md), beside other work on the machine:
#   FUZZ_DIR=<folder>   builds, corpus, artifacts and logs there instead of build/fuzz
#   FUZZ_NICE=19        runs the fuzzers at that niceness
#   FUZZ_KEEP_GOING=1   a fuzzer goes on after a crash and keeps every crashing input
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_DIR:-$root/build/fuzz}
seconds=${1:-${FUZZ_SECONDS:-25}}
nice_cmd=(); [ -n "${FUZZ_NICE:-}" ] && nice_cmd=(nice -n "$FUZZ_NICE")
keep_going=${FUZZ_KEEP_GOING:-0}
parsers=(scene material shader pipeline geometry animation tga)
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8

echo "fuzz: building the fuzzers (clang) and the content generator"
cmake -S tests/fuzz -B "$build/fuzzers" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/fuzzers" -j "$jobs" >/dev/null
cmake -S content/generator -B "$build/contentgen" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/contentgen" -j "$jobs" >/dev/null
"$build/contentgen/quillon_contentgen" "$build/content" content/sources

# Seeds for each parser: the generated files of its kind, plus hand-made ones.
seeds_of() {
  local c=$build/content/content
  case $1 in
    scene) find "$c/models" -name '*.scene.xml' ;;
    material) find "$c/materials" -name '*.material.xml' ;;
    shader) find "$c/shaders" -name '*.shader.xml' ;;
    pipeline) echo "$build/content/pipeline.xml" ;;
    geometry) find "$c/models" -name '*.geo' ;;
    animation) find "$c/models" -name '*.anim' ;;
    tga) find "$c/textures" -name '*.tga' ;;
  esac
  if [ -d "tests/fuzz/seeds/$1" ]; then find "tests/fuzz/seeds/$1" -type f; fi
}

status=0
pids=()
for p in "${parsers[@]}"; do
  corpus=$build/corpus/$p
  artifacts=$build/artifacts/$p
  mkdir -p "$corpus" "$artifacts"
  seeds_of "$p" | while read -r f; do cp -f "$f" "$corpus/seed-$(basename "$f")"; done
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  case $p in
    scene|material|shader|pipeline) args+=(-dict=tests/fuzz/xml.dict -max_len=16384) ;;
    tga) args+=(-max_len=65536) ;;
    *) args+=(-max_len=65536) ;;
  esac
  [ "$keep_going" = 1 ] && args+=(-fork=1 -ignore_crashes=1)
  "${nice_cmd[@]}" "$build/fuzzers/fuzz_$p" "${args[@]}" "$corpus" >"$build/$p.log" 2>&1 &
  pids+=($!)
  echo "fuzz: $p: pid $!, log $build/$p.log"
done
# Runs: libFuzzer's final count, or in fork mode the last progress line.
runs_of() {
  { grep -o 'stat::number_of_executed_units: [0-9]*' "$1" | awk '{print $2}'
    grep -o '^#[0-9]*: cov' "$1" | tail -n 1 | tr -dc '0-9'; } | head -n 1
}
for i in "${!parsers[@]}"; do
  p=${parsers[$i]}
  if wait "${pids[$i]}" && { [ "$keep_going" != 1 ] || [ -z "$(ls -A "$build/artifacts/$p")" ]; }; then
    echo "fuzz: $p: $(runs_of "$build/$p.log") runs, no crash"
  else
    echo "fuzz: $p: FAILED; log tail and input:"
    tail -n 30 "$build/$p.log"
    ls -1 "$build/artifacts/$p"
    status=1
  fi
done

# Every regression case must pass through its parser cleanly.
for p in "${parsers[@]}"; do
  dir=tests/fuzz/regressions/$p
  [ -d "$dir" ] || continue
  mapfile -t cases < <(find "$dir" -type f | sort)
  [ ${#cases[@]} -gt 0 ] || continue
  if "$build/fuzzers/fuzz_$p" "${cases[@]}" >"$build/$p-regressions.log" 2>&1; then
    echo "fuzz: $p: ${#cases[@]} regression case(s) pass"
  else
    echo "fuzz: $p: regression case FAILED"
    tail -n 30 "$build/$p-regressions.log"
    status=1
  fi
done
exit $status
