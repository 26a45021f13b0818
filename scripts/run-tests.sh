#!/usr/bin/env bash
# Builds and runs every test: once in a Release build, once in a Debug build
# under AddressSanitizer and UndefinedBehaviorSanitizer; the threaded parts
# once more under ThreadSanitizer. The long trials of killed processes (label
# "crash") run in the Release pass alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
bash scripts/build.sh build Release
(cd build && ctest -j"$jobs" --output-on-failure --timeout 600)
# The fuzz harnesses, briefly and once: they build with clang in build-fuzz.
bash scripts/fuzz-smoke.sh

bash scripts/build.sh build-asan Debug -DCORVELA_SANITIZE=ON -DCORVELA_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest -j"$jobs" --output-on-failure --timeout 900 -LE crash)

# The code that shares objects between threads, once more under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVELA_SANITIZE_THREAD=ON -DCORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target net_tests util_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan_suppressions.txt"
(cd build-tsan && ctest -j"$jobs" --output-on-failure --timeout 900 -LE crash -R "ServerSelector|ReaderWriterLock|Notifier|BootTrace")
