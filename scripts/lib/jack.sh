# Sourced by the scripts: a JACK server with the dummy driver, for machines with no
# sound hardware.
#
# quorvin_jack_start reuses the server that runs (the demo shares it with whatever else
# the user runs); quorvin_jack_start_own always starts one of its own under a name no
# other run uses, and exports JACK_DEFAULT_SERVER so that every client started from here
# on (tests, the editor, quorvin-sim) meets that server and no other. Either stops only
# the server it started.
. "$(dirname "${BASH_SOURCE[0]}")/server.sh"
quorvin_jack_started=""

quorvin_jack_running() {
    jack_lsp >/dev/null 2>&1
}

# True when a JACK server of any user may run on this machine, or may start any moment.
# A process called jackd, or jackdbus (which starts servers on request), is one sign;
# but /proc may hide other users' processes (hidepid) or those of another PID namespace
# sharing this /dev/shm. The kernel's table of Unix sockets hides neither: every running
# JACK 2 server listens on its request socket, /dev/shm/jack_<server>_<uid>_0, and the
# table lists it whoever holds it (flags 00010000: a socket taking connections). It is
# one read of one file, and unlike connecting to each socket it needs no tool and no
# right to the other user's socket. Only a server in another network namespace that
# shares this /dev/shm is not seen: a machine set up like that should not run this.
quorvin_jack_any_server() {
    local comm
    for comm in /proc/[0-9]*/comm; do
        case $(cat "$comm" 2>/dev/null) in jackd | jackdbus) return 0 ;; esac
    done
    # Without the table nothing can be told: taken as a server that runs.
    [ -r /proc/net/unix ] || return 0
    awk '$4 == "00010000" && $8 ~ "^/dev/shm/jack_" { found = 1 } END { exit !found }' \
        /proc/net/unix
}

# JACK keeps a registry of its servers in /dev/shm with room for eight. A server that is
# killed leaves its entry there, and a new server takes over only an entry of its own
# name, so the entries of servers named afresh for each run add up until no server can
# start ("Too many servers already active"). While no server runs at all, the registry
# and what this user's servers and clients left in /dev/shm (segments, metadata,
# semaphores, server files) are stale, and go. While any server may run they stay: the
# registry is shared by every user's servers and clients, and removing it under a live
# one breaks the next client of that server.
quorvin_jack_clear_stale() {
    quorvin_jack_any_server && return 0
    local uid
    uid=$(id -u)
    rm -rf /dev/shm/jack-shm-registry "/dev/shm/jack-$uid-"* "/dev/shm/jack_db-$uid" \
        "/dev/shm/jack_sem.${uid}_"* "/dev/shm/jack_"*"_${uid}_0" 2>/dev/null || true
}

# Runs a server in this shell's place: what servers that ended left goes first, then
# jackd replaces the shell, so that whoever started the shell holds the server's own
# process. $1: server name, empty for the default one; $2: "again" for a server started
# once more under clients that still hold the registry (a test that ends its server and
# starts it again): what is in /dev/shm is theirs too, and stays. The tests start their
# servers through this too.
quorvin_jack_exec() {
    local name=${1:-}
    [ "${2:-}" = again ] || quorvin_jack_clear_stale
    local named=()
    [ -n "$name" ] && named=(-n "$name")
    # Realtime scheduling where this user may have it: without it a client that the
    # processor starves is late for its period, and MIDI written in that period is lost
    # (a busy machine lost a message or more in most runs of the tests over JACK; with it,
    # none). Elsewhere -r: no realtime scheduling, which needs no special rights.
    local scheduling=(-r)
    chrt -r 70 true 2>/dev/null && scheduling=(-R -P 70)
    # Synchronous (-S): a cycle waits until every client has run. Without it a client late
    # for its period leaves its far end the buffer of the cycle before, read once more:
    # one message comes twice and the next never.
    exec jackd "${named[@]}" "${scheduling[@]}" -S -d dummy -r 48000 -p 128
}

# The name of a server of a run's own, which no other run uses.
quorvin_jack_own_name() {
    echo "quorvin-$(hostname -s 2>/dev/null || echo host)-$$-$RANDOM"
}

# $1: log file; $2: server name, empty for the default one.
quorvin_jack_launch() {
    local log=${1:-/dev/null} name=${2:-}
    (quorvin_jack_exec "$name") >"$log" 2>&1 &
    quorvin_jack_started=$!
    quorvin_server_wait "$quorvin_jack_started" "a JACK server" "$log" quorvin_jack_running
}

quorvin_jack_start() {
    quorvin_jack_running && return 0
    quorvin_jack_launch "${1:-}" ""
}

quorvin_jack_start_own() {
    JACK_DEFAULT_SERVER=$(quorvin_jack_own_name)
    export JACK_DEFAULT_SERVER
    quorvin_jack_launch "${1:-}" "$JACK_DEFAULT_SERVER"
}

quorvin_jack_stop() {
    quorvin_server_stop "$quorvin_jack_started"
    quorvin_jack_started=""
}
