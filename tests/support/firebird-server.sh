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

halt() {
    if [ -f "$state/pid" ]; then
        pid=$(cat "$state/pid")
        if kill -0 "$pid" 2>/dev/null; then
            # A server a test stopped (SIGSTOP) would not see the end.
            kill -CONT "$pid" 2>/dev/null || :
            if [ "${1:-}" = at-once ]; then
                kill -9 "$pid"
            else
                kill "$pid"
            fi
            # The server ends its attachments first; wait for it, not a fixed time.
            for _ in $(seq 300); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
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

# Runs the server on the configuration in STATE and waits until port answers.
launch() {
    local port=$1
    export FIREBIRD="$state" FIREBIRD_LOCK="$state/lock" FIREBIRD_TMP="$state/lock"
    setsid "$server" </dev/null >>"$state/server.log" 2>&1 &
    echo $! >"$state/pid"
    # A minute: on a machine busy with other tests a start can take long.
    local waited=$SECONDS
    while (( SECONDS - waited < 60 )); do
        port_answers "$port" && break
        if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
            echo "Serwer testowy Firebird nie wystartował:" >&2
            cat "$state/server.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    if ! port_answers "$port"; then
        echo "Serwer testowy Firebird nie odpowiada na porcie $port po $((SECONDS - waited)) s:" >&2
        cat "$state/server.log" >&2
        exit 1
    fi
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
    launch "$(cat "$state/port")"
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
port=""
for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 30000))
    if ! port_answers "$candidate"; then
        port=$candidate
        break
    fi
done
[ -n "$port" ] || { echo "Nie znaleziono wolnego portu dla serwera testowego." >&2; exit 1; }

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

launch "$port"

# Polls once a second: cleanup after a test that ended, never a test's wait.
watch_owner() {
    while kill -0 "$1" 2>/dev/null && [ -d "$state" ]; do
        sleep 1
    done
    if [ -d "$state" ]; then stop; fi
}
if [ -n "${FEROLIN_TEST_SERVER_OWNER:-}" ]; then
    (watch_owner "$FEROLIN_TEST_SERVER_OWNER"; exit 0) </dev/null >/dev/null 2>&1 &
fi

echo "$port" >"$state/port"
echo "$password" >"$state/password"
chmod 600 "$state/password"
echo "Serwer testowy Firebird: 127.0.0.1/$port, folder $state"
