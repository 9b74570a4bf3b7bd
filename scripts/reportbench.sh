#!/usr/bin/env bash
# Installs what is missing, builds the report benchmark in release mode and
# runs it: the book list of 100,000 generated books laid out, previewed and
# written to PDF, against the bare work.
#   scripts/reportbench.sh [--books N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-reportbench -j"$(nproc)"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec build-release/bin/ferolin-reportbench "$@"
