# Steps for scripts/pictures.sh, sourced by scripts/screenshot.sh once the main
# window shows the seeded issue list: four pictures into $PICTURES_DIR.
# shellcheck shell=bash disable=SC2154  # window, work, app_pid: set by screenshot.sh

# Palette, no metadata: a few tens of KB per picture instead of about 60.
picture() {
    local file=$PICTURES_DIR/$1
    shoot "$file" "${2:-}" >/dev/null
    convert "$file" -strip -colors 256 -define png:compression-level=9 "$file"
    echo "$file"
}

# Start of the second panel: the first one is the issue in Docs, a project
# without activities, whose Start is disabled.
start_x=383
start_y=390
start_button() { import -window "$window" -crop 80x22+$((start_x - 40))+$((start_y - 11)) +repage "$work/$1.png"; }
press_start() { xdotool mousemove --window "$window" "$start_x" "$start_y" click 1; }
# The focus goes back to the main window before each menu.
menu() {
    xdotool windowfocus --sync "$window"
    xdotool key "$1"
    sleep 0.5
}
close_dialog() {
    xdotool key Escape
    sleep 1
}

mkdir -p "$PICTURES_DIR"
picture main-window.png
start_button idle

press_start
sleep 3
picture running-timer.png
start_button running
if compare -metric AE "$work/idle.png" "$work/running.png" null: 2>/dev/null; then
    echo "The click at $start_x,$start_y started no timer; see $PICTURES_DIR/running-timer.png" >&2
    exit 1
fi
# A run this short books nothing.
press_start
sleep 1

menu alt+e
xdotool key Return
picture settings-dialog.png Settings
close_dialog

menu alt+f
xdotool key Return
# Its boxes fill from the server after it opens.
sleep 2
picture new-issue-dialog.png "Create New Issue"
close_dialog

# File > Quit (the last item).
menu alt+f
xdotool key Up Return
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
