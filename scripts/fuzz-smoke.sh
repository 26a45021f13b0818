#!/usr/bin/env bash
# fuzz-smoke.sh [SECONDS]: builds the fuzz harnesses with clang into
# build-fuzz and runs each for SECONDS (10 unless given) from its seeds and
# kept crash inputs. Every harness runs; the script fails when any found a
# fault, whose input is then left in build-fuzz/smoke/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

seconds=${1:-10}
# The one list of harnesses is the build's.
mapfile -t harnesses < <(sed -n '/^set(CORVELA_FUZZ_HARNESSES/,/)/{s/^set(CORVELA_FUZZ_HARNESSES//;s/)//;s/^ *//;/^$/d;p}' \
  fuzz/harnesses.cmake)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELA_BUILD_FUZZ=ON \
  -DCORVELA_BUILD_TESTS=OFF -DCORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${harnesses[@]/%/_fuzz}"

failed=()
for harness in "${harnesses[@]}"; do
  work=build-fuzz/smoke/$harness
  rm -rf "$work"
  mkdir -p "$work/corpus"
  # New inputs go to the work folder: the seeds in the tree stay as they are.
  inputs=("$work/corpus" "fuzz/corpus/$harness")
  [ -d "fuzz/regressions/$harness" ] && inputs+=("fuzz/regressions/$harness")
  echo "fuzz smoke: $harness (${seconds} s)"
  if ! "build-fuzz/bin/${harness}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=0 "${inputs[@]}" >"$work/log.txt" 2>&1; then
    tail -n 40 "$work/log.txt"
    failed+=("$harness")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz smoke: faults found by ${failed[*]}; inputs in build-fuzz/smoke/" >&2
  exit 1
fi
echo "fuzz smoke: ${#harnesses[@]} harnesses passed"
