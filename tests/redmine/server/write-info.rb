# Gives the seeded users new API keys and writes the info file that tests
# read: the seed facts plus the keys, the base URL and the log's path.
#
#   ruby write-info.rb <db.sqlite3> <facts.json> <base url> <log file> <out>
#
# Runs without Rails (plain sqlite3), so it costs a fraction of a second.
require 'json'
require 'securerandom'
require 'sqlite3'

db_path, facts_path, url, log_path, out_path = ARGV
facts = JSON.parse(File.read(facts_path))

db = SQLite3::Database.new(db_path)
db.busy_timeout = 10_000
db.transaction do
  facts['users'].each_value do |user|
    key = SecureRandom.hex(20)
    db.execute("UPDATE tokens SET value = ? WHERE action = 'api' AND user_id = ?", [key, user['id']])
    raise "user #{user['login']} has no API key" unless db.changes == 1

    user['api_key'] = key
  end
end
db.close

info = { 'url' => url, 'log' => log_path }.merge(facts)
File.open(out_path, 'w', 0o600) { |f| f.write(JSON.pretty_generate(info) + "\n") }
