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

require 'rails/commands'
