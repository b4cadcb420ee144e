#!/usr/bin/env bash
# The device search against fping: both sweep the /24 of a network of
# namespaces of our own (tests/discovery/netns_lab.sh: four answering
# devices, one of them dropping echo, and this computer's bridge address),
# alternately, the neighbour table emptied before each run so that both start
# alike. Prints each program's median time and the addresses each found.
# Needs root (namespaces); installs fping when it is missing.
#
# TRELLAN_BENCH_ROUNDS: rounds per program (default 7)
# TRELLAN_FIND: the trellan executable (default build/program/trellan)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${TRELLAN_BENCH_ROUNDS:-7}
trellan=$(realpath "${TRELLAN_FIND:-build/program/trellan}")
range=10.77.0.0/24

if [[ $(id -u) -ne 0 ]]; then
    echo "bench-find.sh: needs root for network namespaces." >&2
    exit 1
fi
if ! command -v fping >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends fping
fi
if [[ ! -x $trellan ]]; then
    echo "bench-find.sh: $trellan is missing; build it first." >&2
    exit 1
fi

lab=trlbench$$
folder=$(mktemp -d)
trap 'tests/discovery/netns_lab.sh down $lab; rm -rf "$folder"' EXIT
tests/discovery/netns_lab.sh up "$lab" answering
host=$lab-host

now_ms() { date +%s%3N; }
times_trellan=()
times_fping=()
for ((round = 0; round < rounds; ++round)); do
    ip -n "$host" neigh flush all
    start=$(now_ms)
    ip netns exec "$host" "$trellan" --dir "$folder" find --range "$range" \
        >"$folder/trellan.out" 2>/dev/null || true
    times_trellan+=($(($(now_ms) - start)))

    ip -n "$host" neigh flush all
    start=$(now_ms)
    ip netns exec "$host" fping -a -q -i 1 -t 1000 -r 1 -g "$range" \
        >"$folder/fping.out" 2>/dev/null || true
    times_fping+=($(($(now_ms) - start)))
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
t=$(median "${times_trellan[@]}")
f=$(median "${times_fping[@]}")
echo "rounds: $rounds"
echo "trellan find: ${t} ms (${times_trellan[*]})"
echo "fping:        ${f} ms (${times_fping[*]})"
awk -v t="$t" -v f="$f" 'BEGIN {printf "ratio: %.2f\n", t / f}'
echo "trellan found (echo or this computer):" $(awk -F'\t' '$3 != "ARP only" {print $1}' "$folder/trellan.out" | sort -V)
echo "trellan found by ARP only:" $(awk -F'\t' '$3 == "ARP only" {print $1}' "$folder/trellan.out" | sort -V)
echo "fping found:" $(sort -V "$folder/fping.out")
if [[ $(awk -F'\t' '$3 != "ARP only" {print $1}' "$folder/trellan.out" | sort -V) == $(sort -V "$folder/fping.out") ]]; then
    echo "same set of echo answers: yes"
else
    echo "same set of echo answers: NO"
    exit 1
fi
