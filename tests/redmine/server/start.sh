#!/usr/bin/env bash
# Starts a private, seeded Redmine (the Debian package's 5.0.4) on 127.0.0.1
# and writes its coordinates as JSON (format: README.md next to this file).
#
#   start.sh --state <folder> --info <file>
#
# <folder> keeps what stop.sh needs; the instance itself (database, log,
# tmp) lives in a fresh temporary folder. Nothing outside these two folders
# and the template cache is written. The migrated and seeded database is
# kept as a template in ${QUORVEL_REDMINE_CACHE:-$XDG_CACHE_HOME/quorvel/redmine},
# keyed by a hash of these scripts and the installed gems, so that later
# starts skip the slow migration. API keys and the secret key base are made
# new on every start.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
redmine_home=/usr/share/redmine
state=
info=
while (($#)); do
    case "$1" in
    --state) state=$2; shift 2 ;;
    --info) info=$2; shift 2 ;;
    *) echo "start.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ -n "$state" && -n "$info" ]] || { echo "usage: start.sh --state <folder> --info <file>" >&2; exit 2; }

fail() {
    echo "Redmine test server could not start: $*" >&2
    # Stop whatever got started; the logs stay in the state folder.
    [[ -z ${state:-} ]] || "$here/stop.sh" --state "$state" --quiet || true
    exit 1
}

started=$SECONDS
step() { printf '[%3ds] %s\n' $((SECONDS - started)) "$*"; }

for tool in ruby bundle curl sha256sum setsid; do
    command -v "$tool" >/dev/null || fail "'$tool' is missing; run scripts/install-deps.sh --test"
done
[[ -x $redmine_home/bin/rails ]] || fail "$redmine_home is missing; run scripts/install-deps.sh --test (packages redmine, redmine-sqlite, ruby-webrick)"

# A server left over from an interrupted run would hold its instance folder
# and go on answering on its old port.
"$here/stop.sh" --state "$state" --quiet

mkdir -p "$state"
mkdir -p "$(dirname "$info")"
rm -f "$info" "$info.partial"
instance=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-redmine.XXXXXX")
echo "$instance" >"$state/instance"
mkdir -p "$instance"/{tmp/cache,tmp/pids,tmp/sockets,tmp/imports,tmp/thumbnails,log,files,config,public/plugin_assets,bundle}

cat >"$instance/Gemfile" <<'GEMFILE'
eval_gemfile '/usr/share/redmine/Gemfile'
# The package runs under Passenger; "rails server" needs a server of its own.
gem 'webrick'
# The package's Gemfile finds its database adapter in the system instance's
# database.yml, which only root and www-data may read.
gem 'sqlite3', '~> 1.4.0' unless dependencies.any? { |d| d.name == 'sqlite3' }
GEMFILE

export QUORVEL_REDMINE_ROOT=$instance
export BUNDLE_GEMFILE=$instance/Gemfile
export BUNDLE_APP_CONFIG=$instance/bundle
export BUNDLE_USER_HOME=$instance/bundle
export RAILS_ENV=production
export REDMINE_LANG=en
# db:migrate dumps the schema below the installation unless told otherwise.
export SCHEMA=$instance/schema.rb
# Tests run in parallel: one connection for each of WEBrick's at most 100
# request threads, so no request waits for a connection (how a writer waits
# for the database lock: rails.rb).
export DATABASE_URL="sqlite3:$instance/db.sqlite3?pool=100&checkout_timeout=60"
SECRET_KEY_BASE=$(ruby -rsecurerandom -e 'print SecureRandom.hex(64)')
export SECRET_KEY_BASE
unset RAILS_LOG_TO_STDOUT DISABLE_DATABASE_ENVIRONMENT_CHECK

rails() { (cd "$redmine_home" && ruby "$here/rails.rb" "$@"); }

step "instance folder $instance"
(cd "$redmine_home" && bundle lock --local) >"$instance/bundle.log" 2>&1 ||
    fail "bundle lock --local failed (a gem of the redmine package is missing):
$(tail -20 "$instance/bundle.log")"

version=$(dpkg-query -W -f='${Version}' redmine 2>/dev/null || echo unknown)
key=$( (cat "$here/start.sh" "$here/seed.rb" "$here/rails.rb" "$instance/Gemfile.lock"
        echo "$version") | sed "s#$instance#INSTANCE#g" | sha256sum | cut -c1-16)
