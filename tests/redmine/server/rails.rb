# The packaged Redmine's bin/rails, run against a private instance folder
# (QUORVEL_REDMINE_ROOT) instead of /usr/share/redmine/instances/default.
#
# Everything Redmine writes (log, tmp, files, plugin assets) lives below
# Redmine.root, which the package points at its system instance; here it
# points at the private folder. "rails server" would also create tmp/cache,
# tmp/pids and tmp/sockets below the installation itself, which is not ours
# to change: start.sh makes the instance's own tmp folders, so that step is
# left out.
require 'pathname'

instance_root = Pathname.new(ENV.fetch('QUORVEL_REDMINE_ROOT')).expand_path

module Redmine; end
Redmine.singleton_class.prepend(Module.new do
  define_method(:root) { instance_root }
end)

APP_PATH = '/usr/share/redmine/config/application'
require '/usr/share/redmine/config/boot'
require 'rails/command'
require 'rails/commands/server/server_command'

Rails::Server.prepend(Module.new do
  private

  def create_tmp_directories; end
end)

# WEBrick writes a reply in several small pieces. On a kept-alive
# connection Nagle's algorithm holds the last piece back until the client
# acknowledges the previous one, which the client delays: some 40 ms more
# for every request after the first. Clients that reuse connections (the
# app does) would pay that on every call.
if ARGV.first == 'server'
  require 'socket'
  require 'webrick'
  WEBrick::GenericServer.prepend(Module.new do
    private

    def accept_client(listener)
      socket = super
      socket&.setsockopt(Socket::IPPROTO_TCP, Socket::TCP_NODELAY, 1)
      socket
    end
  end)
end

# Tests write in parallel. SQLite lets one writer in at a time; two things
# keep the others waiting instead of failing with "database is locked":
# a write transaction takes the write lock when it begins (a deferred one
# that reads first and then tries to write is refused at once, without
# waiting), and a waiting thread sleeps in Ruby, giving up the interpreter
# lock, so the thread that holds the database lock can finish (SQLite's own
# busy timeout sleeps in C while holding it).
ActiveSupport.on_load(:active_record_sqlite3adapter) do
  prepend(Module.new do
    def begin_db_transaction
      log('begin immediate transaction', 'TRANSACTION') { @connection.transaction(:immediate) }
    end

    private

    def configure_connection
      super
      give_up_at = nil
      @connection.busy_handler do |attempt|
        now = Process.clock_gettime(Process::CLOCK_MONOTONIC)
        give_up_at = now + 30 if attempt.zero?
        sleep 0.005
        now < give_up_at
      end
    end
  end)
end

require 'rails/commands'
