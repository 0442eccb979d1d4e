# Sourced by the scripts: configures a build folder from a preset of CMakePresets.json
# and builds it, printing nothing but errors and warnings. $top is the source tree.
#
# Warnings are errors only where QUORVIN_WERROR=ON is in the environment (scripts/test
# sets it): a newer compiler's new warning must not stop a user who only builds and runs.

# The preset of a folder named after one (build-asan: asan), otherwise the default one.
quorvin_preset_for() { # folder
    local name
    name=$(basename "$1")
    name=${name#build-}
    if (cd "$top" && cmake --list-presets=configure 2>/dev/null) | grep -q "^ *\"$name\""; then
        echo "$name"
    else
        echo default
    fi
}

# Configures the folder when it has never been, when options are given, or when its
# generator, its compiler or its warnings setting is not the one asked for now; a folder
# already configured as asked is left alone, so a build with nothing to do returns at once.
quorvin_configure() { # preset, folder, cmake options...
    local preset=$1 dir=$2
    shift 2
    local cache=$dir/CMakeCache.txt werror=${QUORVIN_WERROR:-OFF} compiler=()
    # A folder configured for another generator is configured afresh for Ninja.
    if [ -f "$cache" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$cache"; then
        rm -rf "$cache" "$dir/CMakeFiles"
    fi
    # So is a folder built with another compiler than the one CXX asks for; CXX wins over
    # the preset's compiler.
    if [ -n "${CXX:-}" ]; then
        compiler=("-DCMAKE_CXX_COMPILER=$CXX")
        if [ -f "$cache" ]; then
            local wanted used
            wanted=$(command -v "$CXX" || true)
            used=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
            if [ -n "$wanted" ] && [ "$(realpath "$wanted")" != "$(realpath "$used" 2>/dev/null)" ]; then
                rm -rf "$cache" "$dir/CMakeFiles" "$dir/build.ninja"
            fi
        fi
    fi
    if [ ! -f "$dir/build.ninja" ] || [ $# -gt 0 ] ||
        ! grep -q "^QUORVIN_WERROR:[A-Z]*=$werror\$" "$cache"; then
        (cd "$top" && cmake --preset "$preset" -B "$dir" "-DQUORVIN_WERROR=$werror" \
            "${compiler[@]}" "$@" >/dev/null)
    fi
}

# Ninja's --quiet drops the progress lines; its one line for a build with nothing to do
# goes too.
quorvin_build() { # folder, targets...
    local dir=$1
    shift
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --build "$dir" "${targets[@]}" -- --quiet | { grep -v '^ninja: no work to do\.$' || true; }
}
