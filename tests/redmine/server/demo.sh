#!/usr/bin/env bash
# Shows Quorvel against a seeded local Redmine: starts the server, gives the
# app a home folder of its own with a settings file for that server (signed
# in as the ordinary user Mia), runs build/quorvel, and stops the server
# when the app ends. The user's own home and settings are not touched.
#
#   tests/redmine/server/demo.sh [<build folder>]     (make demo)
#   tests/redmine/server/demo.sh <build folder> <command> [<argument>...]
#
# With a command, that command runs in place of the app, with HOME set to the
# prepared home folder (make pictures drives the app through it).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../../../build}" && pwd)
shift $(($# > 0 ? 1 : 0))
app=$build/quorvel
[[ -x $app ]] || { echo "demo: $app is missing; build first (make build)" >&2; exit 1; }

state=$build/redmine-demo
info=$build/redmine-demo.json
home=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-demo-home.XXXXXX")

cleanup() {
    "$here/stop.sh" --state "$state" --quiet || true
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$here/start.sh" --state "$state" --info "$info"

# The settings file holds the API key: folder and file for the user alone.
mkdir -m 700 "$home/.Quorvel"
(umask 077 && ruby -rjson -e '
    info = JSON.parse(File.read(ARGV[0]))
    settings = {
      "RedmineUrl" => info["url"], "ApiKey" => info["users"]["member"]["api_key"],
      "ShowAllIssues" => true, "ShowWatcher" => false,
      "IssueListUpdateInterval" => 60, "TimeEntryInterval" => 60, "LastIssue" => 0,
      "IssueTime" => { "Issue" => 0, "UserID" => 0, "Activity" => 0, "Seconds" => 0, "Submitted" => true }
    }
    File.write(ARGV[1], JSON.generate(settings))' "$info" "$home/.Quorvel/.Quorvel.json")
chmod 600 "$home/.Quorvel/.Quorvel.json"

status=0
if (($# > 0)); then
    HOME=$home "$@" || status=$?
    exit "$status"
fi

url=$(ruby -rjson -e 'print JSON.parse(File.read(ARGV[0]))["url"]' "$info")
echo "Redmine at $url (user mia); Quorvel runs with HOME=$home. Close it (tray: Exit) to stop the server."
HOME=$home "$app" || status=$?
exit "$status"
