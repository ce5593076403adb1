#include "XvfbDisplay.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace Quorvel::Testing {

XvfbDisplay::~XvfbDisplay()
{
    if (m_xvfb.state() == QProcess::NotRunning)
        return;
    m_xvfb.terminate();
    m_xvfb.waitForFinished(5000);
}

bool XvfbDisplay::start(const QString& screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || m_xdotool.isEmpty()) {
        m_error = QStringLiteral("Xvfb and xdotool are needed; scripts/install-deps.sh --test installs them");
        return false;
    }
    // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
    // -noreset: the server stays as it is when its last client leaves.
    m_xvfb.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
            QStringLiteral("0"), screen });
    if (!m_xvfb.waitForStarted()) {
        m_error = m_xvfb.errorString();
        return false;
    }
    if (!QTest::qWaitFor(
            [this] { return m_xvfb.canReadLine() || m_xvfb.state() != QProcess::Running; }, 20000)
        || !m_xvfb.canReadLine()) {
        m_error = QStringLiteral("Xvfb told no display number: ")
            + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return false;
    }
    m_name = u':' + QString::fromLatin1(m_xvfb.readLine().trimmed());
    // Ready when a client gets an answer from it.
    if (!QTest::qWaitFor(
            [this] { return xdotool({ QStringLiteral("getdisplaygeometry") }).has_value(); }, 20000)) {
        m_error = QStringLiteral("display %1 does not answer").arg(m_name);
        return false;
    }
    return true;
}

void XvfbDisplay::prepare(QProcessEnvironment& environment) const
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    // Under AddressSanitizer: libxkbcommon-x11 hands strndup exact-length names that are not
    // NUL-terminated, which is legal but trips the strict string check while Qt connects to
    // the X server. Only that check is relaxed.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    // Under ThreadSanitizer: the X client libraries (libX11, libxcb, Xrender) and Qt's X11
    // plugin lock and hand over memory in ways it cannot follow. Their reports are switched
    // off in the program on this display only; the in-process tests check the same code
    // offscreen.
    if (environment.contains(QStringLiteral("TSAN_OPTIONS")))
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
            environment.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(":report_bugs=0"));
}

std::optional<QByteArray> XvfbDisplay::xdotool(const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    process.setProcessEnvironment(environment);
    process.start(m_xdotool, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QStringList XvfbDisplay::windows(const QString& title) const
{
    const QByteArray output
        = xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      u'^' + QRegularExpression::escape(title) + u'$' })
              .value_or(QByteArray());
    return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
}

QStringList XvfbDisplay::waitForWindows(const QString& title, int timeout) const
{
    QStringList found;
    if (!QTest::qWaitFor([&] { return !(found = windows(title)).isEmpty(); }, timeout))
        qWarning("no window titled %s", qPrintable(title));
    return found;
}

bool XvfbDisplay::pressKey(const QString& window, const QString& key) const
{
    return xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }).has_value()
        && xdotool({ QStringLiteral("key"), key }).has_value();
}

} // namespace Quorvel::Testing
