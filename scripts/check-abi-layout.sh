#!/usr/bin/env bash
# Compares, class by class, the layout that Microsoft's C++ ABI gives the classes of the binary
# boundary (their plain declarations, which the Windows runtime's compiler reads) with the layout GCC
# gives the same headers in the Windows build (their GCC-on-Windows form, interfaces/msvc_layout.h):
# the slots of each class's virtual function table in order, and the offset of every field, base and
# table pointer, the size and the alignment. Fails on any difference, or when a class is missing
# from either side.
#
# The boundary classes are every class and structure that interfaces/ defines, and the plug-in's own
# classes whose objects the runtime calls or reads: the error record, the record buffer, the variant
# value and the shared wide string that the driver's and the item description's slots pass. Both
# layouts are clang's dumps (-fdump-vtable-layouts, -fdump-record-layouts) of one source that asks
# for each class's table and size; the GNU side reads the MinGW-w64 compiler's own C++ headers, the
# Microsoft side the stand-ins of tests/abi/msvc_std.
#
#   check-abi-layout.sh                 compare
#   check-abi-layout.sh --dump SIDE     print one side's layout as compared: msvc, gnu (the Windows
#                                       build) or linux (x86-64 Linux, the plain form)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clang=${PGN_CLANGXX:-clang++}
mingw=${PGN_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}

# --- The classes -------------------------------------------------------------------------------------
boundary_headers=("$root"/interfaces/*.h)
extra_classes=("toolkit/interf.h CZTUnknown" "toolkit/xerror.h CXError" "statement/kq_record.h CNAKQRecord"
    "values/any.h CAny_Intern" "values/any.h CAny" "toolkit/xy_string.h CXYString<wchar_t>")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

classes=()
for h in "${boundary_headers[@]}"; do
    # Definitions only (a name followed by a base list or a brace), not declarations.
    while read -r name; do classes+=("$name"); done < <(
        sed -nE 's/^(class|struct) ([A-Za-z_][A-Za-z0-9_]*)( final)?( : [^;{]*)? \{.*$/\2/p' "$h")
done
for e in "${extra_classes[@]}"; do classes+=("${e#* }"); done

{
    for h in "${boundary_headers[@]}"; do echo "#include \"interfaces/$(basename "$h")\""; done
    for e in "${extra_classes[@]}"; do echo "#include \"${e%% *}\""; done
    cat <<'EOF'
// Each class's table is laid out when a virtual function of a class derived from it is called, and
// its fields when its size is asked.
template <class T, bool = __is_polymorphic(T)>
struct PgnProbe : T {
    virtual void PgnProbeSlot();
};
template <class T>
struct PgnProbe<T, false> {};
template <class T, bool = __is_polymorphic(T)>
struct PgnUse {
    static unsigned long long f() { return sizeof(T); }
};
template <class T>
struct PgnUse<T, true> {
    static unsigned long long f(PgnProbe<T>* p) {
        p->PgnProbeSlot();
        return sizeof(T);
    }
};
EOF
    for c in "${classes[@]}"; do echo "template struct PgnUse<$c>;"; done
} >"$work/probe.cpp"

# --- The two compilations ----------------------------------------------------------------------------
dump() {
    local side=$1
    local flags=(-std=c++20 -w -S -o /dev/null -I"$root" -Xclang -fdump-vtable-layouts -Xclang -fdump-record-layouts)
    case $side in
    msvc) flags+=(-target x86_64-pc-windows-msvc -nostdinc++ -nostdlibinc -isystem "$root/tests/abi/msvc_std") ;;
    gnu)
        flags+=(-target x86_64-w64-mingw32 -nostdinc++)
        # The C++ and C headers the MinGW-w64 compiler itself reads (not its own built-in ones).
        local dir
        while read -r dir; do
            case $dir in */include/c++* | */x86_64-w64-mingw32/include) flags+=(-isystem "$dir") ;; esac
        done < <(echo | "$mingw" -xc++ -E -Wp,-v - 2>&1 | sed -n 's/^ \(\/.*\)$/\1/p')
        ;;
    linux) flags+=(-target x86_64-linux-gnu) ;;
    esac
    "$clang" "${flags[@]}" "$work/probe.cpp"
}

