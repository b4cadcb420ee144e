#!/bin/sh
# A small network of network namespaces for the device search's tests and
# benchmark; nothing in it reaches the machine's own adapters.
#
#   netns_lab.sh up NAME [answering]   builds it; prints nothing
#   netns_lab.sh down NAME             removes it
#
# NAME-host holds lo and a bridge br0 (10.77.0.1/24): the search runs in
# there. Each device is a namespace of its own on a veth pair into br0, with
# a fixed hardware address 02:77:00:00:00:NN:
#   NAME-d1 10.77.0.11, NAME-d2 10.77.0.12, NAME-d3 10.77.0.13  answer echo
#   NAME-d4 10.77.0.14  drops ICMP echo (icmp_echo_ignore_all): ARP only
#   NAME-d5, NAME-d6 10.77.0.20  the same address twice: a conflict
# With "answering" as third word, only d1 to d4 are made (for the
# benchmark: the same set of answering addresses for every program).
set -eu
cmd=$1
name=$2
set_up=${3:-all}

devices() {
    if [ "$set_up" = answering ]; then
        echo "1 10.77.0.11 echo 2 10.77.0.12 echo 3 10.77.0.13 echo 4 10.77.0.14 drop"
    else
        echo "1 10.77.0.11 echo 2 10.77.0.12 echo 3 10.77.0.13 echo 4 10.77.0.14 drop 5 10.77.0.20 echo 6 10.77.0.20 echo"
    fi
}

down() {
    for ns in $(ip netns list | awk '{print $1}' | grep -E "^$name-(host|d[0-9]+)\$" || true); do
        ip netns del "$ns" 2>/dev/null || true
    done
}

case $cmd in
up)
    down
    host=$name-host
    ip netns add "$host"
    ip -n "$host" link set lo up
    ip -n "$host" link add br0 type bridge
    ip -n "$host" link set br0 address 02:77:00:00:00:01
    ip -n "$host" addr add 10.77.0.1/24 dev br0
    ip -n "$host" link set br0 up
    set -- $(devices)
    while [ $# -ge 3 ]; do
        n=$1 address=$2 kind=$3
        shift 3
        ns=$name-d$n
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        ip -n "$host" link add "v$n" type veth peer name eth0 netns "$ns"
        ip -n "$ns" link set eth0 address "02:77:00:00:00:1$n"
        ip -n "$ns" addr add "$address/24" dev eth0
        ip -n "$ns" link set eth0 up
        ip -n "$host" link set "v$n" master br0 up
        if [ "$kind" = drop ]; then
            ip netns exec "$ns" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
        fi
    done
    ;;
down)
    down
    ;;
*)
    echo "usage: $0 up|down NAME [answering]" >&2
    exit 2
    ;;
esac
