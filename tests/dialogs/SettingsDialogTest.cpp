/*
 * Tests SettingsDialog against a TestRedmineView owner, which init recreates for each test with an
 * empty address and cleanup drops, so no settings carry over. Each test builds and shows a dialog,
 * finds its controls by object name through Control, and drives them with simulated clicks and
 * keys or with setText. It then checks what is shown, the validation marks and messages, and what
 * leaves the dialog: result() gives the QDialog code and Result() the optional record. Several
 * tests also check that the owner's settings still hold the empty address, since the dialog hands
 * back a record and leaves storing it to the caller.
 */
#include "dialogs/SettingsDialog.h"

#include "DialogControls.h"
#include "TestRedmineView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Quorvel;
using DialogTest::Control;

class SettingsDialogTest : public QObject
{
    Q_OBJECT

    // A check box stretches across the window but reacts only to its mark and
    // its text, so the click goes to the mark.
    static void Click(QCheckBox* box)
    {
        // The click lands 8 pixels in from the left edge at half the height; a box 20 pixels high
        // is clicked at (8, 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Rebuilt in init and reset in cleanup, so every test starts from the settings that init
    // stores.
    std::unique_ptr<TestRedmineView> m_owner;

    // Writes all six fields at once through the owner, so a test that changes one value still
    // starts from a known whole; both intervals default to 60 and the API key is always the same
    // fixed text.
    void Store(const QString& url, bool showAll, bool showWatcher, int update = 60, int timeEntry = 60)
    {
        m_owner->ChangeSettings([&](Quorvel::Settings& settings) {
            settings.RedmineUrl = url;
            settings.ApiKey = QStringLiteral("secret-key");
            settings.ShowAllIssues = showAll;
            settings.ShowWatcher = showWatcher;
            settings.IssueListUpdateInterval = update;
            settings.TimeEntryInterval = timeEntry;
        });
    }

private slots:
    void init()
    {
        m_owner = std::make_unique<TestRedmineView>();
        // The empty address makes the dialog open already marked invalid, which
        // marksTheAddressAsItIsTyped relies on, and later tests compare the owner's address with
        // "" to prove nothing was stored.
        Store(QString(""), false, false);
    }
    void cleanup() { m_owner.reset(); }

    void showsItsControlsWithTheirTexts()
    {
        SettingsDialog dialog(*m_owner);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.size(), QSize(400, 460));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(Control<QLabel>(dialog, "lblUrl")->text(), QStringLiteral("Redmine URL:"));
        QCOMPARE(Control<QLabel>(dialog, "lblApiKey")->text(), QStringLiteral("API Key:"));
        QCOMPARE(Control<QLabel>(dialog, "lblUpdateInterval")->text(), QStringLiteral("Update Interval:"));
        QCOMPARE(
            Control<QLabel>(dialog, "lblTimeEntryInterval")->text(), QStringLiteral("Time Entry Interval:"));
        QCOMPARE(Control<QCheckBox>(dialog, "ShowAllIssuesBox")->text(), QStringLiteral("Show all Issues"));
        QCOMPARE(Control<QCheckBox>(dialog, "ShowWatcher")->text(), QStringLiteral("Show Watcher"));
        QCOMPARE(Control<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(Control<QPushButton>(dialog, "btnOk")->text(), QStringLiteral("  OK  "));
        QVERIFY(Control<QPushButton>(dialog, "btnOk")->isDefault());
        // The key is never shown in the clear.
        QCOMPARE(Control<QLineEdit>(dialog, "ApiBox")->echoMode(), QLineEdit::Password);
        // The key shown is the one Store wrote, so the box is filled from the owner's settings.
        QCOMPARE(Control<QLineEdit>(dialog, "ApiBox")->text(), QStringLiteral("secret-key"));
    }

    void buttonsFollowTheLastBox()
    {
        // 20 below the last box on top of the 10 between any two rows, whatever room is left.
        SettingsDialog dialog(*m_owner);
        dialog.show();
        // Waiting until the window is exposed lets the layout give the widgets their final
        // geometry before any positions are measured.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QWidget* last = Control<QLineEdit>(dialog, "TimeEntryInterval");
        for (const char* name : { "btnOk", "btnCancel" }) {
            const QWidget* button = Control<QPushButton>(dialog, name);
            // Both positions are mapped into dialog coordinates, and the gap runs from the bottom
            // edge of the last box to the top edge of each button.
            const int gap = button->mapTo(&dialog, QPoint(0, 0)).y()
                - (last->mapTo(&dialog, QPoint(0, 0)).y() + last->height());
            QCOMPARE(gap, 10 + 20);
        }
    }

    void loadsTheOwnersSettings()
    {
        // Stored settings with both switches on show both, since loading is
        // no click.
        Store(QStringLiteral("https://redmine.example.org/"), true, true, 300, -5);
        SettingsDialog dialog(*m_owner);
        dialog.show();
        QCOMPARE(
            Control<QLineEdit>(dialog, "UrlBox")->text(), QStringLiteral("https://redmine.example.org/"));
        QVERIFY(Control<QCheckBox>(dialog, "ShowAllIssuesBox")->isChecked());
        QVERIFY(Control<QCheckBox>(dialog, "ShowWatcher")->isChecked());
        QCOMPARE(Control<QLineEdit>(dialog, "UpdateInterval")->text(), QStringLiteral("300"));
        QCOMPARE(Control<QLineEdit>(dialog, "TimeEntryInterval")->text(), QStringLiteral("-5"));
        QVERIFY(!Control<QLabel>(dialog, "txtErrorMessage")->isVisible());
        QCOMPARE(Control<QLineEdit>(dialog, "UrlBox")->styleSheet(), SettingsDialog::ValidBorderStyle());
    }

    void marksTheAddressAsItIsTyped()
    {
        SettingsDialog dialog(*m_owner);
        dialog.show();
        auto* url = Control<QLineEdit>(dialog, "UrlBox");
        auto* message = Control<QLabel>(dialog, "txtErrorMessage");

        // An empty stored address is marked before anything is typed.
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("URL cannot be empty"));
        QCOMPARE(url->styleSheet(), SettingsDialog::InvalidBorderStyle());

        url->setFocus();
        // keyClicks sends one key at a time, so the address is checked after every character; only
        // the message left at the end of the string is asserted.
        QTest::keyClicks(url, QStringLiteral("ftp://host.example"));
        QCOMPARE(message->text(), QStringLiteral("URL must start with http:// or https://"));
        QVERIFY(message->isVisible());

        url->clear();
        // The scheme now passes, but the host is still rejected.
        QTest::keyClicks(url, QStringLiteral("http://intranet"));
        QCOMPARE(message->text(), QStringLiteral("Invalid domain name"));
        QCOMPARE(url->styleSheet(), SettingsDialog::InvalidBorderStyle());

        // The appended characters extend the same text, and the result passes every check, so the
        // message is hidden and the border turns valid.
        QTest::keyClicks(url, QStringLiteral(".example.org"));
        QVERIFY(!message->isVisible());
        QCOMPARE(url->styleSheet(), SettingsDialog::ValidBorderStyle());

        url->selectAll();
        // Deleting a selection by key goes through editing, so the check runs again and the empty
        // message comes back.
        QTest::keyClick(url, Qt::Key_Delete);
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("URL cannot be empty"));
        QCOMPARE(url->styleSheet(), SettingsDialog::InvalidBorderStyle());
    }

    void nothingMovesWhileTheAddressIsTyped_data()
    {
        QTest::addColumn<QString>("stored");
        // One row starts with the message hidden and one with it shown, so both starting states
        // are measured.
        QTest::newRow("a good address stored") << QStringLiteral("https://redmine.example.org");
        QTest::newRow("none stored") << QString("");
    }

    void nothingMovesWhileTheAddressIsTyped()
    {
        // The line under the address comes and goes as it is typed; every control keeps its
        // place meanwhile, so a click aimed at one lands on it.
        QFETCH(QString, stored);
        Store(stored, false, false);
        SettingsDialog dialog(*m_owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* url = Control<QLineEdit>(dialog, "UrlBox");
        auto* message = Control<QLabel>(dialog, "txtErrorMessage");
        // The list holds every child widget, including the address box and the message line
        // itself.
        const QList<QWidget*> others = dialog.findChildren<QWidget*>();
        const auto places = [&] {
            // Posted events are flushed first so that pending layout work after a show or hide has
            // moved the widgets before their geometry is read.
            QCoreApplication::sendPostedEvents();
            QList<QRect> rects;
            for (QWidget* widget : others)
                rects.append(widget == message ? QRect() : widget->geometry());
            return rects;
        };
        const QList<QRect> before = places();

        url->setFocus();
        for (const QString& typed : { QStringLiteral("ftp://host.example"), QStringLiteral("http://intranet"),
                 QStringLiteral("https://redmine.example.com"), QString() }) {
            url->selectAll();
            QTest::keyClick(url, Qt::Key_Delete);
            QTest::keyClicks(url, typed);
            // Of the four texts, only the full https address hides the message.
            QCOMPARE(message->isVisible(), typed != QStringLiteral("https://redmine.example.com"));
            QCOMPARE(places(), before);
            // The line shown has the room for its text.
            if (message->isVisible())
                QVERIFY(message->height() >= message->sizeHint().height());
        }
    }

    void switchesExcludeEachOtherOnClicks()
    {
        SettingsDialog dialog(*m_owner);
        dialog.show();
        auto* showAll = Control<QCheckBox>(dialog, "ShowAllIssuesBox");
        auto* showWatcher = Control<QCheckBox>(dialog, "ShowWatcher");

        // Checking one switch clears the other, so this first click leaves ShowWatcher on and
        // ShowAllIssues off.
        Click(showWatcher);
        QVERIFY(showWatcher->isChecked());
        QVERIFY(!showAll->isChecked());

        Click(showAll);
        QVERIFY(showAll->isChecked());
        QVERIFY(!showWatcher->isChecked());

        // Unchecking leaves the other as it is: both may be off.
        Click(showAll);
        QVERIFY(!showAll->isChecked());
        QVERIFY(!showWatcher->isChecked());
    }

    void okReturnsTheSixFieldsWithTheAddressTrimmed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("returnedUrl");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("timeEntry");
        QTest::addColumn<int>("updateValue");
        QTest::addColumn<int>("timeEntryValue");
        // Columns, in order: the address typed, the address expected back, the two interval texts,
        // and the two numbers they must parse to.
        QTest::newRow("plain") << "https://r.example.org"
                               << "https://r.example.org"
                               << "60"
                               << "60" << 60 << 60;
        // The check reads the address trimmed; a blank kept would go out with every request.
        QTest::newRow("blanks around the address and numbers") << "  https://r.example.org/  "
                                                               << "https://r.example.org/"
                                                               << " 120 "
                                                               << "\t30 " << 120 << 30;
        // Leading and trailing whitespace of any kind, here a tab and a line break, is trimmed
        // from the address.
        QTest::newRow("pasted with a tab and a line break") << "\thttp://localhost:3000\n"
                                                            << "http://localhost:3000"
                                                            << "60"
                                                            << "60" << 60 << 60;
        QTest::newRow("zero and negative are taken") << "http://localhost:3000"
                                                     << "http://localhost:3000"
                                                     << "-5"
                                                     << "0" << -5 << 0;
        // A plus sign is taken ("+7" gives 7), and 2147483647, the largest signed 32-bit value, is
        // accepted; badIntervalKeepsTheDialogOpen shows that one more is refused.
        QTest::newRow("an invalid address does not block") << "not a url"
                                                           << "not a url"
                                                           << "+7"
                                                           << "2147483647" << 7 << 2147483647;
        // Trimming applies even when the address has no scheme, and OK is not refused for it.
        QTest::newRow("nor one without a scheme") << " 127.0.0.1:3000 "
                                                  << "127.0.0.1:3000"
                                                  << "60"
                                                  << "60" << 60 << 60;
    }

    void okReturnsTheSixFieldsWithTheAddressTrimmed()
    {
        QFETCH(QString, url);
        QFETCH(QString, returnedUrl);
        QFETCH(QString, update);
        QFETCH(QString, timeEntry);
        QFETCH(int, updateValue);
        QFETCH(int, timeEntryValue);

        SettingsDialog dialog(*m_owner);
        dialog.show();
        Control<QLineEdit>(dialog, "UrlBox")->setText(url);
        // The key keeps its surrounding blanks in the result; only the address is trimmed.
        Control<QLineEdit>(dialog, "ApiBox")->setText(QStringLiteral(" key with blanks "));
        Control<QLineEdit>(dialog, "UpdateInterval")->setText(update);
        Control<QLineEdit>(dialog, "TimeEntryInterval")->setText(timeEntry);
        // ShowWatcher is clicked, not set, so the result should have it on and ShowAllIssues off.
        Click(Control<QCheckBox>(dialog, "ShowWatcher"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

        // result() is the QDialog code; Result() is the optional settings record, set only when
        // the dialog is accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.Result().has_value());
        const Quorvel::Settings& result = *dialog.Result();
        QCOMPARE(result.RedmineUrl, returnedUrl);
        QCOMPARE(result.ApiKey, QStringLiteral(" key with blanks "));
        QCOMPARE(result.ShowAllIssues, false);
        QCOMPARE(result.ShowWatcher, true);
        QCOMPARE(result.IssueListUpdateInterval, updateValue);
        QCOMPARE(result.TimeEntryInterval, timeEntryValue);
        // The dialog hands back a record; the owner's settings are the
        // caller's business.
        QCOMPARE(m_owner->SettingsSnapshot().RedmineUrl, QString(""));
    }

    void emptyBoxesGiveEmptyStrings()
    {
        SettingsDialog dialog(*m_owner);
        dialog.show();
        // The address is already empty from init, so only the key needs clearing.
        Control<QLineEdit>(dialog, "ApiBox")->clear();
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        QVERIFY(dialog.Result().has_value());
        // Null and empty are told apart here: the dialog must return empty but non-null strings.
        QVERIFY(!dialog.Result()->RedmineUrl.isNull());
        QCOMPARE(dialog.Result()->RedmineUrl, QString(""));
        QVERIFY(!dialog.Result()->ApiKey.isNull());
        QCOMPARE(dialog.Result()->ApiKey, QString(""));
    }

    void badIntervalKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << QByteArray("UpdateInterval") << "abc";
        QTest::newRow("empty") << QByteArray("TimeEntryInterval") << "";
        QTest::newRow("fraction") << QByteArray("UpdateInterval") << "1.5";
        QTest::newRow("beyond 32 bits") << QByteArray("TimeEntryInterval") << "2147483648";
        QTest::newRow("two signs") << QByteArray("UpdateInterval") << "--5";
        QTest::newRow("blank inside") << QByteArray("UpdateInterval") << "1 0";
    }

    void badIntervalKeepsTheDialogOpen()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, text);
        SettingsDialog dialog(*m_owner);
        dialog.show();
        // Rows name the box by object name as a byte array; constData hands it on as the C string
        // Control takes.
        auto* interval = Control<QLineEdit>(dialog, box.constData());
        interval->setText(text);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.Result().has_value());
        // OK marks the bad interval box and refuses to close, so no record is produced.
        QCOMPARE(interval->styleSheet(), SettingsDialog::InvalidBorderStyle());

        // Mended, the same press closes the dialog.
        interval->setText(QStringLiteral("45"));
        // setText alone re-checks the box, and a good interval leaves an empty style sheet rather
        // than the valid border style the address box gets.
        QCOMPARE(interval->styleSheet(), QString());
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.Result().has_value());
    }

    void cancelEscapeAndCloseGiveNoResult_data()
    {
        QTest::addColumn<int>("way");
        // The number picks the way of leaving: 0 is the Cancel button, 1 the Escape key, and 2
        // closing the window.
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close button") << 2;
    }

    void cancelEscapeAndCloseGiveNoResult()
    {
        QFETCH(int, way);
        SettingsDialog dialog(*m_owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Control<QLineEdit>(dialog, "UrlBox")->setText(QStringLiteral("https://changed.example.org"));
        switch (way) {
        case 0:
            QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
            break;
        case 1:
            // Escape is sent to the focused address box, not to the dialog; the test expects it to
            // reject the dialog all the same.
            QTest::keyClick(Control<QLineEdit>(dialog, "UrlBox"), Qt::Key_Escape);
            break;
        default:
            dialog.close();
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.Result().has_value());
        // The changed address typed before leaving never reaches the owner.
        QCOMPARE(m_owner->SettingsSnapshot().RedmineUrl, QString(""));
    }

    void enterConfirms()
    {
        SettingsDialog dialog(*m_owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Control<QLineEdit>(dialog, "UpdateInterval")->setText(QStringLiteral("90"));
        // Return in a line edit triggers OK, the dialog's default button, so the typed 90 is
        // taken.
        QTest::keyClick(Control<QLineEdit>(dialog, "UpdateInterval"), Qt::Key_Return);
        QVERIFY(dialog.Result().has_value());
        QCOMPARE(dialog.Result()->IssueListUpdateInterval, 90);
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test between init and cleanup;
// the moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
