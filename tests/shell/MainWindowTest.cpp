/*
 * Tests the main window through one application that is built the way the program builds it, in a
 * fresh HOME with no server set. main prepares that home, builds the App, finishes its start-up
 * and then runs the test object; initTestCase takes the window the App created and waits until it
 * is shown. Every slot shares that one window, its tray and its settings, so a slot that changes
 * size, tray availability, the running issue or the search text puts it back before it returns.
 * The helpers read pixels, list menu entries, count highlight-coloured pixels and record paints
 * and layout requests while a test waits.
 */
#include "shell/MainWindow.h"

#include "ServerlessHome.h"
#include "WindowControls.h"
#include "dialogs/NewDialog.h"
#include "dialogs/SettingsDialog.h"
#include "shell/App.h"
#include "shell/Program.h"
#include "shell/QVIcons.h"
#include "shell/WallClock.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <array>
#include <memory>

using Quorvel::MainWindow;

namespace {

// The cast holds only because main creates the App through Program::BuildApp before any test runs.
Quorvel::App* Application()
{
    return static_cast<Quorvel::App*>(qApp);
}

// grab renders the widget again off screen, so this reads what the widget paints, not what the
// screen last showed; the point is in the widget's own coordinates.
QColor ColourAt(QWidget* widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

// Separators become "-" so a menu's whole layout compares as one list, for example { "New Issue",
// "-", "Quit" } for the File menu.
QStringList Texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (QAction* action : actions)
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// The middle left of the tray picture: light grey when idle, red while running.
QColor TrayColour()
{
    // The icon is rendered at 128 by 128 and sampled at (16, 64);
    // loadedWindowHasIconAndSearchMargins reads the window icon at the same size and point.
    return Application()->TrayIcon()->icon().pixmap(128, 128).toImage().pixelColor(16, 64);
}

// The screen's free height without the window's frame.
int AvailableHeight(QWidget* window)
{
    // Before the window has a native handle there are no frame margins, and the result is then the
    // screen's whole available height.
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    return window->screen()->availableGeometry().height() - frame.top() - frame.bottom();
}

// Counts what reaches a set of widgets while a test waits: paints, with the area each asked to
// paint in the window's coordinates, and requests for a new layout.
class PaintWatch : public QObject
{
public:
    // The filter stays installed until the watch is destroyed, so it records everything that
    // happens while it lives.
    explicit PaintWatch(const QList<QWidget*>& widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    // Each widget's paint regions are added up in top-level window coordinates, so widgets at any
    // depth can be checked against one rectangle.
    QHash<QObject*, QRegion> painted;
    // Counts LayoutRequest events per widget; in clockBeatRepaintsOnlyTheClock every count must
    // stay at zero.
    QHash<QObject*, int> layoutRequests;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The static_cast holds because the constructor installs the filter only on widgets.
        auto* widget = static_cast<QWidget*>(watched);
        // The region is moved by the widget's offset in its window: a clock at (5, 700) that
        // paints (0, 0, 100, 20) is recorded as (5, 700, 100, 20).
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(widget->window(), QPoint()));
        else if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests[watched];
        // Returning false lets every event go on to the widget, so the watch only observes.
        return false;
    }
};

// Pixels of an image in the highlight colour, or nearly (a faint or darkened outline is not).
int HighlightPixels(const QImage& image, const QColor& highlight)
{
    // A pixel counts when its squared RGB distance from the highlight is at most 1600 (a distance
    // of 40); alpha is ignored.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int red = pixel.red() - highlight.red();
            const int green = pixel.green() - highlight.green();
            const int blue = pixel.blue() - highlight.blue();
            // For example, a pixel 20 away in each channel gives 1200 and counts, while one 30
            // away in each gives 2700 and does not.
            count += red * red + green * green + blue * blue <= 40 * 40 ? 1 : 0;
        }
    return count;
}

// The colours expected at the sample point of the tray and window icons.
const QColor Idle(0xF2, 0xF2, 0xF2);
const QColor Running(0xFF, 0x00, 0x00);

} // namespace

