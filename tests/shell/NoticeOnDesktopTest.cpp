#include "RunningProgram.h"
#include "ScriptedRedmine.h"
#include "XvfbDisplay.h"
#include "support/ScriptedHttpServer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using Quorvel::Testing::RunningProgram;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedRedmine;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;
using Quorvel::Testing::XvfbDisplay;

// The real program on a desktop with a window manager and a bottom panel: a booking that the
// server refuses with more reasons than the screen is high opens its "Save" notice over the
// active main window, and the notice, frame included, takes the free height and no more.
class NoticeOnDesktopTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedBookingNoticeFitsTheFreeAreaWithItsFrame();

private:
    XvfbDisplay m_display;
};

void NoticeOnDesktopTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    QVERIFY2(m_display.Start(), qPrintable(m_display.Error()));
}

void NoticeOnDesktopTest::refusedBookingNoticeFitsTheFreeAreaWithItsFrame()
{
    // The start's booking of the kept entry finds the server away, so the entry is still kept
    // when "Start" is pressed; that booking is refused with a reason a line for each issue.
    QStringList reasons;
    for (int i = 1; i <= 80; ++i)
        reasons.append(QStringLiteral("\"Issue %1 is not valid for this entry\"").arg(i));
    const QByteArray refusal = QStringLiteral(R"({"errors":[%1]})").arg(reasons.join(u',')).toUtf8();
    const ScriptedRedmine redmine(3);
    std::atomic<int> posts = 0;
    ScriptedHttpServer server;
    server.SetHandler([&](const ScriptedRequest& request) {
        if (request.Method == "POST" && request.Path() == "/time_entries.json")
            return ++posts == 1 ? ScriptedReply::Empty(503) : ScriptedReply::Json(422, refusal);
        return redmine.Answer(request);
    });
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".Quorvel")));
    QFile settings(RunningProgram::SettingsFile(home.path()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral(R"({"RedmineUrl":"%1","ApiKey":"0123456789abcdef",)"
                                  R"("IssueListUpdateInterval":3600,"TimeEntryInterval":3600,)"
                                  R"("IssueTime":{"Issue":1000,"UserID":5,"Activity":9,"Seconds":200,)"
                                  R"("Submitted":false,"SpentOn":"%2"}})")
                       .arg(server.Url(), QDate::currentDate().toString(Qt::ISODate))
                       .toUtf8());
    settings.close();

    RunningProgram program(home.path(), runtime.path());
    m_display.Prepare(program.Environment());
    QVERIFY(program.Start());
    const QStringList windows = m_display.WaitForWindows(QStringLiteral("Quorvel"), 30000);
    QCOMPARE(windows.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(posts.load(), 1, 60000);
    QVERIFY(ScriptedRedmine::WaitUntilFilled(server, 0, 60000));

    // "Start" on the first panel (the window's layout is fixed: 397,229).
    QVERIFY(m_display.Xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), windows.first(),
        QStringLiteral("397"), QStringLiteral("229"), QStringLiteral("click"), QStringLiteral("1") }));
    QTRY_COMPARE_WITH_TIMEOUT(posts.load(), 2, 30000);
    const QStringList notices = m_display.WaitForWindows(QStringLiteral("Save"), 30000);
    QCOMPARE(notices.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_display.Framed(notices.first()), 10000);

    const QRect free = m_display.WorkArea();
    QVERIFY(!free.isEmpty());
    const auto report = [&] {
        const QRect frame = m_display.FrameGeometry(notices.first());
        return QStringLiteral("frame %1,%2 %3x%4 in the free area %5,%6 %7x%8")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(free.x())
            .arg(free.y())
            .arg(free.width())
            .arg(free.height())
            .toUtf8();
    };
    // The text is taller than the screen: the notice takes the whole free height, its frame
    // counted, and lies within the free area.
    QTRY_VERIFY2_WITH_TIMEOUT(free.contains(m_display.FrameGeometry(notices.first()))
            && m_display.FrameGeometry(notices.first()).height() == free.height(),
        report().constData(), 10000);
    QVERIFY(m_display.FrameGeometry(notices.first()).height()
        > m_display.ClientGeometry(notices.first()).height());
}

QTEST_GUILESS_MAIN(NoticeOnDesktopTest)
#include "NoticeOnDesktopTest.moc"
