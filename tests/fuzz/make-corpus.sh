#!/usr/bin/env bash
# Regenerates the seed corpus in corpus/ from the captured Redmine replies in
# tests/fixtures and a sample settings file. The first byte of a seed picks the record
# kind ('0' Account ... '9' NewTimeEntryResponse, ':' CreatedIssue, ';' Settings: the
# byte modulo twelve is the index in RecordsFuzzer.cpp's table), the rest is the JSON.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
replies="$here/../fixtures/redmine-replies"
corpus="$here/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"

seed() { # <selector> <name> <file>
    { printf '%s' "$1"; cat "$3"; } >"$corpus/$2"
}
seed 0 account "$replies/my-account.json"
seed 0 account-current-user "$replies/users-current.json"
seed 1 projects "$replies/projects.json"
seed 2 issues "$replies/issues.json"
seed 2 issues-watched "$replies/issues-watched.json"
seed 3 issue-root "$replies/issue-2.json"
seed 4 issue-statuses "$replies/issue-statuses.json"
seed 5 issue-priorities "$replies/issue-priorities.json"
seed 6 trackers "$replies/trackers.json"
seed 7 memberships "$replies/memberships.json"
seed 8 time-entries "$replies/time-entries.json"
seed 9 time-entry-created "$replies/time-entry-created.json"
seed 9 time-entry-refused "$replies/time-entry-422.json"
seed : issue-created "$replies/issue-created.json"
printf ';%s' '{"RedmineUrl":"http://127.0.0.1:3000","ApiKey":"0123456789abcdef","ShowAllIssues":false,"ShowWatcher":true,"IssueListUpdateInterval":60,"TimeEntryInterval":60,"LastIssue":2,"IssueTime":{"Issue":2,"UserID":1,"Activity":9,"Seconds":3600,"Submitted":false}}' >"$corpus/settings"
printf ';%s' '{"RedmineUrl":null,"ApiKey":"","IssueTime":null}' >"$corpus/settings-nulls"
printf '2%s' '{"issues":[null,{"id":1,"start_date":"2024-05-01","created_on":"2024-05-01T08:30:00.123+02:00","estimated_hours":1.5,"custom_fields":[{"value":["a",1,{"b":null}]}]}],"total_count":-0}' >"$corpus/issues-edges"
printf '6%s' '{"trackers":[{"description":{"a":[1.5,-1.0,-2e3,"x",true]},"enabled_standard_fields":["subject",null]}]}' >"$corpus/trackers-kept-values"
printf '3null' >"$corpus/issue-root-null"