// One application with its main window and tray for the whole run, as the
// program has it; HOME is a fresh folder, and no server is involved.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs these slots in the order they are declared here, and later slots rely on earlier
    // ones restoring the shared window.
    void initTestCase();
    void controlTreeRightAfterStartUp();
    void menusAndTheirEntries();
    void coloursOfListAndStatusBar();
    void cannotBeMadeSmallerThanItsMinimum();
    void fitsAScreenLowerThanItself();
    void listHasAOnePixelBorder();
    void loadedWindowHasIconAndSearchMargins();
    // Supplies the rows for the next slot; QTest runs keyboardFocusShowsARing once for each row.
    void keyboardFocusShowsARing_data();
    void keyboardFocusShowsARing();
    void closingHidesAndShowBringsItBack();
    void closingWithoutATrayMinimises();
    void trayIconAndMenu();
    void runningIssueSwitchesTheTrayPicture();
    void playAndStopWithoutPanelsChangeNothing();
    void enableSearchTogglesTheThreeControls();
    void onEnablePanelTellsThePanelsThenTheSearch();
    void clockBeatRepaintsOnlyTheClock();

private:
    // The App owns this window; the test only points at it.
    MainWindow* m_window = nullptr;
};

void MainWindowTest::initTestCase()
{
    m_window = Application()->MainWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // With a settings file present nothing opens over the window by itself.
    QTest::qWait(200);
    // On failure, the object name of the visible stray window is printed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(widget == m_window || !widget->isVisible(), qPrintable(widget->objectName()));
}

void MainWindowTest::controlTreeRightAfterStartUp()
{
    // No server is configured: nothing is loaded, nothing connected.
    QVERIFY(!m_window->Account());
    QVERIFY(!m_window->Projects());
    QVERIFY(!m_window->Issues());
    QVERIFY(m_window->KeepRunning());
    QVERIFY(!m_window->Connected());
    QVERIFY(!m_window->IssuesLoaded());
    QCOMPARE(m_window->Version(), QStringLiteral("1.02"));
    QVERIFY(!m_window->FirstStart());

    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quorvel"));
    // 800 high, or as high as the screen's free height with the frame on a lower screen (as
    // the test platform's is): minimum and size both give way.
    QCOMPARE(m_window->size(), QSize(458, std::min(800, AvailableHeight(m_window))));
    QCOMPARE(m_window->minimumSize(), QSize(458, std::min(800, AvailableHeight(m_window))));
    // The check uses the frame geometry, so the title bar and borders must fit on the screen as
    // well.
    QVERIFY(m_window->frameGeometry().height() <= m_window->screen()->availableGeometry().height());

    auto* name = m_window->findChild<QLabel*>(QStringLiteral("lblAccountName"));
    QVERIFY(name);
    // Each control must be unique by name, so that findChild cannot be picking one of several.
    QCOMPARE(m_window->findChildren<QLabel*>(QStringLiteral("lblAccountName")).size(), 1);
    QCOMPARE(name->text(), QStringLiteral("Your Name"));
    QVERIFY(name->wordWrap());
    QCOMPARE(name->height(), 20);
    QCOMPARE(name->geometry().topLeft(), QPoint(5, 5));

    auto* search = m_window->findChild<QLineEdit*>(QStringLiteral("eSearch"));
    QVERIFY(search);
    QCOMPARE(m_window->findChildren<QLineEdit*>(QStringLiteral("eSearch")).size(), 1);
    QCOMPARE(search->width(), 330);
    QVERIFY(search->text().isEmpty());
    QVERIFY(search->placeholderText().isEmpty());
    QCOMPARE(search->parentWidget()->height(), 45);

    auto* button = m_window->findChild<QPushButton*>(QStringLiteral("btnSearch"));
    QVERIFY(button);
    QCOMPARE(m_window->findChildren<QPushButton*>(QStringLiteral("btnSearch")).size(), 1);
    QCOMPARE(button->text(), QStringLiteral("  Search  "));
    // QRect::right is the last pixel inside the rectangle, so the button begins after the box
    // ends.
    QVERIFY(button->geometry().left() > search->geometry().right());

    // No name is given, so this is the first scroll area found; every slot treats it as the issue
    // list.
    auto* list = m_window->findChild<QScrollArea*>();
    QVERIFY(list);
    QCOMPARE(list->height(), 660);
    auto* container = m_window->findChild<QWidget*>(QStringLiteral("DynamicContainer"));
    QVERIFY(container);
    QCOMPARE(m_window->findChildren<QWidget*>(QStringLiteral("DynamicContainer")).size(), 1);
    // The container lives inside the scroll area's content widget.
    QVERIFY(list->widget()->isAncestorOf(container));
    // It is empty because nothing was loaded without a server.
    QCOMPARE(container->layout()->count(), 0);
    QCOMPARE(container->layout()->spacing(), 0);

    auto* clock = m_window->findChild<QLabel*>(QStringLiteral("ClockText"));
    QVERIFY(clock);
    QCOMPARE(m_window->findChildren<QLabel*>(QStringLiteral("ClockText")).size(), 1);
    // The form leaves it empty; the wall clock writes the time from the start.
    QTRY_VERIFY(!clock->text().isEmpty());
    QCOMPARE(clock->width(), 100);
    auto* status = m_window->findChild<QLabel*>(QStringLiteral("StatusPanel"));
    QVERIFY(status);
    QCOMPARE(m_window->findChildren<QLabel*>(QStringLiteral("StatusPanel")).size(), 1);
    // Not connected, and the status bar says why in place of "Ready".
    QCOMPARE(status->text(), QStringLiteral("No server address or API key"));
    // right() + 1 is the first pixel after the clock, so the status text starts right where the
    // clock ends.
    QCOMPARE(status->geometry().left(), clock->geometry().right() + 1);

    // The status bar takes what remains below the list, at least 28 high.
    auto* bar = status->parentWidget();
    QVERIFY(bar->height() >= 28);
    QCOMPARE(bar->minimumHeight(), 28);
    // The bar's bottom edge lies on the window's bottom edge.
    QCOMPARE(bar->mapTo(m_window, QPoint(0, bar->height())).y(), m_window->height());
    // The list's bottom edge meets the bar's top edge with no gap.
    QCOMPARE(list->mapTo(m_window, QPoint(0, list->height())).y(), bar->mapTo(m_window, QPoint(0, 0)).y());
}

