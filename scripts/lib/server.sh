# Sourced by jack.sh and pipewire.sh: waiting for a server started in the background
# until it takes clients, and ending it.

# Waits up to ten seconds until the check (the arguments after the third) succeeds, for
# as long as the server lives. $1: the server's process id; $2: what it is, for the
# message; $3: its log file.
quorvin_server_wait() {
    local pid=$1 what=$2 log=$3
    shift 3
    for _ in $(seq 1 50); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    echo "could not start $what (see $log)" >&2
    return 1
}

# Ends the server of the process id $1, when there is one, and waits for its end.
quorvin_server_stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
