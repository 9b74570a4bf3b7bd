#!/usr/bin/env bash
# Installs what is missing, builds in release mode, makes the installation
# folder if there is none yet (otherwise refreshes only the program and its
# help document there, never the data) and starts Ferolin from it.
#   scripts/run.sh [FOLDER]      FOLDER defaults to ~/Ferolin
set -euo pipefail
cd "$(dirname "$0")/.."

folder="${1:-$HOME/Ferolin}"

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
# Only what is started and installed: the program, the creator, the help.
cmake --build build-release -j"$(nproc)" --target ferolin ferolin-setup helpdoc_pdf

if [ -e "$folder/dyrdb.gdb" ] || [ -e "$folder/bazadyrplan.fdb" ]; then
    install -m 755 build-release/bin/ferolin "$folder/ferolin"
    install -m 644 build-release/bin/pomoc.pdf "$folder/pomoc.pdf"
    echo "Refreshed the program in $folder; its data was left as it was."
else
    build-release/bin/ferolin-setup "$folder"
fi

exec "$folder/ferolin"