void MainWindowTest::menusAndTheirEntries()
{
    const QList<QAction*> top = m_window->menuBar()->actions();
    QCOMPARE(Texts(top), (QStringList { "&File", "&Edit", "&Help" }));
    QCOMPARE(Texts(top[0]->menu()->actions()), (QStringList { "New Issue", "-", "Quit" }));
    QCOMPARE(Texts(top[1]->menu()->actions()), (QStringList { "Settings" }));
    // The Settings entry is the same action object that Controls exposes, not a copy with the same
    // text.
    QCOMPARE(top[1]->menu()->actions().first(), Controls(m_window).mnuSettings);
    QCOMPARE(Controls(m_window).mnuSettings->objectName(), QStringLiteral("mnuSettings"));
    QCOMPARE(Texts(top[2]->menu()->actions()), (QStringList { "About" }));
}

void MainWindowTest::coloursOfListAndStatusBar()
{
    auto* list = m_window->findChild<QScrollArea*>();
    // The colour is sampled at the middle of the list; with no panels loaded, that is the list's
    // own background.
    QCOMPARE(ColourAt(list, QPoint(list->width() / 2, list->height() / 2)), QColor(0xAD, 0xD8, 0xE6));
    QWidget* bar = Controls(m_window).StatusPanel->parentWidget();
    QCOMPARE(ColourAt(bar, QPoint(bar->width() - 3, 2)), QColor(0xD3, 0xD3, 0xD3));
}

void MainWindowTest::cannotBeMadeSmallerThanItsMinimum()
{
    m_window->resize(200, 300);
    // Qt clamps a resize to the minimum size, so the window keeps its minimum.
    QCOMPARE(m_window->size(), QSize(458, std::min(800, AvailableHeight(m_window))));
    // Restores the designed size for the slots that follow.
    m_window->resize(458, 800);
}

