#!/usr/bin/env bash
# Takes a picture of one Quorvel window, with its frame, on a private desktop:
# Xvfb at 1366x768, the openbox window manager and a bottom panel with a tray
# (trayer), as a laptop has them.
#
#   scripts/screenshot.sh [OUTPUT.png] [WINDOW TITLE]
#
# OUTPUT defaults to build/screenshots/main-window.png, the title to "Quorvel"
# (the main window). The program runs with a fresh home folder holding default
# settings (no server, so no first-start settings dialog), or with an empty one
# when SCREENSHOT_FIRST_START=1, or with SCREENSHOT_HOME if that names a folder
# (e.g. with a prepared .Quorvel/.Quorvel.json);
# SCREENSHOT_DELAY waits that many seconds after the window appears (for data
# from a server); QUORVEL_BINARY picks another build (default build/quorvel).
# SCREENSHOT_STEPS names a bash file sourced instead of the one picture: it
# drives the program (xdotool, DISPLAY is set) and calls `shoot OUTPUT [TITLE]`
# for each picture; $window is the main window, $app_pid the program.
# Needs Xvfb, openbox, trayer, xdotool, the X utilities and ImageMagick
# (scripts/install-deps.sh --test).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$root/build/screenshots/main-window.png}
title=${2:-Quorvel}
binary=${QUORVEL_BINARY:-$root/build/quorvel}
delay=${SCREENSHOT_DELAY:-1}

[[ -x "$binary" ]] || { echo "No program at $binary: build it first (make build)" >&2; exit 1; }
for tool in Xvfb openbox trayer xdotool xprop xwininfo import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh --test" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
panel_pid=
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$panel_pid" ]] && kill "$panel_pid" 2>/dev/null || true
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1366x768x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# The window manager and the panel with the packaged defaults, not the
# configuration of whoever runs this.
mkdir -p "$work/desktop"
desktop_env=(env HOME="$work/desktop" XDG_CONFIG_HOME="$work/desktop/config"
    XDG_CACHE_HOME="$work/desktop/cache" XDG_DATA_HOME="$work/desktop/data")
"${desktop_env[@]}" openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# It has taken the screen once it names its check window on the root, and set up
# the desktop once it tells the free area.
wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        && xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='
}
for _ in $(seq 100); do
    wm_ready && break
    sleep 0.1
done
wm_ready || { echo "openbox did not start" >&2; exit 1; }
# Up once its strip has left the free area; one that slipped past the window
# manager, which then never keeps its strip free, is started again.
screen_height=$(xdotool getdisplaygeometry | cut -d' ' -f2)
work_area_height() { xprop -root -notype _NET_WORKAREA | sed 's/.*= *//' | cut -d, -f4 | tr -d ' '; }
for _ in 1 2 3 4 5; do
    [[ -n "$panel_pid" ]] && kill "$panel_pid" 2>/dev/null
    "${desktop_env[@]}" trayer --edge bottom --widthtype percent --width 100 --height 28 \
        --SetDockType true --SetPartialStrut true >/dev/null 2>&1 &
    panel_pid=$!
    for _ in $(seq 30); do
        (( $(work_area_height) < screen_height )) && break 2
        sleep 0.1
    done
done
(( $(work_area_height) < screen_height )) || { echo "trayer took no strip of the screen" >&2; exit 1; }

mkdir -m 700 "$work/runtime"
home=${SCREENSHOT_HOME:-$work/home}
mkdir -p "$home"
if [[ -z "${SCREENSHOT_HOME:-}" && "${SCREENSHOT_FIRST_START:-0}" != 1 ]]; then
    mkdir -m 700 "$home/.Quorvel"
    (umask 077 && printf '%s' '{"RedmineUrl":"","ApiKey":"","ShowAllIssues":false,"ShowWatcher":false,'\
'"IssueListUpdateInterval":60,"TimeEntryInterval":60,"LastIssue":0,'\
'"IssueTime":{"Issue":0,"UserID":0,"Activity":0,"Seconds":0,"Submitted":true}}' >"$home/.Quorvel/.Quorvel.json")
fi
HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb "$binary" >"$work/console.txt" 2>&1 &
app_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n1) || true
[[ -n "$window" ]] || { echo "No window titled '$title' appeared; console:" >&2; cat "$work/console.txt" >&2; exit 1; }
sleep "$delay"

# The window manager's frame around a window: its ancestor just below the root.
root_window=$(xwininfo -root | awk '/Window id:/ {print $4}')
frame_of() {
    local id=$1 parent
    while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ {print $4}') \
        && [[ -n "$parent" && $((parent)) -ne $((root_window)) ]]; do
        id=$parent
    done
    echo "$id"
}

# Waits for the window titled TITLE (default: the main window) and writes it
# with its frame, without metadata, to OUTPUT.
shoot() {
    local target=$1 name=${2:-$title} id
    id=$(timeout 10 xdotool search --sync --onlyvisible --name "^${name}\$" | head -n1) || true
    [[ -n "$id" ]] || { echo "No window titled '$name' appeared; console:" >&2; cat "$work/console.txt" >&2; return 1; }
    mkdir -p "$(dirname "$target")"
    # The window manager draws the frame a moment after it maps the window.
    sleep 0.5
    import -window "$(frame_of "$id")" -strip "$target"
    echo "$target"
}

if [[ -n "${SCREENSHOT_STEPS:-}" ]]; then
    # shellcheck source=/dev/null
    source "$SCREENSHOT_STEPS"
else
    shoot "$output"
fi
