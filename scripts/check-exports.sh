#!/usr/bin/env bash
# Fails unless the plug-in exports exactly the entry points of driver/exports.map.
set -euo pipefail
plugin=$1
map=$2
expected=$(sed -n '/global:/,/local:/p' "$map" | grep -E '^\s+[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' ;' | sort)
if [[ "$plugin" == *.dll ]]; then
    # A Windows DLL: the names of its export table.
    actual=$(x86_64-w64-mingw32-objdump -p "$plugin" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        awk '$1 == "[" || $1 ~ /^\[/ {print $NF}' | grep -v 'Table' | sort)
else
    actual=$(nm -D --defined-only "$plugin" | awk '{print $3}' | grep -v '^$' | sort)
fi
if [ "$expected" != "$actual" ]; then
    echo "exports of $plugin differ from $map:"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
echo "$plugin exports: $(echo $actual)"
