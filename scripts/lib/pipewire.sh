# Sourced by the scripts: a PipeWire server of a run's own (scripts/lib/pipewire.conf),
# for machines with no sound hardware and no session manager, and the JACK library of
# PipeWire that programs load in place of JACK 2's to be its clients.
#
# A server is known by its name: the socket it listens on in PIPEWIRE_RUNTIME_DIR. A
# client reaches it by that name as its JACK server name, or through PIPEWIRE_REMOTE
# when it names none.
. "$(dirname "${BASH_SOURCE[0]}")/server.sh"
quorvin_pipewire_started=""
quorvin_pipewire_name=""
quorvin_pipewire_folder=""
quorvin_pipewire_conf=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pipewire.conf

# Runs a program with PipeWire's JACK library in place of JACK 2's, as pw-jack does;
# ${LIB} is the loader's own, the folder of this machine's libraries.
quorvin_pipewire_jack() {
    LD_LIBRARY_PATH='/usr/${LIB}/pipewire-0.3/jack'"${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$@"
}

# Runs a server named $1 in this shell's place. The tests start theirs through this too.
quorvin_pipewire_exec() {
    PIPEWIRE_CORE=$1 exec pipewire -c "$quorvin_pipewire_conf"
}

# Runs a program as a JACK client of the server started by quorvin_pipewire_start_own.
# QUORVIN_MIDI_SERVER tells the tests' own server helper (tests/support/jack_server.h).
quorvin_pipewire_client() {
    PIPEWIRE_RUNTIME_DIR=$quorvin_pipewire_folder PIPEWIRE_REMOTE=$quorvin_pipewire_name \
        QUORVIN_MIDI_SERVER=pipewire quorvin_pipewire_jack "$@"
}

# Starts a server under a name no other run uses, its socket in the folder $2. Nothing is
# exported: a program is its client when started with quorvin_pipewire_client. $1: log
# file.
quorvin_pipewire_start_own() {
    local log=${1:-/dev/null}
    quorvin_pipewire_folder=$2
    mkdir -p -m 700 "$quorvin_pipewire_folder"
    quorvin_pipewire_name="quorvin-pw-$(hostname -s 2>/dev/null || echo host)-$$-$RANDOM"
    (PIPEWIRE_RUNTIME_DIR=$quorvin_pipewire_folder quorvin_pipewire_exec "$quorvin_pipewire_name") \
        >"$log" 2>&1 &
    quorvin_pipewire_started=$!
    quorvin_server_wait "$quorvin_pipewire_started" "a PipeWire server" "$log" \
        quorvin_pipewire_running
}

# True when the server started by quorvin_pipewire_start_own takes JACK clients.
quorvin_pipewire_running() {
    quorvin_pipewire_client jack_lsp >/dev/null 2>&1
}

quorvin_pipewire_stop() {
    quorvin_server_stop "$quorvin_pipewire_started"
    quorvin_pipewire_started=""
}
