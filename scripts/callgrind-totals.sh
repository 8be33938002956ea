#!/usr/bin/env bash
# The instructions of each callgrind dump of a run, by the dump's label, for
# benchmarks that dump what they count (see bench/units/CountedWork.h).
#   callgrind-totals.sh <callgrind.out files…>
set -euo pipefail
if [ $# -eq 0 ]; then
    sed -n '2,4s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
for file in "$@"; do
    if [ ! -r "$file" ]; then
        echo "callgrind-totals: cannot read '$file'" >&2
        exit 2
    fi
done
for file in "$@"; do
    # The dump's label is the client request's, else the file's name.
    awk -v file="$file" '
    /^desc: Trigger: Client Request: / { label = $0; sub(/^desc: Trigger: Client Request: /, "", label) }
    /^(totals|summary):/ { total = $2 }
    END { if (total != "") printf "%-40s %15s\n", (label != "" ? label : file), total }
    ' "$file"
done