# The dumps as lines "Class slot N signature" and "Class field OFFSET name", with what differs in
# form only made alike: a destructor's slots named by kind, table pointers and base annotations of
# one spelling. How a slot returns a structure is compared, not made alike: Microsoft's ABI passes
# `this` first and the result's address second, which GCC's Windows form declares as it is (the
# result's address as the first argument, answered back); a slot that GCC returns by value takes
# the result's address before `this` and must not compare equal. Microsoft's side is written in that
# explicit form: T C::f(A) as T *C::f(T *, A) when T is a structure or class. The dump is read twice:
# first for the names of the records it lays out.
normalise() {
    local side=$1 raw=$2
    local list
    list=$(printf '%s\n' "${classes[@]}")
    awk -v side="$side" -v list="$list" '
    BEGIN {
        n = split(list, names, "\n")
        for (i = 1; i <= n; i++) wanted[names[i]] = 1
    }
    NR == FNR {
        if (header && match($0, /^ *0 \| (class|struct|union) /)) records[substr($0, RSTART + RLENGTH)] = 1
        header = /^\*\*\* Dumping AST Record Layout/
        next
    }
    function entry(text,    ret, rest, args) {
        sub(/^ *[0-9]+ \| /, "", text)
        gsub(/ \[(pure|T = [^]]*)\]/, "", text)
        if (text ~ /\[scalar deleting\]$/ || text ~ /::__DeletingDestructor\(unsigned int\)$/) return "<deleting destructor>"
        if (text ~ /::~[A-Za-z_0-9<>, ]+\(\) \[complete\]$/) return "<destructor>"
        if (text ~ /::~[A-Za-z_0-9<>, ]+\(\) \[deleting\]$/) return "<destructor, deleting>"
        if (side == "msvc" && match(text, /^[A-Za-z_][A-Za-z_0-9]* [A-Za-z_][A-Za-z_0-9:<>]*\(/)) {
            ret = substr(text, 1, index(text, " ") - 1)
            if (ret in records) {
                rest = substr(text, index(text, " ") + 1)
                args = substr(rest, index(rest, "(") + 1)
                text = ret " *" substr(rest, 1, index(rest, "(")) ret " *" (args ~ /^\)/ ? "" : ", ") args
            }
        }
        return text
    }
    function flush_table(    i, last) {
        if (tclass == "" || !(tclass in wanted)) { tn = 0; tclass = ""; return }
        last = tn
        # The GNU form keeps a destructor after the slots the Microsoft side has.
        if (side != "msvc" && side != "linux")
            while (last > 0 && (slot[last] == "<destructor>" || slot[last] == "<destructor, deleting>")) last--
        for (i = 1; i <= last; i++) print tclass " slot " i - 1 " " slot[i]
        tn = 0; tclass = ""
    }
    # --- Virtual function tables
    /^VFTable for .* in .PgnProbe. \(|^Vtable for .PgnProbe. \(/ { intable = 1; tn = 0; tclass = ""; next }
    intable && /^$/ { flush_table(); intable = 0; next }
    intable {
        if ($0 ~ /RTTI$/ || $0 ~ /offset_to_top/ || $0 ~ /vtable address --$/ || $0 ~ /vbase_offset|vcall_offset/) next
        if ($0 ~ /PgnProbe<.*>::PgnProbeSlot\(\)/) {
            if (tclass == "") { tclass = $0; sub(/^.*PgnProbe</, "", tclass); sub(/, true>::PgnProbeSlot.*$/, "", tclass) }
            next
        }
        slot[++tn] = entry($0)
        next
    }
    # --- Records
    /^\*\*\* Dumping AST Record Layout/ { inrec = 1; rclass = ""; next }
    inrec && /^\*\*\* Dumping/ { inrec = 0 }
    inrec && /\| \[sizeof=/ {
        if (rclass != "") {
            s = $0; sub(/^.*\[sizeof=/, "", s); sub(/,.*$/, "", s)
            a = $0; sub(/^.* align=/, "", a); sub(/,.*$/, "", a)
            print rclass " sizeof " s
            print rclass " align " a
        }
        next
    }
    inrec && /^ +\| +nvsize=/ { next }
    inrec && /^ *[0-9:-]+ \| / {
        off = $0; sub(/^ */, "", off); sub(/ \|.*$/, "", off)
        body = $0; sub(/^ *[0-9:-]+ \| /, "", body); sub(/ \(empty\)$/, "", body)
        depth = 0
        while (substr(body, 1, 2) == "  ") { depth++; body = substr(body, 3) }
        if (depth == 0) {
            name = body; sub(/^(class|struct|union) /, "", name)
            rclass = (name in wanted) ? name : ""
            delete isbase
            isbase[0] = 1
            next
        }
        if (rclass == "") next
        base = (body ~ /\((primary |virtual )?base\)$/)
        isbase[depth] = base
        for (d = 1; d < depth; d++) if (!isbase[d]) next
        if (body ~ /vf?table pointer\)$/) { print rclass " field " off " (table pointer)"; next }
        if (base) { b = body; sub(/ \(.*$/, "", b); sub(/^(class|struct) /, "", b); print rclass " field " off " base " b; next }
        f = body; sub(/^.* /, "", f)
        print rclass " field " off " " f
        next
    }
    END { if (intable) flush_table() }
    ' "$raw" "$raw" | sort -s -k1,1 -k2,2 -k3,3n
}

layout() {
    local side=$1
    dump "$side" >"$work/$side.raw" 2>"$work/$side.err" || {
        echo "the $side compilation of the boundary headers failed:" >&2
        cat "$work/$side.err" >&2
        exit 2
    }
    normalise "$side" "$work/$side.raw"
}

if [ "${1:-}" = --dump ]; then
    layout "${2:?msvc, gnu or linux}"
    exit 0
fi

layout msvc >"$work/msvc"
layout gnu >"$work/gnu"
status=0
for c in "${classes[@]}"; do
    for side in msvc gnu; do
        if ! grep -q "^$c " "$work/$side"; then
            echo "$c: no layout on the $side side"
            status=1
        fi
    done
done
if ! diff -u --label "Microsoft's layout" --label "the Windows build's layout" "$work/msvc" "$work/gnu"; then
    status=1
fi
# Another module sees the error record through interfaces/xerror_record.h: the record's first slots
# and the fields of its head must be the view's.
for side in msvc gnu; do
    view=$(grep -E '^IXErrorRecord (slot|field)' "$work/$side" | grep -v 'table pointer' |
        sed -E 's/^IXErrorRecord //; s/[A-Za-z_]+:://')
    record=$(grep -E '^CXError (slot|field)' "$work/$side" | sed -E 's/^CXError //; s/[A-Za-z_]+:://' |
        grep -Fx -f <(echo "$view") || true)
    if [ "$view" != "$record" ]; then
        echo "the error record's $side layout differs from its view (interfaces/xerror_record.h):"
        diff <(echo "$view") <(echo "$record") || true
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "the Windows build lays out the ${#classes[@]} boundary classes as Microsoft's ABI does:" \
        "$(grep -c ' slot ' "$work/gnu") slots, $(grep -c ' field ' "$work/gnu") fields"
fi
exit $status
