#include "shell/MessageDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>

// The notice shown without waiting, as the main window and the issue panels show it.
class MessageDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void shownOverIsModalToItsWindowAndGoesWhenClosed_data();
    void shownOverIsModalToItsWindowAndGoesWhenClosed();
};

void MessageDialogTest::shownOverIsModalToItsWindowAndGoesWhenClosed_data()
{
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<int>("modality");
    QTest::newRow("over a window") << true << int(Qt::WindowModal);
    QTest::newRow("without a window") << false << int(Qt::ApplicationModal);
}

void MessageDialogTest::shownOverIsModalToItsWindowAndGoesWhenClosed()
{
    QFETCH(bool, withWindow);
    QFETCH(int, modality);
    auto window = std::make_unique<QWidget>();
    window->show();
    QWidget* owner = withWindow ? window.get() : nullptr;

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
    QTRY_VERIFY(notice.isNull());
}

QTEST_MAIN(MessageDialogTest)
#include "MessageDialogTest.moc"
