#!/usr/bin/env bash
# Cross-builds the PostgreSQL client library for Windows x64 (LIBPQ.DLL, its import library and its
# headers) from Debian's own source package of the installed server, for the Windows build's tests
# against that server. The result is kept outside the work tree, one folder per installed version,
# and built only when that folder is missing:
#   $PGN_CACHE_DIR/libpq-windows/<installed version>/{bin/LIBPQ.DLL,lib/libpq.dll.a,include/,SOURCE}
# PGN_CACHE_DIR defaults to /var/cache/pgnative (for root) or ~/.cache/pgnative. The folder's path is
# the only line of the standard output; the build's own output goes to the standard error.
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [ -z "${PGN_CACHE_DIR:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        PGN_CACHE_DIR=/var/cache/pgnative
    else
        PGN_CACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/pgnative
    fi
fi

# The server the tests run against is the newest one installed (as scripts/pgcluster.sh picks it);
# its package names the source wanted.
major=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 | awk -F/ '{print $(NF-1)}')
[ -n "$major" ] || { echo "no PostgreSQL server installed under /usr/lib/postgresql" >&2; exit 1; }
package=postgresql-$major
installed=$(dpkg-query -W -f='${Version}' "$package")
root=$PGN_CACHE_DIR/libpq-windows
target=$root/$installed

if [ -f "$target/bin/LIBPQ.DLL" ]; then
    echo "$target"
    exit 0
fi

mkdir -p "$root"
# One build at a time per cache: a second run waits for the first and then finds its result.
exec 9>"$root/.lock"
flock 9
if [ -f "$target/bin/LIBPQ.DLL" ]; then
    echo "$target"
    exit 0
fi

pgn_install dpkg-dev make "${PGN_WINDOWS_PACKAGES[@]}" >&2
pgn_log "cross-build LIBPQ.DLL for $package $installed (once; kept in $root)" >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/pgnative-libpq.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source comes from the archives that serve the server's binary package, through deb-src entries
# of those archives and a package index of its own under the work folder: the system's apt
# configuration is left as it is.
shopt -s nullglob
entries=(/etc/apt/sources.list.d/*.sources)
# The key an archive's entry in the system's sources names, if any.
keyring_of() {
    [ ${#entries[@]} -gt 0 ] || return 0
    awk -v u="$1" '
        function end_stanza() { if (found && key != "" && out == "") out = key; found = 0; key = "" }
        FNR == 1 || /^[[:space:]]*$/ { end_stanza() }
        $1 == "URIs:" { for (i = 2; i <= NF; i++) if ($i == u) found = 1 }
        $1 == "Signed-By:" && NF == 2 { key = $2 }
        END { end_stanza(); print out }' "${entries[@]}"
}
mkdir -p "$work/apt/lists/partial" "$work/src"
apt-cache policy "$package" | awk '$2 ~ /:\/\// && NF >= 3 { print $2, $3 }' | sort -u |
    while read -r uri dist; do
        suite=${dist%%/*}
        component=${dist#*/}
        [ "$component" != "$dist" ] || component=main
        keyring=$(keyring_of "$uri")
        printf 'deb-src %s%s %s %s\n' "${keyring:+[signed-by=$keyring] }" "$uri" "$suite" "$component"
    done >"$work/apt/sources.list"
[ -s "$work/apt/sources.list" ] || { echo "no archive serves $package" >&2; exit 1; }
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$work/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User=root)
pgn_log "package index: $(tr '\n' ';' <"$work/apt/sources.list")" >&2
apt-get -qq "${apt_options[@]}" update >&2

# The installed version's own source first. An archive may list a source whose files it does not
# serve (a security archive's index runs ahead of what a mirror holds): then the newest other version
# of the same package that it does serve, which speaks the same protocol to the server.
mapfile -t versions < <(apt-cache "${apt_options[@]}" showsrc "$package" |
    awk -v p="$package" '/^Package: / { current = ($2 == p) } current && /^Version: / { print $2 }' |
    grep -vxF "$installed" | sort -rV)
built=
for version in "$installed" "${versions[@]}"; do
    if (cd "$work/src" && apt-get -qq "${apt_options[@]}" source "$package=$version") \
        >"$work/source.log" 2>&1; then
        built=$version
        break
    fi
    pgn_log "$package $version: its source cannot be had here" >&2
    sed 's/^/  /' "$work/source.log" >&2
    rm -rf "${work:?}/src" && mkdir "$work/src"
done
[ -n "$built" ] || { echo "no source of $package can be had from these archives" >&2; exit 1; }
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)

{
    pgn_log "configure $package $built for x86_64-w64-mingw32"
    # Nothing but the system's own DLLs behind it: no readline, zlib, ICU or OpenSSL for Windows here.
    (cd "$source_dir" && ./configure --host=x86_64-w64-mingw32 --without-readline --without-zlib \
        --without-icu --without-openssl >"$work/configure.log" 2>&1) ||
        { cat "$work/configure.log"; exit 1; }
    pgn_log "build src/interfaces/libpq"
    make -s -C "$source_dir/src/interfaces/libpq" -j "$PGN_JOBS" >"$work/make.log" 2>&1 ||
        { cat "$work/make.log"; exit 1; }
} >&2

staging=$(mktemp -d "$root/.staging.XXXXXX")
mkdir -p "$staging/bin" "$staging/lib" "$staging/include"
cp "$source_dir/src/interfaces/libpq/libpq.dll" "$staging/bin/LIBPQ.DLL"
cp "$source_dir/src/interfaces/libpq/libpq.a" "$staging/lib/libpq.dll.a"
cp "$source_dir/src/interfaces/libpq/libpq-fe.h" "$source_dir/src/include/postgres_ext.h" \
    "$source_dir/src/include/pg_config_ext.h" "$staging/include/"
printf '%s %s\n' "$package" "$built" >"$staging/SOURCE"
# Whole or not at all: a build stopped half-way leaves no folder that looks finished.
rm -rf "$target"
mv "$staging" "$target"
echo "$target"
