#!/usr/bin/env bash
# Installs what is missing, builds the benchmark in release mode and runs it:
# a fresh database of 100,000 books and 10,000 pupils in a temporary folder,
# the dataset engine timed against bare fetches, memory measured per side.
#   scripts/bench.sh [--runs N] [--books N] [--pupils N] [--classes N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-bench -j"$(nproc)"
exec build-release/bin/ferolin-bench "$@"
