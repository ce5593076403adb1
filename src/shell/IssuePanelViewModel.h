#pragma once

#include "shell/TimeEntryBooker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QVBoxLayout;
class QWidget;

namespace Quorvel {
class MainWindow;
}

namespace Quorvel::App_Data {

struct Issue;
class IssuePanel;

// The main window's list of issue panels, kept in step with each new list of issues: panels of
// issues that stay are updated in place (keeping their timer and loaded data), new issues get new
// panels, panels of issues that left are removed (a running timer is stopped and booked first),
// and the panels take the order of the list. Also holds the bookings of the panels' time.
class IssuePanelViewModel : public QObject
{
    Q_OBJECT
public:
    using PanelList = QList<std::shared_ptr<IssuePanel>>;

    explicit IssuePanelViewModel(Quorvel::MainWindow* mainWindow);
    ~IssuePanelViewModel() override;

    Quorvel::MainWindow* MainWindow;

    const PanelList& IssuePanels() const { return m_issuePanels; }

    // Reconciles the panels with the list, in its order; UI thread only. An issue whose project
    // is not among the loaded projects gets no panel, and the rest of the list is still built.
    void AddIssues(const QList<std::shared_ptr<App_Data::Issue>>& issues);

    // The first panel of that issue id, or null.
    IssuePanel* FindPanel(int issueId) const;

    // Shows the panels in this container widget, which gets a vertical layout without margins or
    // spacing; panels added, moved and removed later follow. Added panels appear in the next
    // passes of the event loop, a slice at a time from the top of the list, so that a list of
    // hundreds is painted at once and the window never stops for long.
    void ShowIn(QWidget* container);

    TimeEntryBooker& Booker() { return m_booker; }

    // The way out of the program, however it ends: a running timer's time stays as the pending
    // entry (as does a booking that has not answered yet) and the settings file is saved, so
    // that the next start books it. Does not wait for the server. UI thread.
    void PrepareForExit();

signals:
    void PanelInserted(int index, IssuePanel* panel);
    void PanelRemoved(int index, IssuePanel* panel);
    void PanelMoved(int from, int to);
    // A list has been reconciled (AddIssues has run), whether or not a panel changed.
    void Reconciled();

private:
    int IndexOf(const QString& name) const;
    // Shows the next slice of the blocks added to the list and lays the list out.
    void ShowWaitingBlocks();

    PanelList m_issuePanels;
    QPointer<QWidget> m_container;
    QVBoxLayout* m_layout = nullptr;
    bool m_showQueued = false;
    TimeEntryBooker m_booker;
};

} // namespace Quorvel::App_Data
