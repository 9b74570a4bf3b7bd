#!/usr/bin/env bash
# Fuzzes the timetable grid file reader with libFuzzer for a given time
# (default 600 seconds). Inputs that make it fail land in build-fuzz/crashes;
# keep each, once mended, in tests/timetable/gridfile-corpus, which the tests
# read back.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
scripts/deps.sh
for package in clang-14 libclang-rt-14-dev; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)" != installed ]; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$package"
    fi
done

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DFEROLIN_FUZZ=ON
cmake --build build-fuzz --target fuzz_gridfile -j2

# The fuzzer adds what it learns to a working corpus, seeded from the kept one.
mkdir -p build-fuzz/corpus build-fuzz/crashes
cp -n tests/timetable/gridfile-corpus/* build-fuzz/corpus/ 2>/dev/null || true
exec build-fuzz/bin/fuzz_gridfile build-fuzz/corpus \
    -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1
