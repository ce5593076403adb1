/*
 * Tests for IssueListSource: Choose picks one issue list from the optional all, watched and
 * assigned replies by the two switches, and Filter/Matches narrow a list by typed text. The
 * fixture holds fixed replies for user 5, and each data row passes some of them as nullptr to
 * stand for a missing reply. The search tests first take the all-issues list through Choose and
 * then filter it. The locale test changes the process-wide default locale, which cleanup restores
 * after every test function.
 */
#include "shell/IssueListSource.h"

#include "records/IssueReplies.h"

#include <QTest>

using namespace Quorvel;

namespace {

std::shared_ptr<Issue> MakeIssue(int id, const QString& subject, const QString& description, int assignee)
{
    auto issue = std::make_shared<Issue>();
    issue->id = id;
    issue->subject = subject;
    issue->description = description;
    // An assignee of 0 leaves assigned_to unset, as for issue 40 in the fixture.
    if (assignee != 0) {
        issue->assigned_to = std::make_shared<NamedReference>();
        issue->assigned_to->id = assignee;
    }
    return issue;
}

std::shared_ptr<Issues> MakeIssues(const QList<std::shared_ptr<Issue>>& list)
{
    auto issues = std::make_shared<Issues>();
    issues->issues = list;
    return issues;
}

QList<int> IdsOf(const std::optional<IssueListSource::IssueList>& list)
{
    QList<int> ids;
    // An empty optional yields an empty id list, so rows expecting no list compare against {}.
    if (list) {
        for (const auto& issue : *list)
            ids.append(issue->id);
    }
    return ids;
}

// The signed-in user is 5. All issues, most recently updated first, the watched ones and the
// assigned ones.
struct Fixture
{
    // Ids 123 and 512 contain "12" and "51" as digits, and issue 7 has "12" only in its
    // description, so the search rows can tell id matches from text matches.
    std::shared_ptr<Issues> all = MakeIssues({
        MakeIssue(123, "Quarterly Report", "numbers", 5),
        MakeIssue(7, "Fix login", "fails after 12 tries", 9),
        MakeIssue(40, "report printing", QString(), 0),
        MakeIssue(512, QString(), "Report card", 5),
        MakeIssue(8, "Coffee", "none", 5),
    });
    // Issue 99 is absent from the all-issues list, yet the watched row expects it, so the watched
    // reply is taken as it is.
    std::shared_ptr<Issues> watched
        = MakeIssues({ MakeIssue(7, "Fix login", "", 9), MakeIssue(99, "Other", "", 0) });
    // The server's own answer for the user: older issues than the all-issues page holds, and one
    // assigned to a group of the user.
    std::shared_ptr<Issues> assigned = MakeIssues({
        MakeIssue(123, "Quarterly Report", "numbers", 5),
        MakeIssue(3, "Old one", "", 5),
        MakeIssue(2, "For the group", "", 77),
    });
};

} // namespace

class IssueListSourceTest : public QObject
{
    Q_OBJECT

private slots:
    // Restores the C locale that searchWithoutSubjectOrDescription replaces with Turkish, so later
    // tests lower-case under default rules.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void source_data();
    void source();
    void search_data();
    void search();
    void searchWithoutSubjectOrDescription();
};

void IssueListSourceTest::source_data()
{
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<bool>("showWatcher");
    QTest::addColumn<bool>("haveAll");
    QTest::addColumn<bool>("haveWatched");
    QTest::addColumn<bool>("haveAssigned");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("assigned to the user: the server's list as it is")
        << false << false << true << true << true << true << QList<int> { 123, 3, 2 };
    QTest::newRow("all issues") << true << false << true << false << false << true
                                << QList<int> { 123, 7, 40, 512, 8 };
    QTest::newRow("both switches: all issues")
        << true << true << true << true << true << true << QList<int> { 123, 7, 40, 512, 8 };
    QTest::newRow("watched issues") << false << true << true << true << false << true << QList<int> { 7, 99 };
    // With the watcher switch on and its reply missing, the assigned reply is not used instead and
    // no list is available.
    QTest::newRow("watched reply missing")
        << false << true << true << false << true << false << QList<int> {};
    QTest::newRow("all-issues reply missing")
        << true << false << false << true << true << false << QList<int> {};
    // The all and watched replies being present does not stand in for a missing assigned reply.
    QTest::newRow("assigned reply missing, the others there")
        << false << false << true << true << false << false << QList<int> {};
    // The assigned list does not depend on the all-issues reply.
    QTest::newRow("assigned without the all-issues reply")
        << false << false << false << true << true << true << QList<int> { 123, 3, 2 };
}

void IssueListSourceTest::source()
{
    QFETCH(bool, showAll);
    QFETCH(bool, showWatcher);
    QFETCH(bool, haveAll);
    QFETCH(bool, haveWatched);
    QFETCH(bool, haveAssigned);
    QFETCH(bool, available);
    QFETCH(QList<int>, ids);

    Fixture f;
    // Passing nullptr for a reply stands for a reply that never arrived.
    const auto chosen = IssueListSource::Choose(showAll, showWatcher, haveAll ? f.all : nullptr,
        haveWatched ? f.watched : nullptr, haveAssigned ? f.assigned : nullptr);
    QCOMPARE(chosen.has_value(), available);
    QCOMPARE(IdsOf(chosen), ids);
}

void IssueListSourceTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    // "12" finds 123 and 512 through their ids and 7 through "fails after 12 tries".
    QTest::newRow("digits match the id and texts") << "12" << QList<int> { 123, 7, 512 };
    QTest::newRow("lower case finds a capital") << "report" << QList<int> { 123, 40, 512 };
    QTest::newRow("upper case finds lower") << "REPORT" << QList<int> { 123, 40, 512 };
    QTest::newRow("at the end") << "printing" << QList<int> { 40 };
    // "51" appears only in the digits of 512, so the id is matched as text.
    QTest::newRow("id digits as typed") << "51" << QList<int> { 512 };
    QTest::newRow("nothing matches") << "zebra" << QList<int> {};
    QTest::newRow("whole subject") << "Coffee" << QList<int> { 8 };
}

void IssueListSourceTest::search()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    Fixture f;
    // Only the all-issues reply is given, so Choose returns that list in the fixture's order.
    const auto all = IssueListSource::Choose(true, false, f.all, nullptr, nullptr);
    QVERIFY(all);
    QCOMPARE(IdsOf(IssueListSource::Filter(*all, text)), ids);
}

void IssueListSourceTest::searchWithoutSubjectOrDescription()
{
    const auto bare = MakeIssue(31, QString(), QString(), 0);
    // With no subject and no description, only the id's digits can match.
    QVERIFY(!IssueListSource::Matches(*bare, QStringLiteral("a")));
    QVERIFY(IssueListSource::Matches(*bare, QStringLiteral("31")));

    // Lower-casing follows the current locale: in Turkish the capital I lowers to a dotless i.
    const auto title = MakeIssue(1, QStringLiteral("INDEX"), QString(), 0);
    QVERIFY(IssueListSource::Matches(*title, QStringLiteral("index")));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Under Turkish rules "INDEX" lowers to a dotless i, so plain "index" no longer matches, while
    // the dotless spelling does.
    QVERIFY(!IssueListSource::Matches(*title, QStringLiteral("index")));
    QVERIFY(IssueListSource::Matches(*title, QStringLiteral("\u0131ndex")));
}

QTEST_GUILESS_MAIN(IssueListSourceTest)
#include "IssueListSourceTest.moc"