void MainWindowTest::fitsAScreenLowerThanItself()
{
    // With its frame, the window is higher than the test platform's screen.
    const int available = AvailableHeight(m_window);
    // Stops at once with this message when the screen's available height is 800 or more.
    QVERIFY2(available < 800, "this test needs a screen lower than the window");
    QVERIFY(m_window->minimumHeight() <= available);

    m_window->resize(458, available);
    QCOMPARE(m_window->height(), available);
    // Lets the layouts apply the new height before any geometry is read.
    QCoreApplication::processEvents();
    // Everything down to the status bar is inside the window.
    QWidget* bar = Controls(m_window).StatusPanel->parentWidget();
    QVERIFY(bar->isVisible());
    const QRect barInWindow(bar->mapTo(m_window, QPoint(0, 0)), bar->size());
    QVERIFY(m_window->rect().contains(barInWindow));
    QVERIFY(bar->height() >= 28);
    auto* list = m_window->findChild<QScrollArea*>();
    // The list ends at or above the bar's top.
    QVERIFY(list->mapTo(m_window, QPoint(0, list->height())).y() <= barInWindow.top());
    m_window->resize(458, 800);
}

void MainWindowTest::listHasAOnePixelBorder()
{
    // The panels sit one pixel inside the list's edge, all around, and that pixel is drawn
    // in a colour of its own.
    auto* list = m_window->findChild<QScrollArea*>();
    QCOMPARE(list->viewport()->geometry().topLeft(), QPoint(1, 1));
    // With a height of 660 and the viewport's bottom at 658, this gives 660 - 658 - 1 = 1 pixel of
    // border below.
    QCOMPARE(list->height() - list->viewport()->geometry().bottom() - 1, 1);
    // Column 0 is the border and column 1 is the first viewport pixel, so the two columns must
    // differ.
    const QColor edge = ColourAt(list, QPoint(0, list->height() / 2));
    QVERIFY2(edge != QColor(0xAD, 0xD8, 0xE6), qPrintable(edge.name()));
    QCOMPARE(ColourAt(list, QPoint(1, list->height() / 2)), QColor(0xAD, 0xD8, 0xE6));
}

void MainWindowTest::loadedWindowHasIconAndSearchMargins()
{
    QVERIFY(!m_window->windowIcon().isNull());
    const QImage icon = m_window->windowIcon().pixmap(128, 128).toImage();
    QCOMPARE(icon.pixelColor(16, 64), Idle);
    // 10 left, 5 above and below each of the two.
    QCOMPARE(Controls(m_window).eSearch->geometry().topLeft(), QPoint(10, 5));
    // A 45-high row less 5 above and 5 below leaves 35.
    QCOMPARE(Controls(m_window).eSearch->height(), 45 - 10);
    // One pixel past the box, plus 10 after the box and 10 before the button.
    QCOMPARE(Controls(m_window).btnSearch->geometry().left(),
        Controls(m_window).eSearch->geometry().right() + 1 + 10 + 10);
}

void MainWindowTest::closingHidesAndShowBringsItBack()
{
    // Forces the App to act as if a tray exists; std::nullopt at the end clears that forced value
    // again.
    Quorvel::App::SetTrayAvailable(true);
    Controls(m_window).eSearch->setText(QStringLiteral("kept"));
    // close() returns false because the close is refused; the window is hidden and stays the App's
    // main window.
    QVERIFY(m_window->close() == false);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(Application()->MainWindow(), m_window);

    Application()->OnShow();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The kept text shows that the same window is shown again, not a new one.
    QCOMPARE(Controls(m_window).eSearch->text(), QStringLiteral("kept"));
    QCOMPARE(Controls(m_window).StatusPanel->text(), QStringLiteral("No server address or API key"));

    // Through the tray menu's "Show" as well, after the close button.
    QCloseEvent* close = new QCloseEvent;
    // A posted event is handled later in the event loop, which is why the check below retries.
    QCoreApplication::postEvent(m_window, close);
    QTRY_VERIFY(!m_window->isVisible());
    // Entry 0 of the tray menu is "Show", as trayIconAndMenu checks.
    Application()->TrayMenu()->actions().at(0)->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Controls(m_window).eSearch->clear();
    Quorvel::App::SetTrayAvailable(std::nullopt);
}

