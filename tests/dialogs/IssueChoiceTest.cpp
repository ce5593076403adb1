/*
 * Tests two helpers of the issue dialogs. IssueChoice binds to a combo box, fills it with Item
 * lists through Replace, and keeps the last chosen item even after the box's entries change.
 * IssueItems builds Item lists from server records and drops entries that cannot be chosen. The
 * first test moves the box by setting its index and watches both the choice and the handlers
 * registered with TakeSelections. The second test feeds record builders that contain null and
 * empty entries.
 */
#include "dialogs/IssueChoice.h"

#include "RecordBuilders.h"
#include "dialogs/IssueItems.h"

#include <QComboBox>
#include <QTest>

using namespace DialogTest;

// A box of an issue dialog and the entries made for it from the server's records.
class IssueChoiceTest : public QObject
{
    Q_OBJECT

    static QStringList Names(const QList<Item>& items)
    {
        // Names turns each Item into "id text", so Item{2,"High"} becomes "2 High". One string
        // list then compares ids and names together.
        QStringList names;
        for (const Item& item : items)
            names << QStringLiteral("%1 %2").arg(item.Id).arg(item.ToString());
        return names;
    }

private slots:
    void aChoiceOutlivesTheEntriesItWasMadeFrom()
    {
        QComboBox box;
        IssueChoice choice;
        choice.Bind(&box);
        QObject context;
        QList<Item> taken;
        choice.Replace({ Item { 1, "Low" }, Item { 2, "High" } });
        // Replace fills the box without selecting anything, so the index is -1.
        QCOMPARE(box.currentIndex(), -1);
        // The handler receives each Item the user selects. The context QObject bounds how long the
        // hook lives.
        choice.TakeSelections(&context, [&taken](const Item& item) { taken.append(item); });

        // Selecting index 1 records id 2 as the choice and runs the handler once.
        box.setCurrentIndex(1);
        QCOMPARE(choice.ChosenId(), std::optional<int>(2));
        QCOMPARE(Names(taken), QStringList { "2 High" });

        // New entries leave the box without a selection, run no handler and keep the choice.
        choice.Replace({ Item { 3, "Urgent" } });
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.count(), 1);
        QCOMPARE(taken.size(), 1);
        QCOMPARE(choice.Chosen()->Name, QStringLiteral("High"));
        // IndexOf looks only at the current entries. Id 3 is at position 0, while the still-chosen
        // id 2 is no longer listed and gives -1.
        QCOMPARE(choice.IndexOf(3), 0);
        QCOMPARE(choice.IndexOf(2), -1);

        // The hook ends with its context.
        box.setCurrentIndex(-1);
        // Clearing the box to -1 leaves the choice at 2.
        QCOMPARE(choice.ChosenId(), std::optional<int>(2));
        {
            QObject shortLived;
            // shortLived is destroyed when the block ends, so this second hook is gone by the next
            // selection. Only the first hook, whose context is still alive, records "3 Urgent",
            // and only once.
            choice.TakeSelections(&shortLived, [&taken](const Item& item) { taken.append(item); });
        }
        box.setCurrentIndex(0);
        QCOMPARE(Names(taken), (QStringList { "2 High", "3 Urgent" }));
        QCOMPARE(choice.ChosenId(), std::optional<int>(3));
    }

    void entriesLeaveOutWhatCannotBeChosen()
    {
        auto projects = MakeProjects({ MakeProject(10, "Web", { { 1, "Bug" } }), MakeProject(11, "Empty", {}),
            nullptr, MakeProject(12, "Mobile", { { 5, "Support" } }) });
        // Empty starts with an empty tracker list. Resetting it makes the list null, so this case
        // checks the null form alongside the null project entry.
        projects->projects->at(1)->trackers.reset();
        QCOMPARE(Names(IssueItems::ProjectsWithTrackers(projects)), (QStringList { "10 Web", "12 Mobile" }));
        // A null reply gives an empty list.
        QVERIFY(IssueItems::ProjectsWithTrackers(nullptr).isEmpty());

        auto trackers
            = MakeTrackers({ MakeTracker(1, "Bug", 1, "New"), nullptr, MakeTracker(4, "Feature", 1, "New") });
        // The null tracker entry is skipped and the order is kept.
        QCOMPARE(Names(IssueItems::Of(trackers->trackers)), (QStringList { "1 Bug", "4 Feature" }));
        trackers->trackers.reset();
        QVERIFY(IssueItems::Of(trackers->trackers).isEmpty());

        // Groups are members without a user.
        const auto members = MakeMemberships({ { 0, "Developers" }, { 5, "Mia" }, { 1, "Admin" } });
        // In MakeMemberships, id 0 builds a group. It is dropped and the users keep their order.
        QCOMPARE(Names(IssueItems::Users(*members)), (QStringList { "5 Mia", "1 Admin" }));

        // Numbers(0, 100, 10) gives 0, 10, …, 100: that is 11 items with both ends included, each
        // id equal to its value. The default step gives 101 items.
        const QList<Item> ratios = IssueItems::Numbers(0, 100, 10);
        QCOMPARE(ratios.size(), 11);
        QCOMPARE(Names({ ratios.first(), ratios.last() }), (QStringList { "0 0", "100 100" }));
        QCOMPARE(IssueItems::Numbers(0, 100).size(), 101);
    }
};

QTEST_MAIN(IssueChoiceTest)
#include "IssueChoiceTest.moc"
