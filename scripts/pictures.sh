#!/usr/bin/env bash
# Makes the README's pictures (docs/pictures/*.png) from the real program: a
# seeded local Redmine (tests/redmine/server/demo.sh), the app on a private desktop
# (scripts/screenshot.sh) driven by xdotool through scripts/pictures-steps.sh.
#
#   scripts/pictures.sh [<build folder>]     (make pictures)
#
# PICTURES_DIR writes them elsewhere. Needs scripts/install-deps.sh --test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export QUORVEL_BINARY=$build/quorvel
export PICTURES_DIR=${PICTURES_DIR:-$root/docs/pictures}
export SCREENSHOT_STEPS=$root/scripts/pictures-steps.sh
export SCREENSHOT_DELAY=${SCREENSHOT_DELAY:-6}

# demo.sh runs the command with HOME set to the home folder it prepared.
# shellcheck disable=SC2016  # $HOME is the inner shell's
exec "$root/tests/redmine/server/demo.sh" "$build" \
    bash -c 'SCREENSHOT_HOME=$HOME exec "$0"' "$root/scripts/screenshot.sh"