void MainWindowTest::closingWithoutATrayMinimises()
{
    // Hidden, the window could not be brought back on a desktop without a tray.
    Quorvel::App::SetTrayAvailable(false);
    Controls(m_window).eSearch->setText(QStringLiteral("kept"));
    // Without a tray the close is refused as well, but the window is minimised instead of hidden.
    QVERIFY(m_window->close() == false);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMinimized());
    QCOMPARE(Application()->MainWindow(), m_window);

    m_window->showNormal();
    QVERIFY(!m_window->isMinimized());
    QCOMPARE(Controls(m_window).eSearch->text(), QStringLiteral("kept"));
    Controls(m_window).eSearch->clear();
    Quorvel::App::SetTrayAvailable(std::nullopt);
}

void MainWindowTest::trayIconAndMenu()
{
    QSystemTrayIcon* tray = Application()->TrayIcon();
    QVERIFY(tray);
    QVERIFY(tray->isVisible());
    QCOMPARE(tray->toolTip(), QStringLiteral("Quorvel"));
    // The tray's context menu is the App's own TrayMenu object.
    QCOMPARE(tray->contextMenu(), Application()->TrayMenu());
    QCOMPARE(
        Texts(Application()->TrayMenu()->actions()), (QStringList { "Show", "Play", "Stop", "-", "Exit" }));
    QCOMPARE(TrayColour(), Idle);
}

void MainWindowTest::runningIssueSwitchesTheTrayPicture()
{
    QCOMPARE(m_window->RunningIssue(), 0);
    // The settings snapshot remembers the last issue started; it is 0 before any issue has run.
    QCOMPARE(m_window->SettingsSnapshot().LastIssue, 0);
    m_window->SetRunningIssue(42);
    QCOMPARE(m_window->RunningIssue(), 42);
    QCOMPARE(TrayColour(), Running);
    QCOMPARE(m_window->SettingsSnapshot().LastIssue, 42);

    // Stopping leaves the last issue for the tray's "Play".
    m_window->SetRunningIssue(0);
    QCOMPARE(m_window->RunningIssue(), 0);
    QCOMPARE(TrayColour(), Idle);
    QCOMPARE(m_window->SettingsSnapshot().LastIssue, 42);

    m_window->SetRunningIssue(43);
    QCOMPARE(m_window->SettingsSnapshot().LastIssue, 43);
    // Setting 0 stops the issue but never overwrites the remembered one.
    m_window->SetRunningIssue(0);
    QCOMPARE(m_window->SettingsSnapshot().LastIssue, 43);
}

void MainWindowTest::playAndStopWithoutPanelsChangeNothing()
{
    QAction* play = Application()->TrayMenu()->actions().at(1);
    QAction* stop = Application()->TrayMenu()->actions().at(2);
    // With no issue panels loaded, Stop and then Play leave the running issue at 0.
    stop->trigger();
    play->trigger();
    QCOMPARE(m_window->RunningIssue(), 0);
    QCOMPARE(TrayColour(), Idle);

    // Once issue 7 runs, neither entry changes it or the tray picture.
    m_window->SetRunningIssue(7);
    play->trigger();
    stop->trigger();
    QCOMPARE(m_window->RunningIssue(), 7);
    QCOMPARE(TrayColour(), Running);
    // Resets to idle for the slots that follow.
    m_window->SetRunningIssue(0);
}

void MainWindowTest::enableSearchTogglesTheThreeControls()
{
    // Turning the search off affects the box, the button and Settings, but New Issue stays
    // enabled.
    m_window->EnableSearch(false);
    QVERIFY(!Controls(m_window).eSearch->isEnabled());
    QVERIFY(!Controls(m_window).btnSearch->isEnabled());
    QVERIFY(!Controls(m_window).mnuSettings->isEnabled());
    QVERIFY(Controls(m_window).mnuNewIssue->isEnabled());

    m_window->EnableSearch(true);
    QVERIFY(Controls(m_window).eSearch->isEnabled());
    QVERIFY(Controls(m_window).btnSearch->isEnabled());
    QVERIFY(Controls(m_window).mnuSettings->isEnabled());
}

