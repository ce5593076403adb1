// With no settings file the settings dialog pops up on its own, once, after the
// window is shown; cancelling it keeps the default settings.
// (Confirming it against a real server: DialogsRedmineTest.)

#include "dialogs/SettingsDialog.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using Quorvel::MainWindow;
using Quorvel::SettingsDialog;

// m_home is one temporary directory for the whole run. init deletes the settings file in it before
// every test, so each MainWindow starts with no settings file.
class FirstStartTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Counts only visible settings dialogs. A dialog that was closed but still exists as a child
    // of the window is not counted as open.
    QList<SettingsDialog*> OpenDialogs(MainWindow& window)
    {
        QList<SettingsDialog*> open;
        for (SettingsDialog* dialog : window.findChildren<SettingsDialog*>())
            if (dialog->isVisible())
                open << dialog;
        return open;
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        // HOME points at the temporary directory, so the settings file the tests check is the one
        // under m_home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // QFile::remove returns false when the file is absent, which is fine here. The confirming
        // test writes a file, and this removal keeps it from reaching the next test.
        QFile::remove(m_home.filePath(QStringLiteral(".Quorvel/.Quorvel.json")));
    }

    void dialogWaitsForTheWindowAndCancelKeepsTheDefaults()
    {
        MainWindow window(nullptr);
        // FirstStart is already true before show(), but the dialog must not open yet.
        QVERIFY(window.FirstStart());
        // The 300 ms wait gives any queued or timed opening a chance to run, so the empty check
        // proves the dialog waits for show().
        QTest::qWait(300);
        QVERIFY(OpenDialogs(window).isEmpty());

        window.show();
        // The dialog opens asynchronously after show(). The count is polled for up to 5000 ms, and
        // a result of exactly 1 also rules out a second dialog.
        QTRY_COMPARE_WITH_TIMEOUT(OpenDialogs(window).size(), 1, 5000);
        SettingsDialog* dialog = OpenDialogs(window).first();
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->findChild<QLineEdit*>("UrlBox")->text(), QString(""));
        QCOMPARE(dialog->findChild<QLineEdit*>("ApiBox")->text(), QString(""));
        // The defaults are an empty URL, an empty key and a time entry interval of 60.
        QCOMPARE(dialog->findChild<QLineEdit*>("TimeEntryInterval")->text(), QStringLiteral("60"));
        // A URL typed before Cancel must not reach the settings, and the snapshot check below
        // proves that.
        dialog->findChild<QLineEdit*>("UrlBox")->setText(QStringLiteral("https://ignored.example.org"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);

        QVERIFY(OpenDialogs(window).isEmpty());
        QCOMPARE(window.SettingsSnapshot().RedmineUrl, QString(""));
        QVERIFY(!window.Connected());
        // Cancelling writes nothing now; the periodic save comes later.
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral(".Quorvel/.Quorvel.json"))));

        // Shown again, the window asks no more in this run.
        window.hide();
        // Hiding and showing the window again must not reopen the dialog. The 300 ms wait leaves
        // room for a delayed opening to show up.
        window.show();
        QTest::qWait(300);
        QVERIFY(OpenDialogs(window).isEmpty());
    }

    void confirmingAppliesAndSavesTheSettings()
    {
        // Showing the window alone is enough to open the dialog on a first start.
        MainWindow window(nullptr);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(OpenDialogs(window).size(), 1, 5000);
        SettingsDialog* dialog = OpenDialogs(window).first();
        // Nothing listens here: the connection test fails and ends nothing.
        dialog->findChild<QLineEdit*>("UrlBox")->setText(QStringLiteral("http://127.0.0.1:9"));
        dialog->findChild<QLineEdit*>("ApiBox")->setText(QStringLiteral("abc"));
        dialog->findChild<QLineEdit*>("UpdateInterval")->setText(QStringLiteral("120"));
        // After Ok the snapshot and the file are checked with no waiting, so applying and saving
        // finish within the click.
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);

        QCOMPARE(window.SettingsSnapshot().RedmineUrl, QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(window.SettingsSnapshot().IssueListUpdateInterval, 120);
        // IssueTime was never touched in the dialog but is still set, and the file check below
        // expects it as an object.
        QVERIFY(window.SettingsSnapshot().IssueTime);
        // The connection test fails, so the window stays unconnected even though the settings were
        // applied and saved.
        QVERIFY(!window.Connected());
        QFile file(m_home.filePath(QStringLiteral(".Quorvel/.Quorvel.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // These fragments contain no spaces, so the checks expect compact JSON output.
        QVERIFY(saved.contains("\"RedmineUrl\":\"http://127.0.0.1:9\""));
        QVERIFY(saved.contains("\"IssueListUpdateInterval\":120"));
        QVERIFY(saved.contains("\"IssueTime\":{"));
    }
};

QTEST_MAIN(FirstStartTest)
#include "FirstStartTest.moc"
