/*
 * Tests ComboBoxViewModel as the model of a QComboBox. An item with a null name shows as empty,
 * non-null text. GetItemIndexById gives the first index holding an id, or -1. SetItems replaces
 * what a box already bound to the model shows.
 */
#include "dialogs/ComboBoxViewModel.h"

#include <QComboBox>
#include <QTest>

using Quorvel::ComboBoxViewModel;
using Quorvel::Item;

class ComboBoxViewModelTest : public QObject
{
    Q_OBJECT

private slots:
    void textFormShowsNameOrEmptyLine()
    {
        QCOMPARE((Item { 3, QString() }).ToString(), QString(""));
        // A null name still yields an empty, non-null string, so the box never gets a null text.
        QVERIFY(!(Item { 3, QString() }).ToString().isNull());
        QCOMPARE((Item { 3, QStringLiteral("Bug") }).ToString(), QStringLiteral("Bug"));

        ComboBoxViewModel model;
        model.Add(Item { 1, QString() });
        model.Add(Item { 2, QStringLiteral("Feature") });
        QComboBox box;
        box.setModel(&model);
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.itemText(0), QString(""));
        QCOMPARE(box.itemText(1), QStringLiteral("Feature"));
    }

    void findsFirstEntryById_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("index");
        QTest::newRow("empty list") << QList<int>() << 1 << -1;
        QTest::newRow("first entry") << QList<int> { 5, 6 } << 5 << 0;
        QTest::newRow("last entry") << QList<int> { 5, 6, 7 } << 7 << 2;
        // Of two equal ids, the lower index is returned.
        QTest::newRow("duplicate ids give the first") << QList<int> { 4, 9, 9 } << 9 << 1;
        QTest::newRow("id nobody has") << QList<int> { 4, 9 } << 8 << -1;
        // An id of -1 is matched like any other, not taken as "not found".
        QTest::newRow("the empty estimate") << QList<int> { -1, 0, 1 } << -1 << 0;
    }

    void findsFirstEntryById()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, wanted);
        QFETCH(int, index);
        ComboBoxViewModel model;
        // Each item's text is its id written out, so rows are told apart only by id.
        for (int id : ids)
            model.Add(Item { id, QString::number(id) });
        QCOMPARE(model.GetItemIndexById(wanted), index);
    }

    void unknownIdLeavesTheBoxWithoutSelection()
    {
        ComboBoxViewModel model;
        model.SetItems({ Item { 0, "0" }, Item { 10, "10" }, Item { 20, "20" } });
        QComboBox box;
        box.setModel(&model);
        box.setCurrentIndex(model.GetItemIndexById(20));
        QCOMPARE(box.currentText(), QStringLiteral("20"));
        // An unknown id gives -1, and setting that index clears the box's selection.
        box.setCurrentIndex(model.GetItemIndexById(25));
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.currentText(), QString());
    }

    void replacingEntriesShowsTheNewOnes()
    {
        ComboBoxViewModel model;
        model.SetItems({ Item { 1, "a" }, Item { 2, "b" } });
        QComboBox box;
        box.setModel(&model);
        // The box bound before the replacement follows it without being set again.
        model.SetItems({ Item { 3, "c" } });
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.itemText(0), QStringLiteral("c"));
        // Ids of the old items are no longer found.
        QCOMPARE(model.GetItemIndexById(1), -1);
    }
};

QTEST_MAIN(ComboBoxViewModelTest)
#include "ComboBoxViewModelTest.moc"
