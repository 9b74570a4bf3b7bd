#!/usr/bin/env bash
# Installs what is missing, builds the backup benchmark in release mode and
# runs it: a backup with its verification of 100,000 generated books against
# a plain copy of the same files.
#   scripts/backupbench.sh [--books N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-backupbench -j"$(nproc)"
exec build-release/bin/ferolin-backupbench "$@"
