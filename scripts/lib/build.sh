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

# Builds the targets as quorvin_build does, for a user who waits for them: when there is
# work to do it says so at its first step, naming what ($2), and shows the build's
# progress, on a terminal as one line kept up to date, elsewhere a line for each step.
# CMake's check of its globbed folders and its re-run are no work to tell of; a build
# with nothing to do prints nothing.
quorvin_build_shown() { # folder, what, targets...
    local dir=$1 what=$2 columns=0
    shift 2
    [ ! -t 1 ] || columns=$(tput cols 2>/dev/null || echo 80)
    NINJA_STATUS="[%f/%t %p] " cmake --build "$dir" --target "$@" |
        awk -v what="$what" -v dir="$dir" -v columns="$columns" '
            /^ninja: no work to do\.$/ || /Re-checking globbed directories|Re-running CMake/ ||
                /^-- / { next }
            /^\[[0-9]+\/[0-9]+/ {
                if (!told) {
                    print "Building " what " in " dir " (a first build takes several minutes)"
                    told = 1
                }
                if (columns > 0) {
                    printf "\r%-*.*s", columns - 1, columns - 1, $0
                    fflush()
                    shown = 1
                    next
                }
            }
            {
                if (shown) printf "\n"
                shown = 0
                print
                fflush()
            }
            END { if (shown) printf "\n" }'
}
