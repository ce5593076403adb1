#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Starts the real program several times on a private X display (Xvfb) with a
// private home and runtime folders, finds its windows and answers its notice
// with xdotool, the way a user would.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondStartIsRefusedAndAKilledFirstFreesTheLock();
    void lockThatCannotBeCreatedEndsWithItsReason();

private:
    // `runtime`: the XDG_RUNTIME_DIR it gets; none at all when empty.
    std::unique_ptr<QProcess> startProgram(const QStringList& arguments, const QString& runtime);
    // Ids of the windows with exactly this title, waiting up to timeout for one.
    QStringList waitForWindows(const QString& title, int timeout);
    QStringList windows(const QString& title);
    bool xdotool(const QStringList& arguments, QByteArray* output = nullptr);

    QTemporaryDir m_runtime;
    QTemporaryDir m_otherRuntime;
    QTemporaryDir m_home;
    QProcess m_xvfb;
    QString m_display;
    QString m_xdotool;
};

void SingleInstanceTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QVERIFY2(!xvfb.isEmpty() && !m_xdotool.isEmpty(),
        "Xvfb and xdotool are needed; scripts/install-deps.sh --test installs them");
    QVERIFY(m_runtime.isValid() && m_otherRuntime.isValid() && m_home.isValid());

    // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
    // -noreset: the server stays as it is when its last client leaves.
    m_xvfb.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1024x900x24") });
    QVERIFY2(m_xvfb.waitForStarted(), qPrintable(m_xvfb.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine() || m_xvfb.state() != QProcess::Running, 20000);
    const QByteArray number = m_xvfb.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), m_xvfb.readAllStandardError().constData());
    m_display = u':' + QString::fromLatin1(number);
    // Ready when a client gets an answer from it.
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({ QStringLiteral("getdisplaygeometry") }), 20000);
}

void SingleInstanceTest::cleanupTestCase()
{
    m_xvfb.terminate();
    m_xvfb.waitForFinished(5000);
}

std::unique_ptr<QProcess> SingleInstanceTest::startProgram(
    const QStringList& arguments, const QString& runtime)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    if (runtime.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), m_home.path());
    // Under AddressSanitizer: libxkbcommon-x11 hands strndup exact-length names
    // that are not NUL-terminated, which is legal but trips the strict string
    // check while Qt connects to the X server. Only that check is relaxed.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    // Under ThreadSanitizer: the program runs on X11 here, and the X client
    // libraries (libX11, libxcb, Xrender) and Qt's X11 plugin lock and hand over
    // memory in ways it cannot follow. Their reports are switched off in the
    // started program only; the in-process tests check the same code offscreen.
    if (environment.contains(QStringLiteral("TSAN_OPTIONS")))
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
            environment.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(":report_bugs=0"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(QUORVEL_BINARY), arguments);
    process->waitForStarted();
    return process;
}

bool SingleInstanceTest::xdotool(const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(m_xdotool, arguments);
    if (!process.waitForFinished(20000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList SingleInstanceTest::windows(const QString& title)
{
    QByteArray output;
    xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                u'^' + QRegularExpression::escape(title) + u'$' },
        &output);
    return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
}

QStringList SingleInstanceTest::waitForWindows(const QString& title, int timeout)
{
    QStringList found;
    if (!QTest::qWaitFor([&] { return !(found = windows(title)).isEmpty(); }, timeout))
        qWarning("no window titled %s", qPrintable(title));
    return found;
}

void SingleInstanceTest::secondStartIsRefusedAndAKilledFirstFreesTheLock()
{
    const QString mainTitle = QStringLiteral("Quorvel");
    const QString noticeTitle = QStringLiteral("Application Already Running");

    auto first = startProgram({}, m_runtime.path());
    QCOMPARE(waitForWindows(mainTitle, 30000).size(), 1);

    // The same home from another session (another runtime folder, as under su or ssh)
    // meets the same lock: it protects the settings file, which both would use.
    // Options Qt would act on if they reached it (another platform, another
    // layout direction) and one it would not know: none of them changes anything.
    auto second = startProgram({ QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                   QStringLiteral("-reverse"), QStringLiteral("--whatever") },
        m_otherRuntime.path());
    const QStringList notices = waitForWindows(noticeTitle, 30000);
    QCOMPARE(notices.size(), 1);
    QByteArray geometry;
    QVERIFY(xdotool({ QStringLiteral("getwindowgeometry"), notices[0] }, &geometry));
    QVERIFY2(geometry.contains("300x150"), geometry.constData());
    // The second instance made no main window of its own, and waits for "OK".
    QCOMPARE(windows(mainTitle).size(), 1);
    QVERIFY(!second->waitForFinished(500));
    QCOMPARE(second->state(), QProcess::Running);

    QVERIFY(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), notices[0] }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // Nor does a start without any runtime folder (cron, a bare login shell) get past it.
    auto withoutRuntime = startProgram({}, QString());
    QCOMPARE(waitForWindows(noticeTitle, 30000).size(), 1);
    QCOMPARE(windows(mainTitle).size(), 1);
    withoutRuntime->kill();
    withoutRuntime->waitForFinished(20000);
    QTRY_VERIFY_WITH_TIMEOUT(windows(noticeTitle).isEmpty(), 20000);

    // Killed without a chance to clean up: the lock goes with the process.
    first->kill();
    QVERIFY(first->waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(windows(mainTitle).isEmpty(), 20000);

    auto third = startProgram({}, m_otherRuntime.path());
    QCOMPARE(waitForWindows(mainTitle, 30000).size(), 1);
    QVERIFY(windows(noticeTitle).isEmpty());
    QCOMPARE(third->state(), QProcess::Running);
    third->kill();
    third->waitForFinished(20000);
}

void SingleInstanceTest::lockThatCannotBeCreatedEndsWithItsReason()
{
    // A folder where the lock file belongs, beside the settings: the lock cannot be opened.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".Quorvel/Global_org.Quorvel.Quorvel.lock")));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVEL_BINARY));
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray console = program.readAllStandardOutput();
    QVERIFY2(console.startsWith("Error creating application lock: "), console.constData());
    QVERIFY2(console.contains("Is a directory"), console.constData());
    QCOMPARE(console.count('\n'), 1);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
