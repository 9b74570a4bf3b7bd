#!/usr/bin/env bash
# Installs what is missing, builds the server benchmark in release mode and
# runs it against a private Firebird server started for the run (and stopped
# after it, whatever happened): qksiazki opened over the loopback network
# against a bare QSqlQuery, and the move of an installation onto the server.
#   scripts/serverbench.sh [--books N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target ferolin-serverbench -j"$(nproc)"
state=$(mktemp -d /tmp/ferolin-benchserver-XXXXXX)
trap 'tests/support/firebird-server.sh stop "$state"' EXIT
tests/support/firebird-server.sh start "$state"
FEROLIN_TEST_SERVER="$state" build-release/bin/ferolin-serverbench "$@"
