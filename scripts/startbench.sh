#!/usr/bin/env bash
# Installs what is missing, builds the start-up benchmark in release mode and runs
# it over a fresh database of 100,000 books in a temporary folder.
#   scripts/startbench.sh [--books N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-startbench -j"$(nproc)"
exec build-release/bin/ferolin-startbench "$@"
