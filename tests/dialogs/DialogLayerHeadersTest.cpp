// Built with what quorvel_dialogs gives the code that links it, as the dialogs' own
// sources are: the headers of the client and the records are in reach, the shell's
// are not, so a dialog cannot come to depend on the main window.
#include <QTest>

namespace {
#if __has_include("dialogs/IssueDialog.h")
constexpr bool IssueDialogFound = true;
#else
constexpr bool IssueDialogFound = false;
#endif
#if __has_include("redmine/RedmineView.h")
constexpr bool RedmineViewFound = true;
#else
constexpr bool RedmineViewFound = false;
#endif
#if __has_include("records/ProjectsReply.h")
constexpr bool ProjectsReplyFound = true;
#else
constexpr bool ProjectsReplyFound = false;
#endif
#if __has_include("shell/MainWindow.h")
constexpr bool MainWindowFound = true;
#else
constexpr bool MainWindowFound = false;
#endif
#if __has_include("shell/Program.h")
constexpr bool ProgramFound = true;
#else
constexpr bool ProgramFound = false;
#endif
} // namespace

class DialogLayerHeadersTest : public QObject
{
    Q_OBJECT

private slots:
    void reachesOnlyTheLayersBelow_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("expected");
        QTest::newRow("dialogs/IssueDialog.h") << IssueDialogFound << true;
        QTest::newRow("redmine/RedmineView.h") << RedmineViewFound << true;
        QTest::newRow("records/ProjectsReply.h") << ProjectsReplyFound << true;
        QTest::newRow("shell/MainWindow.h") << MainWindowFound << false;
        QTest::newRow("shell/Program.h") << ProgramFound << false;
    }

    void reachesOnlyTheLayersBelow()
    {
        QFETCH(bool, found);
        QFETCH(bool, expected);
        QCOMPARE(found, expected);
    }
};

QTEST_MAIN(DialogLayerHeadersTest)
#include "DialogLayerHeadersTest.moc"
