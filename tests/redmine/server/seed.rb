# Fills a freshly migrated Redmine (default data loaded) with the data the
# tests and the demo rely on, then writes what was created as JSON to the
# file named by QUORVEL_SEED_FACTS. Run through "rails runner".
#
# The facts are read back from the database after seeding, so they describe
# what Redmine stored (ids, assignees, watchers), not what this script meant
# to store. API keys are not part of the facts: start.sh replaces them on
# every start.

require 'json'

ActiveRecord::Base.transaction do
  Setting.rest_api_enabled = '1'
  Setting.default_language = 'en'
  # No mail goes anywhere, and the background jobs that would render it
  # only compete with requests for the database.
  Setting.notified_events = []

  # Nobody signs in with a password, so the built-in admin must not be held
  # back by the forced password change of a fresh installation.
  admin = User.find_by!(login: 'admin')
  admin.must_change_passwd = false
  admin.save!

  member = User.new(firstname: 'Mia', lastname: 'Håkansson',
                    mail: 'mia@example.net', language: 'en')
  member.login = 'mia'
  member.password = member.password_confirmation = SecureRandom.hex(16)
  member.admin = false
  member.status = User::STATUS_ACTIVE
  member.save!

  group = Group.new(lastname: 'Developers')
  group.save!
  group.users << member

  manager = Role.find_by!(name: 'Manager')
  developer = Role.find_by!(name: 'Developer')

  trackers = Tracker.sorted.to_a
  bug, feature, support = %w[Bug Feature Support].map { |name| Tracker.find_by!(name: name) }

  browsers = IssueCustomField.new(name: 'Browsers', field_format: 'list',
                                  possible_values: %w[Firefox Chrome Safari],
                                  multiple: true, is_for_all: true, visible: true)
  browsers.trackers = trackers
  browsers.save!
  ticket_ref = IssueCustomField.new(name: 'Ticket ref', field_format: 'string',
                                    is_for_all: true, visible: true)
  ticket_ref.trackers = trackers
  ticket_ref.save!

  make_project = lambda do |name, identifier|
    project = Project.new(name: name, identifier: identifier, is_public: true)
    project.trackers = trackers
    project.save!
    project
  end
  web = make_project.call('Web', 'web')
  mobile = make_project.call('Mobile', 'mobile')
  docs = make_project.call('Docs', 'docs')

  # A project sees no activity when it overrides every shared one as
  # inactive.
  TimeEntryActivity.shared.active.each do |activity|
    TimeEntryActivity.create!(name: activity.name, parent_id: activity.id,
                              project: docs, active: false,
                              position: activity.position)
  end

  # The admin can only be an assignee where it is a member. Mia reaches Web
  # through the group only, and Mobile and Docs directly.
  [web, mobile, docs].each do |project|
    Member.create!(project: project, principal: admin, role_ids: [manager.id])
  end
  Member.create!(project: web, principal: group, role_ids: [developer.id])
  Member.create!(project: mobile, principal: member, role_ids: [developer.id])
  Member.create!(project: docs, principal: member, role_ids: [developer.id])

  make_issue = lambda do |project, tracker, subject, author:, assignee:,
                          priority: IssuePriority.default, browser_values: nil, ref: nil|
    issue = Issue.new(project: project, tracker: tracker, subject: subject,
                      author: author, assigned_to: assignee,
                      description: "Seeded issue: #{subject}", priority: priority)
    values = {}
    values[browsers.id.to_s] = browser_values if browser_values
    values[ticket_ref.id.to_s] = ref if ref
    issue.custom_field_values = values unless values.empty?
    issue.save!
    issue
  end

  # More than a page of issues for one user, whose own issues are the oldest of them: a
  # private project "Archive" where only Olle is a member, his five issues, then 101 newer
  # unassigned ones. Seeded before every other issue, so the other users' first pages keep
  # the issues below (the admin sees Archive too, but only under them); Mia never sees it.
  archivist = User.new(firstname: 'Olle', lastname: 'Berg', mail: 'olle@example.net', language: 'en')
  archivist.login = 'olle'
  archivist.password = archivist.password_confirmation = SecureRandom.hex(16)
  archivist.admin = false
  archivist.status = User::STATUS_ACTIVE
  archivist.save!
  archive = Project.new(name: 'Archive', identifier: 'archive', is_public: false)
  archive.trackers = trackers
  archive.save!
  Member.create!(project: archive, principal: archivist, role_ids: [developer.id])
  Member.create!(project: archive, principal: admin, role_ids: [manager.id])
  5.times do |n|
    make_issue.call(archive, support, "Archived task #{n + 1} of Olle", author: admin, assignee: archivist)
  end
  101.times do |n|
    make_issue.call(archive, support, "Archive filler #{n + 1}", author: admin, assignee: nil)
  end

  login = make_issue.call(web, bug, 'Login page shows an empty form',
                          author: admin, assignee: admin,
                          browser_values: %w[Firefox Safari], ref: 'T-77')
  translation = make_issue.call(web, feature, 'Übersetzung prüfen: Größe, Maße – 日本語 ✓',
                                author: admin, assignee: member)
  backup = make_issue.call(web, support, 'Unassigned: nightly database backup',
                           author: member, assignee: nil)
  rotation = make_issue.call(mobile, bug, 'Crash when the screen rotates',
                             author: member, assignee: member,
                             priority: IssuePriority.find_by!(name: 'High'),
                             browser_values: %w[Chrome])
  offline = make_issue.call(mobile, feature, 'Offline mode for the issue list',
                            author: admin, assignee: admin)
  emoji = make_issue.call(mobile, bug, 'Unassigned: emoji 😀 in push titles',
                          author: admin, assignee: nil)
  make_issue.call(docs, support, 'Write the installation guide',
                  author: admin, assignee: member)

  [[translation, admin], [rotation, admin], [backup, member], [offline, member],
   [emoji, member]].each do |issue, user|
    Watcher.create!(watchable: issue, user: user)
  end

  design = TimeEntryActivity.find_by!(name: 'Design', project_id: nil)
  development = TimeEntryActivity.find_by!(name: 'Development', project_id: nil)
  [[login, admin, design, 0.25], [login, member, development, 1.5],
   [rotation, member, design, 2.0], [offline, admin, development, 0.75]].each do |issue, user, activity, hours|
    TimeEntry.create!(project: issue.project, issue: issue, user: user, author: user,
                      activity: activity, hours: hours, spent_on: Date.today,
                      comments: 'Seeded time entry')
  end

  admin.api_key
  archivist.api_key
  member.api_key
