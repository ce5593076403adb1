/*
 * Tests the message dialog in two ways. The first path uses ShowOver: it must return a dialog that
 * is already visible and carries its title and text. That dialog is window-modal and parented when
 * an owner is given, and application-modal with no parent otherwise, and it is destroyed after
 * close. The second path builds dialogs directly and checks their size against the text: 300x150
 * for short text, taller at the same width for many lines, and wider for an unbreakable word. Text
 * taller than the screen takes the free height and scrolls. A helper searches for text that wraps
 * only when a vertical scroll bar narrows it.
 */
#include "shell/MessageDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

using Quorvel::MessageDialog;

// The non-blocking message box that the main window and its panels pop up.
class MessageDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void shownOverIsModalToItsWindowAndGoesWhenClosed_data();
    void shownOverIsModalToItsWindowAndGoesWhenClosed();
    void theWindowFitsItsText_data();
    void theWindowFitsItsText();
};

void MessageDialogTest::shownOverIsModalToItsWindowAndGoesWhenClosed_data()
{
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<int>("modality");
    // Modality is stored as int because the column is int; the test compares it through int()
    // casts.
    QTest::newRow("over a window") << true << int(Qt::WindowModal);
    QTest::newRow("without a window") << false << int(Qt::ApplicationModal);
}

void MessageDialogTest::shownOverIsModalToItsWindowAndGoesWhenClosed()
{
    QFETCH(bool, withWindow);
    QFETCH(int, modality);
    auto window = std::make_unique<QWidget>();
    window->show();
    // The window is shown in both rows, so the only difference between them is whether it becomes
    // the owner.
    QWidget* owner = withWindow ? window.get() : nullptr;

    // A QPointer nulls itself when the dialog is destroyed, which lets the test tell destruction
    // apart from merely being hidden.
    const QPointer<MessageDialog> notice
        = MessageDialog::ShowOver(owner, QStringLiteral("Save"), QStringLiteral("Error updating issue"));
    QVERIFY(notice);
    // Shown, and the caller is not held up until it is dismissed.
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->windowTitle(), QStringLiteral("Save"));
    QCOMPARE(notice->TextBlock()->text(), QStringLiteral("Error updating issue"));
    QCOMPARE(int(notice->windowModality()), modality);
    QCOMPARE(notice->parentWidget(), owner);

    notice->close();
    // The check is polled rather than made once, so a deletion carried out later by the event loop
    // still passes.
    QTRY_VERIFY(notice.isNull());
}

namespace {

// A refused booking's text whose reason is just too long for one line beside a vertical scroll
// bar, though it fits on one without: wrapped at the narrower width, the text is a line taller.
QString RefusedBookingAtTheBarsWidth()
{
    // This dialog is never shown. It has empty text and exists only to read the margins and scroll
    // bar width a real dialog gets. ensurePolished applies the style first.
    MessageDialog probe(QStringLiteral("Save"), QString());
    probe.ensurePolished();
    const QMargins margins = probe.layout()->contentsMargins();
    // This is the text width at the dialog's least size. The narrower width takes off the width a
    // vertical scroll bar asks for.
    const int width = MessageDialog::LeastSize.width() - margins.left() - margins.right();
    const int narrower = width - probe.TextArea()->verticalScrollBar()->sizeHint().width();
    QLabel* text = probe.TextBlock();
    QString reason = QStringLiteral("Ticket ist nicht");
    // The reason grows one letter per step and stops at the first message that wraps to more lines
    // at the narrower width than at the full width. If no reason up to 199 letters does so, qFatal
    // ends the whole run.
    for (int letters = 1; letters < 200; ++letters) {
        const QString message = QStringLiteral("Error submitting time entry\n\nNot booked: issue #160, "
                                               "0.03 h on 2026-12-17.\n%1\nPlease book it by hand.")
                                    .arg(reason);
        text->setText(message);
        if (text->heightForWidth(narrower) > text->heightForWidth(width))
            return message;
        // A space after every sixth letter gives break points, e.g. "nichtggggg " after six
        // letters.
        reason += letters % 6 == 0 ? QLatin1Char(' ') : QLatin1Char('g');
    }
    qFatal("no reason fits the text's width but not beside a scroll bar");
}

} // namespace

void MessageDialogTest::theWindowFitsItsText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("size"); // least, taller, wider, the screen's height, or any
    QTest::newRow("short") << QStringLiteral("Error updating issue") << "least";
    QTest::newRow("a booking kept for later")
        << QStringLiteral("Kept to be booked later: issue #115, 0.03 h on 2026-12-16: Connection refused")
        << "least";
    QStringList reasons;
    for (int i = 1; i <= 12; ++i)
        reasons.append(QStringLiteral("Reason number %1 why the server refused the change").arg(i));
    QTest::newRow("the server's reasons")
        << MessageDialog::WithReasons(QStringLiteral("Error updating issue"), reasons) << "taller";
    QTest::newRow("a word wider than the window")
        << QStringLiteral("Unknown host: %1")
               .arg(QStringLiteral("supercalifragilisticexpialidocious").repeated(2))
        << "wider";
    // "any" matches none of the size branches, so only the general bounds and the no-scrolling
    // checks apply.
    QTest::newRow("a line that fits only without a scroll bar") << RefusedBookingAtTheBarsWidth() << "any";
    QTest::newRow("taller than the screen")
        << QStringLiteral("A line of the text\n").repeated(400).trimmed() << "screen";
}

void MessageDialogTest::theWindowFitsItsText()
{
    QFETCH(QString, message);
    QFETCH(QString, size);
    MessageDialog notice(QStringLiteral("Save"), message);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    const QRect available = notice.screen()->availableGeometry();

    QLabel* text = notice.TextBlock();
    QCOMPARE(text->text(), message);
    QVERIFY(text->wordWrap());
    // Never smaller than designed, never beyond the screen's free area, frame included.
    QVERIFY(notice.width() >= 300);
    QVERIFY(notice.height() >= 150);
    // frameGeometry includes the window manager's frame, so decorations count against the
    // available area.
    QVERIFY(notice.frameGeometry().height() <= available.height());
    QVERIFY(notice.frameGeometry().width() <= available.width());
    if (size == QLatin1String("least"))
        QCOMPARE(notice.size(), QSize(300, 150));
    if (size == QLatin1String("taller")) {
        QCOMPARE(notice.width(), 300);
        QVERIFY(notice.height() > 150);
    }
    if (size == QLatin1String("wider"))
        QVERIFY(notice.width() > 300);
    if (size == QLatin1String("screen"))
        QCOMPARE(notice.frameGeometry().height(), available.height());

    // All of the text in view, or scrolling where the screen ends.
    QScrollArea* area = notice.TextArea();
    QVERIFY(area->isAncestorOf(text));
    if (size != QLatin1String("screen")) {
        // A maximum of zero means there is nothing to scroll in that direction.
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        // The label is at least as tall as its wrapped text needs at its current width, so no line
        // is cut off.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
    } else {
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
    }

    // "OK" at the right, below the text and inside the window.
    QPushButton* ok = notice.OkButton();
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isVisible());
    QVERIFY(ok->geometry().left() > notice.width() / 2);
    QVERIFY(ok->geometry().top() >= area->geometry().bottom());
    QVERIFY(ok->geometry().bottom() < notice.height());
}

QTEST_MAIN(MessageDialogTest)
#include "MessageDialogTest.moc"
