#!/usr/bin/env bash
# Installs what is missing, builds the live lists' benchmark in release mode
# and runs it against a private Firebird server started for the run (and
# stopped after it, whatever happened): the median time from a commit on one
# computer to the other computer's list read again.
#   scripts/livelistbench.sh [--runs N] [--rows N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-livelistbench -j"$(nproc)"
state=$(mktemp -d /tmp/ferolin-benchserver-XXXXXX)
trap 'tests/support/firebird-server.sh stop "$state"' EXIT
tests/support/firebird-server.sh start "$state"
FEROLIN_TEST_SERVER="$state" build-release/bin/ferolin-livelistbench "$@"
