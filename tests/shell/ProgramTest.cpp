#include "shell/Program.h"

#include "shell/App.h"
#include "shell/MessageDialog.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QLoggingCategory>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

using Quorvel::MessageDialog;
using Quorvel::Program;

namespace {

MessageDialog* ShownNotice()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<MessageDialog*>(widget); notice && notice->isVisible())
            return notice;
    return nullptr;
}

} // namespace

class ProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void alreadyRunningNoticeWaitsUntilDismissed_data();
    void alreadyRunningNoticeWaitsUntilDismissed();
    void longMessageWrapsInTheNarrowWindow();
    void okClosesTheNotice();
    void applicationLook();
};

void ProgramTest::alreadyRunningNoticeWaitsUntilDismissed_data()
{
    QTest::addColumn<bool>("pressOk");
    QTest::newRow("OK") << true;
    QTest::newRow("window closed") << false;
}

void ProgramTest::alreadyRunningNoticeWaitsUntilDismissed()
{
    QFETCH(bool, pressOk);
    // Dismissed only after a while: the notice must still be up then, with
    // ShowAlreadyRunning still waiting for it.
    constexpr int readingTime = 300;
    bool seen = false;
    QString title, text;
    bool modal = true;
    QWidget* owner = nullptr;
    QTimer::singleShot(readingTime, this, [&] {
        MessageDialog* notice = ShownNotice();
        if (!notice)
            return;
        seen = true;
        title = notice->windowTitle();
        text = notice->TextBlock()->text();
        modal = notice->isModal();
        owner = notice->parentWidget();
        if (pressOk)
            QTest::mouseClick(notice->OkButton(), Qt::LeftButton);
        else
            notice->close();
    });
    QElapsedTimer clock;
    clock.start();
    // A safety net so that a notice that never appears fails instead of hanging.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::quit(); });

    const int result = Program::ShowAlreadyRunning(*static_cast<Quorvel::App*>(qApp));

    QCOMPARE(result, 0);
    QVERIFY2(seen, "the notice was not on screen while ShowAlreadyRunning waited");
    QVERIFY(clock.elapsed() >= readingTime);
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(title, QStringLiteral("Application Already Running"));
    QCOMPARE(text, QStringLiteral("The application is already running."));
    QVERIFY(!modal);
    QCOMPARE(owner, nullptr);
    QCOMPARE(ShownNotice(), nullptr);
}

void ProgramTest::longMessageWrapsInTheNarrowWindow()
{
    const QString message
        = QStringLiteral("A rather long message that is wider than three hundred pixels by far, "
                         "and then some more words");
    MessageDialog notice(QStringLiteral("Save"), message);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    // As wide as designed; the text wraps, and the window is as tall as it needs at the least.
    QCOMPARE(notice.width(), 300);
    QVERIFY(notice.height() >= 150);
    QCOMPARE(notice.windowTitle(), QStringLiteral("Save"));
    QLabel* text = notice.TextBlock();
    QCOMPARE(text->text(), message);
    QVERIFY(text->wordWrap());
    QVERIFY(text->fontMetrics().horizontalAdvance(message) > notice.width());
    QVERIFY(text->geometry().right() < notice.width());
    // Every line: the label is as tall as its wrapped text at its width, 10 below it included.
    QVERIFY(text->height() >= text->heightForWidth(text->width()));
    QVERIFY(text->height() >= 2 * text->fontMetrics().height() + 10);
    // "OK" sits at the right, below the text.
    QPushButton* ok = notice.OkButton();
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->geometry().left() > notice.width() / 2);
    QVERIFY(ok->geometry().top() >= text->mapTo(&notice, QPoint(0, text->height())).y());
}

void ProgramTest::okClosesTheNotice()
{
    MessageDialog notice(QStringLiteral("Title"), QStringLiteral("Text"));
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    QTest::mouseClick(notice.OkButton(), Qt::LeftButton);
    QVERIFY(!notice.isVisible());
}

void ProgramTest::applicationLook()
{
    // Fusion, beneath the ring that shows the keyboard's focus.
    const auto* look = qobject_cast<const QProxyStyle*>(qApp->style());
    QVERIFY(look && look->baseStyle());
    QCOMPARE(look->baseStyle()->name(), QStringLiteral("fusion"));
    // fonts-inter is part of the installed packages; the application uses it.
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Inter")), "fonts-inter is not installed");
    QCOMPARE(QApplication::font().families().value(0), QStringLiteral("Inter"));
    // Toolkit messages from warning up only.
    QVERIFY(!QLoggingCategory::defaultCategory()->isDebugEnabled());
    QVERIFY(!QLoggingCategory::defaultCategory()->isInfoEnabled());
    QVERIFY(QLoggingCategory::defaultCategory()->isWarningEnabled());
    QVERIFY(!QApplication::quitOnLastWindowClosed());
}

int main(int argc, char** argv)
{
    std::unique_ptr<Quorvel::App> app = Program::BuildApp(argc, argv);
    ProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProgramTest.moc"
