#!/usr/bin/env bash
# A private Firebird 3 server for the server-mode tests, apart from any system
# service: its own configuration, security database and lock folder in STATE,
# listening on 127.0.0.1 on a free port of its own, wire encryption required.
#
#   firebird-server.sh start STATE   starts it; STATE/port and STATE/password
#                                    then hold what the tests connect with,
#                                    STATE/db is the folder for databases.
#   firebird-server.sh stop STATE    stops it and removes STATE.
#   firebird-server.sh halt STATE    ends it at once, as when its computer goes
#                                    off or the network drops: its clients are
#                                    not told. STATE stays (its databases, port
#                                    and password) for resume.
#   firebird-server.sh resume STATE  starts a halted server again, on the
#                                    same port, with the same databases.
#
# FEROLIN_TEST_WIRECRYPT (default Required) sets the server's wire encryption,
# for the test that a server without it is refused. FEROLIN_TEST_SERVER_OWNER,
# a process id, has the server stopped (and STATE removed) once that process
# has ended: a test that aborts runs none of its own cleanup.
#
# The server's own root folder (FIREBIRD) is STATE, so nothing of the system's
# /etc/firebird is read or changed; only the engine's plugins are shared.
set -euo pipefail

command=${1:-}
state=${2:-}
if [ -z "$command" ] || [ -z "$state" ]; then
    echo "Użycie: $0 start|stop|halt|resume FOLDER" >&2
    exit 2
fi

server=/usr/sbin/firebird
isql=/usr/bin/isql-fb
messages=/usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg

# Whether pid is this STATE's server. A pid file may outlive its process, and
# on a busy machine its number soon belongs to another process (a test, the
# server of another run): nothing else is ever signalled.
is_our_server() {
    local dir
    dir=$(cd "$state" 2>/dev/null && pwd) || return 1
    [ -n "$1" ] && tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "FIREBIRD=$dir"
}

# Whether pid itself listens on port: another server may take the port
# between its choice and the start, and would answer in this one's place.
listens_on() {
    local pid=$1 hexport inode
    hexport=$(printf ':%04X' "$2")
    for inode in $(awk -v p="$hexport" '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' /proc/net/tcp); do
        ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "socket:[$inode]" && return 0
    done
    return 1
}

halt() {
    if [ -f "$state/pid" ]; then
        pid=$(cat "$state/pid")
        if is_our_server "$pid"; then
            # A server a test stopped (SIGSTOP) would not see the end.
            kill -CONT "$pid" 2>/dev/null || :
            if [ "${1:-}" = at-once ]; then
                kill -9 "$pid"
            else
                kill "$pid"
            fi
            # The server ends its attachments first; wait for it, not a fixed time.
            for _ in $(seq 300); do
                is_our_server "$pid" || break
                sleep 0.1
            done
            if is_our_server "$pid"; then kill -9 "$pid"; fi
        fi
        rm -f "$state/pid"
    fi
}

stop() {
    halt
    rm -rf "$state"
}

port_answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Runs the server on the configuration in STATE and waits until it listens on
# port itself; returns 1 when it does not.
launch() {
    local port=$1 pid
    export FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" FIREBIRD_TMP="$state/lock"
    setsid "$server" </dev/null >>"$state/server.log" 2>&1 &
    pid=$!
    echo "$pid" >"$state/pid"
    # A minute: on a machine busy with other tests a start can take long.
    local waited=$SECONDS
    while (( SECONDS - waited < 60 )); do
        listens_on "$pid" "$port" && port_answers "$port" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            rm -f "$state/pid"
            echo "Serwer testowy Firebird nie wystartował:" >&2
            cat "$state/server.log" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "Serwer testowy Firebird nie odpowiada na porcie $port po $((SECONDS - waited)) s:" >&2
    cat "$state/server.log" >&2
    halt
    return 1
}

case "$command" in
stop)
    stop
    exit 0
    ;;
halt)
    halt at-once
    exit 0
    ;;
resume)
    [ -f "$state/port" ] || { echo "W $state nie ma zatrzymanego serwera testowego." >&2; exit 1; }
    state=$(cd "$state" && pwd)
    halt
    launch "$(cat "$state/port")" || exit 1
    exit 0
    ;;
start) ;;
*)
    echo "Nieznane polecenie: $command" >&2
    exit 2
    ;;
esac

for tool in "$server" "$isql"; do
    if [ ! -x "$tool" ]; then
        echo "Brak $tool: zainstaluj pakiet firebird3.0-server (scripts/deps.sh)." >&2
        exit 1
    fi
done

# A server left by an earlier run that was cut short goes first.
stop
mkdir -p "$state/db" "$state/lock"
state=$(cd "$state" && pwd)
chmod 700 "$state"

# A free port: none of this machine's listeners answers on it. Other test
# runs on the same machine pick theirs the same way, at random.
free_port() {
    local candidate
    for _ in $(seq 50); do
        candidate=$((20000 + RANDOM % 30000))
        if ! port_answers "$candidate"; then
            echo "$candidate"
            return 0
        fi
    done
    echo "Nie znaleziono wolnego portu dla serwera testowego." >&2
    return 1
}
port=$(free_port) || exit 1

password="Test-$RANDOM$RANDOM-Haslo"
cat >"$state/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $state/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = ${FEROLIN_TEST_WIRECRYPT:-Required}
DatabaseAccess = Restrict $state/db
EOF
cat >"$state/databases.conf" <<EOF
# Aliases the tests may use for databases made on this server.
ferolin_glowna = $state/db/alias-glowna.fdb
ferolin_plany = $state/db/alias-plany.fdb
EOF
cp /etc/firebird/3.0/plugins.conf "$state/plugins.conf" 2>/dev/null || : >"$state/plugins.conf"
ln -s "$messages" "$state/firebird.msg"

export FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" FIREBIRD_TMP="$state/lock"
# The security database with the test's SYSDBA, made by the embedded engine
# under the same configuration the server reads.
printf "create database '%s/security3.fdb';\ncreate user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
    "$state" "$password" | "$isql" -q -user SYSDBA >"$state/isql.log" 2>&1 || {
    cat "$state/isql.log" >&2
    exit 1
}

# Another run may take the chosen port before the server binds it: the
# server then ends at once, and another port is chosen.
for try in 1 2 3 4 5; do
    launch "$port" && break
    [ "$try" = 5 ] && exit 1
    port=$(free_port) || exit 1
    sed -i "s/^RemoteServicePort = .*/RemoteServicePort = $port/" "$state/firebird.conf"
done

# When a process started, to tell it from a later one given the same number.
started_at() {
    sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20
}

# Polls once a second: cleanup after a test that ended, never a test's wait.
watch_owner() {
    while [ -n "$2" ] && [ "$(started_at "$1")" = "$2" ] && [ -d "$state" ]; do
        sleep 1
    done
    if [ -d "$state" ]; then stop; fi
}
if [ -n "${FEROLIN_TEST_SERVER_OWNER:-}" ]; then
    owner_started=$(started_at "$FEROLIN_TEST_SERVER_OWNER")
    (watch_owner "$FEROLIN_TEST_SERVER_OWNER" "$owner_started"; exit 0) </dev/null >/dev/null 2>&1 &
fi

echo "$port" >"$state/port"
echo "$password" >"$state/password"
chmod 600 "$state/password"
echo "Serwer testowy Firebird: 127.0.0.1/$port, folder $state"
