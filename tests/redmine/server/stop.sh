#!/usr/bin/env bash
# Stops the Redmine started by start.sh with the same --state folder and
# removes its instance folder. The server's log is kept as
# <state>/production.log for a look after the run. Stopping when nothing
# runs is not an error.
#
#   stop.sh --state <folder> [--quiet]
set -euo pipefail

state=
quiet=
while (($#)); do
    case "$1" in
    --state) state=$2; shift 2 ;;
    --quiet) quiet=1; shift ;;
    *) echo "stop.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ -n "$state" ]] || { echo "usage: stop.sh --state <folder> [--quiet]" >&2; exit 2; }
say() { [[ -n $quiet ]] || echo "$*"; }

instance=
[[ -f $state/instance ]] && instance=$(<"$state/instance")

# Only a process whose command line names our own launcher and whose
# environment points at this instance is ours to stop; a recycled pid is
# left alone.
ours() {
    local pid=$1
    [[ -n $pid && -r /proc/$pid/cmdline && -n $instance ]] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q 'rails.rb server' || return 1
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "QUORVEL_REDMINE_ROOT=$instance"
}

pid=
[[ -f $state/pid ]] && pid=$(<"$state/pid")
if ours "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
        say "Redmine (pid $pid) did not stop within 10 s and was killed"
    else
        say "Redmine (pid $pid) stopped"
    fi
else
    say "no Redmine running for $state"
fi

if [[ -n $instance && -d $instance && $instance == */quorvel-redmine.* ]]; then
    [[ -f $instance/log/production.log ]] && cp "$instance/log/production.log" "$state/production.log"
    [[ -f $instance/server.out ]] && cp "$instance/server.out" "$state/server.out"
    rm -rf "$instance"
fi
rm -f "$state/pid" "$state/instance"