end

def user_facts(user)
  { 'id' => user.id, 'login' => user.login, 'firstname' => user.firstname,
    'lastname' => user.lastname, 'name' => user.name, 'admin' => user.admin? }
end

archive = Project.find_by!(identifier: 'archive')
projects = Project.where.not(id: archive.id).order(:id).to_a
facts = {
  'redmine_version' => Redmine::VERSION.to_s,
  'users' => {
    'admin' => user_facts(User.find_by!(login: 'admin')),
    'member' => user_facts(User.find_by!(login: 'mia')),
    'archivist' => user_facts(User.find_by!(login: 'olle'))
  },
  'group' => Group.where(lastname: 'Developers').map do |g|
    { 'id' => g.id, 'name' => g.lastname, 'user_ids' => g.user_ids.sort,
      'project_ids' => g.memberships.map(&:project_id).sort }
  end.first,
  'projects' => projects.map do |p|
    { 'id' => p.id, 'identifier' => p.identifier, 'name' => p.name,
      'tracker_ids' => p.trackers.sorted.map(&:id),
      'activity_ids' => p.activities.map(&:id),
      'has_activities' => p.activities.any? }
  end,
  'memberships' => Member.where(project_id: projects.map(&:id)).order(:id).map do |m|
    { 'id' => m.id, 'project_id' => m.project_id,
      'principal_type' => m.principal.is_a?(Group) ? 'group' : 'user',
      'principal_id' => m.user_id,
      'roles' => m.member_roles.map do |mr|
        { 'id' => mr.role_id, 'name' => mr.role.name, 'inherited' => !mr.inherited_from.nil? }
      end }
  end,
  'trackers' => Tracker.sorted.to_h { |t| [t.name, t.id] },
  'activities' => TimeEntryActivity.shared.active.sorted.to_h { |a| [a.name, a.id] },
  'statuses' => IssueStatus.sorted.to_h { |s| [s.name, s.id] },
  'priorities' => IssuePriority.active.sorted.to_h { |p| [p.name, p.id] },
  'default_priority_id' => IssuePriority.default&.id,
  'custom_fields' => IssueCustomField.order(:id).map do |cf|
    { 'id' => cf.id, 'name' => cf.name, 'format' => cf.field_format, 'multiple' => cf.multiple? }
  end,
  'archive' => {
    'project_id' => archive.id,
    'assigned_issue_ids' => Issue.where(project: archive).where.not(assigned_to_id: nil).order(:id).pluck(:id),
    'unassigned_issue_ids' => Issue.where(project: archive, assigned_to_id: nil).order(:id).pluck(:id)
  },
  'issues' => Issue.where.not(project_id: archive.id).order(:id).map do |i|
    { 'id' => i.id, 'project_id' => i.project_id, 'tracker_id' => i.tracker_id,
      'status_id' => i.status_id, 'priority_id' => i.priority_id,
      'subject' => i.subject, 'author_id' => i.author_id,
      'assigned_to_id' => i.assigned_to_id,
      'watcher_ids' => i.watcher_user_ids.sort,
      'time_entry_ids' => i.time_entries.order(:id).map(&:id),
      'spent_hours' => i.spent_hours.to_f,
      'custom_fields' => i.custom_field_values.to_h do |v|
        [v.custom_field.name, v.custom_field.multiple? ? Array(v.value).compact : v.value]
      end }
  end,
  'time_entries' => TimeEntry.order(:id).map do |t|
    { 'id' => t.id, 'project_id' => t.project_id, 'issue_id' => t.issue_id,
      'user_id' => t.user_id, 'activity_id' => t.activity_id,
      'hours' => t.hours.to_f, 'spent_on' => t.spent_on.to_s }
  end
}

File.write(ENV.fetch('QUORVEL_SEED_FACTS'), JSON.pretty_generate(facts) + "\n")
