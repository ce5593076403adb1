#include "ServerlessHome.h"
#include "shell/App.h"
#include "shell/MainWindow.h"
#include "shell/Program.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using Quorvel::MainWindow;

// The main window taken from one screen to another of a different height, on a test platform
// with two screens side by side: a tall one, where the window's designed size fits, and a
// low one, where it does not.
class MainWindowScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fitsEachScreenItIsMovedTo();

private:
    MainWindow* m_window = nullptr;
};

namespace {

constexpr int DesignedHeight = 800;

QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace

void MainWindowScreensTest::initTestCase()
{
    m_window = static_cast<Quorvel::App*>(qApp)->MainWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void MainWindowScreensTest::fitsEachScreenItIsMovedTo()
{
    QScreen* tall = ScreenNamed(QStringLiteral("Tall"));
    QScreen* low = ScreenNamed(QStringLiteral("Low"));
    QVERIFY(tall && low);
    QCOMPARE(m_window->screen(), tall);
    const auto fits = [this](const QScreen* screen) {
        const QRect free = screen->availableGeometry();
        const QMargins frame = m_window->windowHandle()->frameMargins();
        const int room = free.height() - frame.top() - frame.bottom();
        return free.contains(m_window->frameGeometry())
            && m_window->height() == std::min(DesignedHeight, room) && m_window->minimumHeight() <= room;
    };
    QVERIFY(fits(tall));

    // To the low screen and back: the window gives way there and has its designed height again.
    for (QScreen* screen : { low, tall }) {
        m_window->move(screen->availableGeometry().topLeft() + QPoint(10, 10));
        QTRY_COMPARE(m_window->screen(), screen);
        QTRY_VERIFY2(fits(screen),
            qPrintable(QStringLiteral("%1: window %2x%3 at %4,%5, least height %6")
                           .arg(screen->name())
                           .arg(m_window->width())
                           .arg(m_window->height())
                           .arg(m_window->x())
                           .arg(m_window->y())
                           .arg(m_window->minimumHeight())));
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!MakeServerlessHome(home))
        return 1;
    // The offscreen platform with two screens; the first one is where windows open.
    QFile screens(home.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly))
        return 1;
    screens.write(
        R"({"screens":[)"
        R"({"name":"Tall","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBpi":96,"dpr":1},)"
        R"({"name":"Low","x":1280,"y":0,"width":1366,"height":640,"logicalDpi":96,"logicalBpi":96,"dpr":1})"
        R"(]})");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));

    std::unique_ptr<Quorvel::App> application = Quorvel::Program::BuildApp(argc, argv);
    application->OnFrameworkInitializationCompleted();
    MainWindowScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowScreensTest.moc"