cache_root=${QUORVEL_REDMINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/redmine}
template=$cache_root/$key

if [[ -f $template/db.sqlite3 && -f $template/facts.json ]]; then
    step "template $template"
    cp "$template/db.sqlite3" "$instance/db.sqlite3"
    cp "$template/facts.json" "$instance/facts.json"
    touch "$template"
else
    step "migrating (no template at $template yet)"
    rails db:migrate >"$instance/migrate.log" 2>&1 ||
        fail "db:migrate failed:
$(tail -20 "$instance/migrate.log")"
    step "loading default data"
    rails redmine:load_default_data >>"$instance/migrate.log" 2>&1 ||
        fail "redmine:load_default_data failed:
$(tail -20 "$instance/migrate.log")"
    step "seeding"
    QUORVEL_SEED_FACTS=$instance/facts.json rails runner "$here/seed.rb" >"$instance/seed.log" 2>&1 ||
        fail "seeding failed:
$(tail -20 "$instance/seed.log")"
    ruby -rsqlite3 -e 'SQLite3::Database.new(ARGV[0]).execute("PRAGMA journal_mode=WAL")' \
        "$instance/db.sqlite3" >/dev/null
    # Another run may build the same template at the same time: each builds
    # its own copy and the first rename wins.
    if mkdir -p "$cache_root" 2>/dev/null; then
        partial=$(mktemp -d "$cache_root/.partial.XXXXXX")
        cp "$instance/db.sqlite3" "$instance/facts.json" "$partial/"
        mv -T "$partial" "$template" 2>/dev/null || rm -rf "$partial"
        # Templates of older scripts (other checkouts may still use them).
        find "$cache_root" -mindepth 1 -maxdepth 1 -type d -mtime +14 -exec rm -rf {} + 2>/dev/null || true
    fi
fi

step "starting the server"
: >"$instance/server.out"
(
    cd "$redmine_home"
    exec setsid ruby "$here/rails.rb" server -u webrick -b 127.0.0.1 -p 0 \
        -P "$instance/tmp/pids/server.pid" </dev/null >>"$instance/server.out" 2>&1
) &
launcher=$!
echo "$launcher" >"$state/pid"

# WEBrick picks a free port itself (-p 0) and names it on its start line,
# so no other process can take the port between choosing and binding it.
port=
deadline=$((SECONDS + 120))
while [[ -z $port ]]; do
    port=$(sed -n 's/.*WEBrick::HTTPServer#start: pid=[0-9]* port=\([0-9]*\).*/\1/p' "$instance/server.out" | head -1) || true
    [[ -n $port ]] && break
    kill -0 "$launcher" 2>/dev/null || fail "the server exited during start-up:
$(tail -30 "$instance/server.out")"
    ((SECONDS < deadline)) || fail "no start line from the server within 120 s:
$(tail -30 "$instance/server.out")"
    sleep 0.2
done
url=http://127.0.0.1:$port

# New API keys for this run, then the info file (facts + keys + where).
ruby "$here/write-info.rb" "$instance/db.sqlite3" "$instance/facts.json" "$url" \
    "$instance/log/production.log" "$info.partial" ||
    fail "could not write $info"
admin_key=$(ruby -rjson -e 'print JSON.parse(File.read(ARGV[0]))["users"]["admin"]["api_key"]' "$info.partial")

step "waiting for $url"
deadline=$((SECONDS + 60))
while :; do
    status=$(curl -s -o /dev/null -w '%{http_code}' -H "X-Redmine-API-Key: $admin_key" \
        "$url/my/account.json" 2>/dev/null || true)
    [[ $status == 200 ]] && break
    kill -0 "$launcher" 2>/dev/null || fail "the server exited:
$(tail -30 "$instance/server.out")"
    ((SECONDS < deadline)) || fail "$url/my/account.json answered '$status' instead of 200 for 60 s:
$(tail -30 "$instance/server.out")"
    sleep 0.2
done

mv "$info.partial" "$info"
step "Redmine $(ruby -rjson -e 'print JSON.parse(File.read(ARGV[0]))["redmine_version"]' "$info") at $url; info in $info"
