#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Ferolin
# need, those that are missing only. Uses sudo when not run as root, and says
# what to run as root when there is no sudo.
set -euo pipefail

packages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-ibase qt6-translations-l10n qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
    libfbclient2 firebird3.0-server-core firebird3.0-server firebird-dev
    fonts-liberation2 adwaita-icon-theme
    desktop-file-utils appstream
    poppler-utils
    qtkeychain-qt6-dev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Ferolin needs these Debian packages, which are not installed:" >&2
        echo "    ${missing[*]}" >&2
        echo "Installing them takes root, and sudo is not available here. Run as root:" >&2
        echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        echo "then run this script again." >&2
        exit 1
    fi
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
