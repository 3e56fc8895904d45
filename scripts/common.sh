# Shared by test.sh and demo.sh: installing what is missing and building one configuration.
# shellcheck shell=bash

PGN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel jobs of the builds and test runs: PGN_JOBS from the environment, else one per core.
PGN_JOBS=${PGN_JOBS:-$(nproc 2>/dev/null || echo 2)}

pgn_log() { printf '\n== %s\n' "$*"; }

# Installs the Debian packages that are not there yet (needs root, or sudo).
pgn_install() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    pgn_log "installing: ${missing[*]}"
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# openssl makes the throw-away cluster's certificates.
PGN_BUILD_PACKAGES=(cmake make g++ binutils libc6-dev libpq-dev postgresql openssl)
PGN_TEST_PACKAGES=(g++-multilib libgtest-dev libgmock-dev libbenchmark-dev locales)

# pgn_build <dir> [cmake options...]
pgn_build() {
    local dir=$1
    shift
    pgn_log "configure $dir"
    cmake -S "$PGN_ROOT" -B "$PGN_ROOT/build/$dir" "$@" >/dev/null
    pgn_log "build $dir"
    cmake --build "$PGN_ROOT/build/$dir" -j "$PGN_JOBS"
}

# Some kernels run no 32-bit programs; the i386 tests then run under the user-mode emulator.
pgn_i386_emulator_option() {
    local probe
    probe=$(mktemp -d)
    printf 'int main(void){return 0;}\n' >"$probe/p.c"
    if gcc -m32 "$probe/p.c" -o "$probe/p" 2>/dev/null && "$probe/p" 2>/dev/null; then
        rm -rf "$probe"
        return 0
    fi
    rm -rf "$probe"
    pgn_install qemu-user >&2
    echo "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v qemu-i386)"
}

# --- The i386 client library and the Windows cross build ---------------------------------------

# The 32-bit client library for the i386 integration tests (the foreign architecture is added
# first when missing).
pgn_install_i386_libpq() {
    dpkg-query -W -f='${Status}' libpq5:i386 2>/dev/null | grep -q 'install ok installed' && return 0
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    pgn_log "installing: libpq5:i386"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libpq5:i386
}

# The MinGW-w64 cross compiler (GCC 12, POSIX threads) and Wine, which runs its programs; clang and
# lld-link build the caller that plays the Microsoft-built runtime and dump both compilers' layouts.
PGN_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix wine wine64 clang lld)

# Makes the Wine prefix named by WINEPREFIX and keeps a Wine server up for it between programs (it
# goes a minute after the last one, should pgn_wine_stop never come); pgn_wine_stop ends it and
# removes the prefix.
pgn_wine_start() {
    WINEDEBUG=-all wineserver -p60
    WINEDEBUG=-all wineboot -i >/dev/null 2>&1
}
pgn_wine_stop() {
    wineserver -k 2>/dev/null || true
    rm -rf "${WINEPREFIX:?}" "$WINEPREFIX.log"
}

# --- Benchmarks ----------------------------------------------------------------------------------
# pgn_bench_smoke <build dir>: every benchmark of a build run once, briefly, on a small table: that
# they build and run and that their two sides agree, never their times. Needs the server settings
# of pgcluster.sh for the database benchmarks.
pgn_bench_smoke() {
    local dir=$1/bench status=0 bench
    for bench in "$dir"/*_bench; do
        [ -x "$bench" ] || continue
        pgn_log "benchmark smoke run: $(basename "$bench")"
        case $(basename "$bench") in
            record_verbs_bench) "$bench" --rows 2000 --repeat 1 --seeks 100 --adds 100 || status=1 ;;
            *) "$bench" --benchmark_min_time=0.001 || status=1 ;;
        esac
    done
    return $status
}
