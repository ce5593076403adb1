#include "DialogControls.h"
#include "RecordBuilders.h"
#include "TestRedmineView.h"
#include "dialogs/EditDialog.h"
#include "dialogs/NewDialog.h"
#include "records/IssueReplies.h"
#include "records/MembershipsReply.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

using namespace Quorvel;
using namespace DialogTest;

// The new-issue and edit-issue windows on screens of a laptop's height and lower, on a test
// platform with two screens side by side whose windows have frames: each window, frame
// included, lies within its screen's free area, and its buttons are whole and outside the
// scrolling form, which still scrolls to its last control.
class IssueDialogFitTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonsStayWholeAndTheWindowFitsTheFreeArea_data();
    void buttonsStayWholeAndTheWindowFitsTheFreeArea();
};

namespace {

std::unique_ptr<QDialog> MakeDialog(const QString& kind, const TestRedmineView& owner)
{
    if (kind == QLatin1String("new"))
        return std::make_unique<NewDialog>(owner);
    auto issue = std::make_shared<Quorvel::Issue>();
    issue->id = 42;
    issue->subject = QStringLiteral("Login fails");
    return std::make_unique<EditDialog>(owner, issue, MakeMemberships({}));
}

QScreen* ScreenOfHeight(int height)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().height() == height)
            return screen;
    return nullptr;
}

} // namespace

void IssueDialogFitTest::buttonsStayWholeAndTheWindowFitsTheFreeArea_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("screenHeight");
    for (const char* kind : { "new", "edit" }) {
        QTest::addRow("%s, 768 high", kind) << QString::fromLatin1(kind) << 768;
        QTest::addRow("%s, 600 high", kind) << QString::fromLatin1(kind) << 600;
    }
}

void IssueDialogFitTest::buttonsStayWholeAndTheWindowFitsTheFreeArea()
{
    QFETCH(QString, kind);
    QFETCH(int, screenHeight);
    QScreen* screen = ScreenOfHeight(screenHeight);
    QVERIFY2(screen, "the test platform lacks the screen");
    TestRedmineView owner;
    const std::unique_ptr<QDialog> dialog = MakeDialog(kind, owner);
    dialog->setScreen(screen);
    dialog->move(screen->availableGeometry().topLeft());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->screen(), screen);

    const QRect free = screen->availableGeometry();
    const QMargins frame = dialog->windowHandle()->frameMargins();
    QVERIFY2(!frame.isNull(), "the test platform gives windows no frame");
    QVERIFY(free.contains(dialog->frameGeometry()));
    // As designed wherever the free area allows it, and never resized by the user.
    QCOMPARE(dialog->size(), QSize(450, 650).boundedTo(free.size().shrunkBy(frame)));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());

    auto* form = Control<QScrollArea>(*dialog, "scrollArea");
    for (const char* name : { "btnOk", "btnCancel" }) {
        auto* button = Control<QPushButton>(*dialog, name);
        QVERIFY2(!form->isAncestorOf(button), name);
        QVERIFY2(button->isVisible(), name);
        const QRect inWindow(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
        QVERIFY2(dialog->rect().contains(inWindow), name);
        QVERIFY2(inWindow.top() >= form->geometry().bottom(), name);
    }

    // The form's last control can be scrolled into view.
    auto* last = Control<QCheckBox>(*dialog, "ckIsPrivate");
    form->ensureWidgetVisible(last, 0, 0);
    const QRect inViewport(last->mapTo(form->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(form->viewport()->rect().contains(inViewport));
}

int main(int argc, char** argv)
{
    // Two screens of the test platform, a laptop's and a lower one, and frames round windows.
    QTemporaryDir folder;
    QFile configuration(folder.filePath(QStringLiteral("screens.json")));
    if (!folder.isValid() || !configuration.open(QIODevice::WriteOnly))
        qFatal("cannot write the test platform's screens");
    configuration.write(R"({"windowFrameMargins":true,"screens":[)"
                        R"({"name":"laptop","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96},)"
                        R"({"name":"lower","x":1366,"y":0,"width":1024,"height":600,"logicalDpi":96}]})");
    configuration.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuration.fileName()));
    QApplication app(argc, argv);
    IssueDialogFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "IssueDialogFitTest.moc"
