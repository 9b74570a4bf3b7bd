#!/usr/bin/env bash
# Installs what is missing, builds the lending desk's benchmark in release
# mode and runs it: one scan at "Wypożyczalnia" (number + Enter to the book
# lent) over 100,000 books, against the bare lookup of the number and the
# bare two writes of a loan.
#   scripts/deskbench.sh [--books N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-deskbench -j"$(nproc)"
exec build-release/bin/ferolin-deskbench "$@"
