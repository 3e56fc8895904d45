#!/usr/bin/env bash
# Installs what is missing, builds the x86-64 plug-in under AddressSanitizer and
# UndefinedBehaviorSanitizer and the i386 plug-in, starts a throw-away PostgreSQL server, and runs
# every test. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/pgcluster.sh"

pgn_install "${PGN_BUILD_PACKAGES[@]}" "${PGN_TEST_PACKAGES[@]}"

# Line tables are all the sanitizers' reports need; full debug information only slows the build.
pgn_build x64-asan -DPGN_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DPGN_SANITIZE=ON \
    -DPGN_BUILD_BENCH=OFF
# The 32-bit client library comes before the i386 build is configured: without it the i386
# integration tests are not built at all.
pgn_install_i386_libpq
emulator=$(pgn_i386_emulator_option)
pgn_build i386 -DPGN_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
    -DCMAKE_TOOLCHAIN_FILE="$PGN_ROOT/cmake/i386.cmake" -DPGN_BUILD_BENCH=OFF \
    ${emulator:+"$emulator"}

# --- The Windows x64 build ----------------------------------------------------------------------
pgn_install "${PGN_WINDOWS_PACKAGES[@]}"
# The client library cross-built for Windows, from its cache outside the work tree (built there the
# first time), for the integration tests and the host program under Wine.
libpq_windows=$("$PGN_ROOT/scripts/libpq-windows.sh")
pgn_build win64 -DPGN_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DCMAKE_C_FLAGS_DEBUG=-g0 \
    -DCMAKE_TOOLCHAIN_FILE="$PGN_ROOT/cmake/mingw-w64.cmake" -DPGN_BUILD_BENCH=OFF \
    -DPGN_WINDOWS_LIBPQ_DIR="$libpq_windows"

pgn_log "start a throw-away PostgreSQL server"
pg_cluster_start

# A tier that finds no test to run fails: a build that silently left its tests out must not pass.
# A failing test's own output is shown: the run on a build machine is all there is to read.
pgn_ctest() { ctest --no-tests=error --output-on-failure "$@"; }

# Only the tests of the integration program a filter names, of one build, with the environment CTest
# gives the program. They fail when none ran, or one skipped itself: a test whose server is missing
# skips, and would pass unseen.
pgn_integration_only() {
    local dir=$1 filter=$2 log rc=0
    log=$(mktemp /tmp/pgnative-tests.XXXXXX)
    GTEST_FILTER=$filter ctest --test-dir "$dir" -R '^integration$' --no-tests=error -V >"$log" 2>&1 || rc=1
    if [ $rc -eq 0 ] && grep -Eq '\[  PASSED  \] [1-9][0-9]* tests?\.' "$log" && ! grep -q '\[  SKIPPED \]' "$log"; then
        grep -E '\[ +(OK|PASSED) +\]' "$log"
    else
        cat "$log"
        echo "the tests named by $filter did not all run and pass"
        rc=1
    fi
    rm -f "$log"
    return $rc
}

status=0
pgn_log "tests: x86-64 (sanitized)"
pgn_ctest --test-dir "$PGN_ROOT/build/x64-asan" -j "$PGN_JOBS" || status=1
# Writes on rows whose transaction numbers the server's counter has passed by more than 2^31, on a
# server of their own (a few seconds to make).
pgn_log "tests: x86-64 (sanitized) against a server whose counter is far past its rows' numbers"
if pg_cluster_start_old_xids "$PGN_ROOT/tests/integration/old_transaction_numbers.sql"; then
    pgn_integration_only "$PGN_ROOT/build/x64-asan" 'TableRowPlaceOldNumbers.*' || status=1
    pg_cluster_stop_old_xids
else
    status=1
fi
pgn_log "tests: i386"
pgn_ctest --test-dir "$PGN_ROOT/build/i386" -j "$PGN_JOBS" -L 'unit|plugin' || status=1

pgn_log "tests: i386 against the server"
pgn_ctest --test-dir "$PGN_ROOT/build/i386" -L pg || status=1
pgn_log "tests: Windows x64 under Wine"
# One throw-away prefix for the whole run, made before the tests start in parallel, and one Wine
# server kept up between them.
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/pgnative-wine.XXXXXX)
pgn_wine_start
pgn_ctest --test-dir "$PGN_ROOT/build/win64" -j "$PGN_JOBS" -L 'unit|plugin' || status=1
pgn_log "tests: Windows x64 binary boundary in Microsoft's ABI (layout check, caller under Wine)"
pgn_ctest --test-dir "$PGN_ROOT/build/win64" -j "$PGN_JOBS" -L abi || status=1
pgn_log "tests: Windows x64 under Wine against the server"
pgn_ctest --test-dir "$PGN_ROOT/build/win64" -L pg || status=1
# The host program's scenario against the server gives the Linux host's transcript, line for line,
# less the plug-in's path and the server's notices (whether the scenario's table is left from an
# earlier run decides those). LIBPQ.DLL is found through Wine's search path.
pgn_log "pgnative-host.exe under Wine against the server"
pgn_transcript() { tr -d '\r' <"$1" | grep -v -e '^load ' -e '^NOTICE: '; }
host_args=(--server "$PGHOST" --port "$PGPORT" --database "$PGDATABASE" --user "$PGUSER")
if LSAN_OPTIONS="suppressions=$PGN_ROOT/scripts/lsan.supp:print_suppressions=0" \
    "$PGN_ROOT/build/x64-asan/host/pgnative-host" "${host_args[@]}" >"$WINEPREFIX.log" 2>&1 &&
    WINEPATH="Z:${libpq_windows//\//\\}\\bin" "$PGN_ROOT/scripts/wine-run.sh" \
        "$PGN_ROOT/build/win64/bin/pgnative-host.exe" "${host_args[@]}" >"$WINEPREFIX.exe.log" 2>&1 &&
    diff <(pgn_transcript "$WINEPREFIX.log") <(pgn_transcript "$WINEPREFIX.exe.log"); then
    echo "pgnative-host.exe ran its scenario against the server under Wine as on Linux"
else
    cat "$WINEPREFIX.log" "$WINEPREFIX.exe.log" || true
    status=1
fi
rm -f "$WINEPREFIX.exe.log"
pgn_wine_stop

# The Release configuration with its benchmarks: built whole, tests included (GCC at -O3 warns
# where the sanitized build's lower level does not), and each benchmark run once on a small table,
# so that neither rots. Its tests are not run: the sanitized build runs the same ones.
pgn_log "configure release"
cmake -S "$PGN_ROOT" -B "$PGN_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DPGN_BUILD_BENCH=ON >/dev/null
pgn_log "build release (benchmarks and tests)"
cmake --build "$PGN_ROOT/build/release" -j "$PGN_JOBS" || status=1
pgn_bench_smoke "$PGN_ROOT/build/release" || status=1

[ $status -eq 0 ] && pgn_log "all tests passed" || pgn_log "TESTS FAILED"
exit $status
