#!/usr/bin/env bash
# Installs what is missing, builds the loan register's benchmark in release
# mode and runs it: the overdue list, the open loans of a class and the
# histories of pupils and books over 100,000 books and 200,000 loans, each
# against the bare query of the same conditions, how long lending and
# returning hold their transaction, and the page "Wypożyczenia" opened (list
# filled, view laid out) against its two bare queries, in time and memory.
#   scripts/loanbench.sh [--books N] [--loans N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-loanbench -j"$(nproc)"
exec build-release/bin/ferolin-loanbench "$@"