void MainWindowTest::onEnablePanelTellsThePanelsThenTheSearch()
{
    // No panel listens yet: nothing at all happens, the search included.
    m_window->OnEnablePanel(false, 5);
    QVERIFY(Controls(m_window).eSearch->isEnabled());
    QVERIFY(Controls(m_window).mnuSettings->isEnabled());

    // The handlers run in order, on the calling thread, before the search is
    // switched; each sees the issue and the flag.
    struct Call
    {
        int handler;
        int issueId;
        bool enable;
        bool searchEnabledThen;
        MainWindow* sender;
    };
    // The lambdas copy a shared pointer to one list; nothing here removes the handlers, so they
    // stay added to EnablePanel for the rest of the run.
    auto calls = std::make_shared<QList<Call>>();
    for (int handler = 1; handler <= 2; ++handler)
        m_window->EnablePanel.Add([calls, handler](MainWindow* sender, const Quorvel::IssueEventArgs& args) {
            calls->append(
                { handler, args.IssueId, args.Enable, Controls(sender).eSearch->isEnabled(), sender });
        });

    m_window->OnEnablePanel(false, 42);
    QCOMPARE(calls->size(), 2);
    QCOMPARE(calls->at(0).handler, 1);
    QCOMPARE(calls->at(1).handler, 2);
    for (const Call& call : *calls) {
        QCOMPARE(call.issueId, 42);
        QCOMPARE(call.enable, false);
        // It is true because the search was still on when the call to turn it off reached the
        // handlers.
        QCOMPARE(call.searchEnabledThen, true);
        QCOMPARE(call.sender, m_window);
    }
    QVERIFY(!Controls(m_window).eSearch->isEnabled());
    QVERIFY(!Controls(m_window).btnSearch->isEnabled());
    QVERIFY(!Controls(m_window).mnuSettings->isEnabled());

    calls->clear();
    m_window->OnEnablePanel(true, 42);
    QCOMPARE(calls->size(), 2);
    QCOMPARE(calls->at(0).enable, true);
    // It is false because the previous call turned the search off.
    QCOMPARE(calls->at(0).searchEnabledThen, false);
    QVERIFY(Controls(m_window).eSearch->isEnabled());
    QVERIFY(Controls(m_window).btnSearch->isEnabled());
    QVERIFY(Controls(m_window).mnuSettings->isEnabled());
}

int main(int argc, char** argv)
{
    // The temporary HOME is removed when main returns, after every test has run; if it cannot be
    // prepared, main exits with 1 before any App exists.
    QTemporaryDir home;
    if (!MakeServerlessHome(home))
        return 1;

    std::unique_ptr<Quorvel::App> application = Quorvel::Program::BuildApp(argc, argv);
    // The main window only exists after this call, so it must come before qExec.
    application->OnFrameworkInitializationCompleted();
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

void MainWindowTest::clockBeatRepaintsOnlyTheClock()
{
    const auto controls = Controls(m_window);
    QLabel* clock = controls.ClockText;
    QWidget* status = clock->parentWidget();
    QWidget* central = m_window->centralWidget();
    QVERIFY(status && central);
    // The slot needs a running clock, or no beats would come.
    QVERIFY(m_window->Clock() && m_window->Clock()->Beating());
    QTRY_VERIFY(!clock->text().isEmpty());
    // Lets pending paints finish so that the watch records only what the beats cause.
    QTest::qWait(100);

    PaintWatch watch({ m_window, central, status, clock, controls.StatusPanel, controls.DynamicContainer,
        controls.eSearch });
    // The size the status bar's layout takes from the clock.
    QLayout* grid = status->layout();
    QLayoutItem* item = grid->itemAt(grid->indexOf(clock));
    QVERIFY(item);
    // The clock's size hint and geometry are taken once; if a new text changed either of them, the
    // status bar would be laid out and painted again.
    const QSize hint = item->sizeHint();
    const QRect geometry = clock->geometry();
    QStringList shown { clock->text() };
    // Three beats: three texts of different widths in a proportional font, most of the time.
    while (shown.size() < 4) {
        QTRY_VERIFY_WITH_TIMEOUT(clock->text() != shown.last(), 2500);
        shown << clock->text();
        QCOMPARE(item->sizeHint(), hint);
        QCOMPARE(clock->geometry(), geometry);
    }
    // Gives the last beat's repaint time to arrive before the regions are checked.
    QTest::qWait(50);

    const QRect clockArea(clock->mapTo(m_window, QPoint()), clock->size());
    // The clock must have painted at least once, or the checks below would pass with nothing to
    // check.
    QVERIFY(watch.painted.value(clock).rectCount() > 0);
    for (auto it = watch.painted.cbegin(); it != watch.painted.cend(); ++it)
        QVERIFY2((it.value() - clockArea).isEmpty(),
            qPrintable(it.key()->objectName() + QStringLiteral(" painted outside the clock")));
    QCOMPARE(watch.painted.value(controls.StatusPanel).rectCount(), 0);
    QCOMPARE(watch.painted.value(controls.DynamicContainer).rectCount(), 0);
    for (auto it = watch.layoutRequests.cbegin(); it != watch.layoutRequests.cend(); ++it)
        QVERIFY2(it.value() == 0, qPrintable(it.key()->objectName() + QStringLiteral(" was laid out again")));
}

void MainWindowTest::keyboardFocusShowsARing_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text"); // put into the control first, when it is a text box
    // Each row holds the row name, which window to open, the control's object name and the text to
    // enter first.
    const QList<std::array<const char*, 4>> rows {
        { "Search button", "main", "btnSearch", "" },
        { "search box", "main", "eSearch", "" },
        { "issue list", "main", "IssueScrollViewer", "" },
        { "settings: address box", "settings", "UrlBox", "https://redmine.example.com" },
        { "settings: check box", "settings", "ShowWatcher", "" },
        { "settings: OK", "settings", "btnOk", "" },
        { "new issue: combo box", "new issue", "cbTracker", "" },
        { "new issue: Cancel", "new issue", "btnCancel", "" },
    };
    for (const auto& [row, window, control, text] : rows)
        QTest::newRow(row) << QString::fromLatin1(window) << QString::fromLatin1(control)
                           << QString::fromLatin1(text);
}

