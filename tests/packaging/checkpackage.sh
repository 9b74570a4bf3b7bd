#!/usr/bin/env bash
# Makes the Debian package from a finished build tree and checks what a fresh
# Debian 12 needs of it: the files where the menu and the program look for
# them, links that resolve, every run-time dependency declared under a name
# the system knows, and a menu entry and metainfo that their validators pass.
#   checkpackage.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one package, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
root=$work/root
dpkg-deb -x "$deb" "$root"

# Programs: reachable from PATH, and beside them in the package's program
# folder what ferolin-setup copies into a new installation.
for program in usr/bin/ferolin usr/bin/ferolin-setup usr/lib/ferolin/ferolin usr/lib/ferolin/ferolin-setup; do
    [ -f "$root/$program" ] && [ -x "$root/$program" ] || fail "$program is not an executable file"
done
for link in usr/bin/ferolin usr/bin/ferolin-setup usr/lib/ferolin/pomoc.pdf; do
    [ -L "$root/$link" ] || fail "$link is not a link"
done
[ "$(head -c 4 "$root/usr/lib/ferolin/pomoc.pdf" 2>/dev/null)" = "%PDF" ] \
    || fail "usr/lib/ferolin/pomoc.pdf does not lead to the help document"
for doc in usr/share/doc/ferolin/copyright usr/share/doc/ferolin/changelog.gz \
           usr/share/man/man1/ferolin.1.gz usr/share/man/man1/ferolin-setup.1.gz; do
    [ -s "$root/$doc" ] || fail "$doc is missing"
done

# The menu entry, the icon it names and the metainfo that points at it.
desktop=$(find "$root/usr/share/applications" -name '*.desktop' 2>/dev/null)
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
if [ "$(echo "$desktop" | grep -c .)" -ne 1 ] || [ "$(echo "$metainfo" | grep -c .)" -ne 1 ]; then
    fail "expected one menu entry and one metainfo file"
else
    desktop-file-validate "$desktop" || fail "the menu entry does not validate"
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
        || { cat "$work/appstream.log"; fail "the metainfo does not validate"; }
    grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" \
        || fail "the metainfo does not launch $(basename "$desktop")"
    command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$root/usr/bin/$command" ] || fail "the menu entry runs '$command', which is not in usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
    for size in 16 24 32 48 64 128 256; do
        png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
        # The PNG header holds the width as a 4-byte big-endian number at 16.
        width=$(od -An -tu1 -j16 -N4 "$png" 2>/dev/null | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}') \
            || width=none
        [ "$width" = "$size" ] || fail "icon $png is not ${size} pixels wide"
    done
fi

# Dependencies: what is loaded at run time without being linked must be
# named, and every name must be a package that this Debian has.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# The key store's library (qtkeychain-qt6), linked by the login window, comes
# through dpkg-shlibdeps like Qt's own.
for needed in libqt6widgets6 libqt6sql6 libqt6sql6-ibase libfbclient2 firebird3.0-server-core \
              libqt6svg6 qt6-translations-l10n fonts-liberation2 libqt6keychain1; do
    echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | grep -qx "$needed" \
        || fail "Depends lacks $needed"
done
for alternatives in $(echo "$depends" | sed 's/([^)]*)//g; s/ //g' | tr ',' ' '); do
    known=no
    for name in ${alternatives//|/ }; do
        apt-cache show "$name" >/dev/null 2>&1 || dpkg-query -W "$name" >/dev/null 2>&1 && known=yes
    done
    [ $known = yes ] || fail "Depends names '$alternatives', which this Debian does not know"
done

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian finds errors"
    grep -v 'root privileges' "$work/lintian.log" || true
fi

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "package checked"
