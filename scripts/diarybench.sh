#!/usr/bin/env bash
# Installs what is missing, builds the diary benchmark in release mode and runs
# it over a fresh database of 10,000 notes in a temporary folder.
#   scripts/diarybench.sh [--notes N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-diarybench -j"$(nproc)"
exec build-release/bin/ferolin-diarybench "$@"