// Tab onto a control: it shows a ring of the highlight colour around a part at least as tall
// as itself, which it did not show before.
void MainWindowTest::keyboardFocusShowsARing()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, text);
    // A dialog is created only for dialog rows, and it is destroyed when the slot ends;
    // main-window rows use m_window.
    std::unique_ptr<QDialog> dialog;
    if (window == QLatin1String("settings"))
        dialog = std::make_unique<Quorvel::SettingsDialog>(*m_window);
    else if (window == QLatin1String("new issue"))
        dialog = std::make_unique<Quorvel::NewDialog>(*m_window);
    QWidget* top = dialog ? static_cast<QWidget*>(dialog.get()) : m_window;
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    top->activateWindow();
    // Waits until the window is active, so that the Tab key and the focus go to it.
    QTRY_COMPARE(QApplication::activeWindow(), top);
    auto* target = top->findChild<QWidget*>(control);
    QVERIFY(target);
    if (auto* box = qobject_cast<QLineEdit*>(target); box && !text.isEmpty())
        box->setText(text);
    QWidget* before = target->previousInFocusChain();
    // Walks back along the focus chain to the nearest control that is visible, enabled and
    // reachable by Tab.
    while (before != target
        && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    // If the walk comes back to the target, there is no control to tab from.
    QVERIFY(before != target);
    before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(before->hasFocus());
    // The highlight colour is taken from the target's palette in its active colour group.
    const QColor highlight = target->palette().color(QPalette::Active, QPalette::Highlight);
    // What the window shows on the screen, not a fresh drawing: the control has to repaint itself
    // when the focus comes.
    const auto shown = [&] {
        const QRect area(target->mapTo(top, QPoint(0, 0)), target->size());
        // grabWindow captures what the window shows on the screen, cut down to the target's
        // rectangle in the top window's coordinates.
        return HighlightPixels(top->screen()->grabWindow(top->winId()).toImage().copy(area), highlight);
    };
    // The count without focus is the baseline, because a control may already hold some pixels in
    // the highlight colour.
    const int unfocused = shown();

    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(target->hasFocus());
    int focused = 0;
    // The gain must be at least twice the height plus 40: a 35-high box needs 110 more highlight
    // pixels.
    QTRY_VERIFY2((focused = shown()) - unfocused >= 2 * target->height() + 40,
        qPrintable(QStringLiteral("%1 pixels in the highlight colour with the focus, %2 without")
                       .arg(focused)
                       .arg(unfocused)));
    // Clears the focus so that the next row starts without a ring.
    target->clearFocus();
}

#include "MainWindowTest.moc"
