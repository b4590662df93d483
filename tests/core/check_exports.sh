#!/usr/bin/env bash
# Checks that a shared library exports exactly the ZR_QM_ functions declared in a header:
#   check_exports.sh LIBRARY HEADER [OBJDUMP]
# An ELF library's dynamic symbols are read with nm; a Windows DLL's export
# table with OBJDUMP -p (MinGW's objdump): its names must be the undecorated
# C names, as the header's C linkage gives them.
set -euo pipefail
library=$1
header=$2
objdump=${3:-}
declared=$(grep -oE '\b[A-Za-z_]+[A-Za-z0-9_]*\(' "$header" | tr -d '(' | sort -u)
if [ -n "$objdump" ]; then
    exported=$("$objdump" -p "$library" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort -u)
else
    exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort -u)
fi
unexpected=$(comm -23 <(echo "$exported") <(echo "$declared"))
if [ -n "$unexpected" ]; then
    echo "exported but not declared in $(basename "$header"):"
    echo "$unexpected" | sed 's/^/    /'
    exit 1
fi
missing=$(comm -13 <(echo "$exported") <(echo "$declared" | grep '^ZR_QM_'))
if [ -n "$missing" ]; then
    echo "declared in $(basename "$header") but not exported:"
    echo "$missing" | sed 's/^/    /'
    exit 1
fi
foreign=$(echo "$exported" | grep -v '^ZR_QM_' || true)
if [ -n "$foreign" ]; then
    echo "exports that are not ZR_QM_ functions:"
    echo "$foreign" | sed 's/^/    /'
    exit 1
fi
echo "$(echo "$exported" | wc -l) ZR_QM_ functions exported, nothing else"
