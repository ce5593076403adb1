/*
 * Tests of the About dialog. It shows a fixed title, size, version label and buttons. Only a click
 * on OK closes it. Its labels follow the view model's property changes. Its home-page button
 * starts the system's opener with the address as one argument. PathOverride narrows PATH to one
 * folder, so a test decides whether an opener exists; FakeOpener writes a script there that logs
 * its arguments, and console output is captured to check what is reported.
 */
#include "dialogs/AboutDialog.h"

#include "DialogConsole.h"
#include "TestRedmineView.h"
#include "dialogs/AboutDialogViewModel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Quorvel;
using Quorvel::AboutDialogViewModel;

// Runs code with PATH pointing at one folder only, so the test decides which
// programs exist.
class PathOverride
{
public:
    explicit PathOverride(const QString& folder)
        : m_saved(qgetenv("PATH"))
    {
        // While the object lives, only this folder is searched for programs; the destructor puts
        // the saved value back, even when a check fails and the test returns early.
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~PathOverride() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

class AboutDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestRedmineView> m_owner;

    static QPushButton* Button(QWidget& dialog, const char* name)
    {
        // qFatal ends the whole test run, so a renamed button is reported at once and not as a
        // null dereference.
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        if (!button)
            qFatal("no button %s", name);
        return button;
    }

    // A stand-in browser opener that records its arguments, one a line.
    static QString FakeOpener(const QTemporaryDir& folder, const QString& program)
    {
        const QString log = folder.filePath(QStringLiteral("arguments.txt"));
        QFile script(folder.filePath(program));
        script.open(QIODevice::WriteOnly);
        // The script writes the arguments, one per line, to a temporary file and then moves it
        // into place, so the log appears only when complete and a test waiting for it never reads
        // half of it.
        script.write(QStringLiteral(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n/bin/mv '%1.tmp' '%1'\n")
                         .arg(log)
                         .toUtf8());
        script.close();
        // Owner-only execute permission is enough for the dialog's process to start the script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return log;
    }

private slots:
    // Each test gets a fresh owner view, and cleanup drops it, so no state carries from one test
    // to the next.
    void init() { m_owner = std::make_unique<TestRedmineView>(); }
    void cleanup() { m_owner.reset(); }

    void showsVersionAndButtons()
    {
        AboutDialog dialog(*m_owner);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Quorvel"));
        QCOMPARE(dialog.size(), QSize(375, 530));
        // A minimum equal to the maximum means the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.findChild<QLabel*>("lblAppVersion")->text(), QStringLiteral("Quorvel V1.02"));
        QCOMPARE(Button(dialog, "btnHomePage")->text(), QStringLiteral("Quorvel Home Page"));
        QVERIFY(Button(dialog, "btnHomePage")->isEnabled());
        QCOMPARE(Button(dialog, "btnOk")->text(), QStringLiteral("  OK  "));
        // OK is not the default button, which is why Return does not close the dialog in the next
        // test.
        QVERIFY(!Button(dialog, "btnOk")->isDefault());
    }

    void enterAndEscapeDoNotCloseOkDoes()
    {
        AboutDialog dialog(*m_owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Button(dialog, "btnOk")->setFocus();
        QTest::keyClick(Button(dialog, "btnOk"), Qt::Key_Return);
        QTest::keyClick(Button(dialog, "btnOk"), Qt::Key_Escape);
        // Escape goes to the dialog itself as well as to the button, and neither closes it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(Button(dialog, "btnOk"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void versionLineFollowsTheViewModel()
    {
        AboutDialog dialog(*m_owner);
        AboutDialogViewModel& model = dialog.DataContext();
        QSignalSpy changes(&model, &AboutDialogViewModel::PropertyChanged);

        model.SetAppVersion(QStringLiteral("Quorvel V1.02"));
        // Setting the value it already holds emits no change.
        QCOMPARE(changes.count(), 0);

        model.SetAppVersion(QStringLiteral("Quorvel V2.00"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("AppVersion"));
        QCOMPARE(dialog.findChild<QLabel*>("lblAppVersion")->text(), QStringLiteral("Quorvel V2.00"));

        model.SetHomePageText(QStringLiteral("Home"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("HomePageText"));
        QCOMPARE(Button(dialog, "btnHomePage")->text(), QStringLiteral("Home"));

        QString field = QStringLiteral("x");
        // SetProperty returns false and leaves the field alone when the value is equal; it returns
        // true and writes the field when the value differs.
        QVERIFY(!model.SetProperty(field, QStringLiteral("x"), QStringLiteral("Field")));
        QVERIFY(model.SetProperty(field, QStringLiteral("y"), QStringLiteral("Field")));
        QCOMPARE(field, QStringLiteral("y"));
    }

#if defined(Q_OS_LINUX)
    void homePageButtonStartsTheOpenerWithTheAddressAlone()
    {
        QTemporaryDir bin;
        const QString log = FakeOpener(bin, QStringLiteral("xdg-open"));
        const PathOverride path(bin.path());
        AboutDialog dialog(*m_owner);
        dialog.show();

        const QString output = DialogTest::CaptureStdout(
            [&] { QTest::mouseClick(Button(dialog, "btnHomePage"), Qt::LeftButton); });
        // A successful start prints nothing to the console.
        QVERIFY(output.isEmpty());
        // The opener runs as its own process, so the test waits up to ten seconds for its log to
        // appear.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QFile arguments(log);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // Exactly one line, the home page, proves the opener got the address as its only argument.
        QCOMPARE(QString::fromUtf8(arguments.readAll()), QStringLiteral(QUORVEL_HOMEPAGE "\n"));
    }

    void addressIsNeverReadByAShell()
    {
        QTemporaryDir bin;
        const QString log = FakeOpener(bin, QStringLiteral("xdg-open"));
        const PathOverride path(bin.path());
        const QString marker = bin.filePath(QStringLiteral("touched"));
        // The address holds a command separator and a command substitution; if any shell parsed
        // it, the marker file would be created.
        const QString address
            = QStringLiteral("https://x.example.org/?a=1;touch %1&b=$(touch %1)").arg(marker);
        AboutDialogViewModel::OpenUrl(address);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QFile arguments(log);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arguments.readAll()), address + QStringLiteral("\n"));
        // The marker's absence shows no shell read the address; the log shows it arrived whole as
        // one argument.
        QVERIFY(!QFile::exists(marker));
    }
#endif

    void openerThatCannotStartIsReportedOnTheConsole()
    {
        QTemporaryDir empty;
        // With an empty folder on PATH, no opener can be found, so the start fails.
        const PathOverride path(empty.path());
        AboutDialog dialog(*m_owner);
        dialog.show();
        const QString output = DialogTest::CaptureStdout(
            [&] { QTest::mouseClick(Button(dialog, "btnHomePage"), Qt::LeftButton); });
        QVERIFY2(output.startsWith(QStringLiteral("[ERROR] Failed to open URL '" QUORVEL_HOMEPAGE "': ")),
            qPrintable(output));
        QVERIFY(output.endsWith(QLatin1Char('\n')));
        // The error is reported as exactly one line, the failure reason included.
        QCOMPARE(output.count(QLatin1Char('\n')), 1);
        // The window stays usable.
        QVERIFY(dialog.isVisible());
        QVERIFY(Button(dialog, "btnHomePage")->isEnabled());
        QTest::mouseClick(Button(dialog, "btnOk"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(AboutDialogTest)
#include "AboutDialogTest.moc"
