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
struct Issue;
class IssuePanel;

// Keeps the panels in step with the latest issue list. A panel whose issue is still listed is
// updated rather than rebuilt, so its timer and fetched data survive; unknown ids get a new panel;
// a panel whose issue disappeared is dropped, after its running timer (if any) is stopped and
// booked. The panels end up in the order of the list. Owns the booker of the panels' time too.
class IssuePanelViewModel : public QObject
{
    Q_OBJECT
public:
    // The list deletes the panels it drops. A panel shown in the window is also the window's child,
    // so a window that goes first takes its panels along, and they leave the list as they go.
    using PanelList = QList<QPointer<IssuePanel>>;

    explicit IssuePanelViewModel(Quorvel::MainWindow* mainWindow);
    ~IssuePanelViewModel() override;

    const PanelList& IssuePanels() const { return m_issuePanels; }

    // UI thread only. Every issue gets its panel, also one of a project the window has not loaded.
    void AddIssues(const QList<std::shared_ptr<Quorvel::Issue>>& issues);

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

    Quorvel::MainWindow* const m_mainWindow;
    PanelList m_issuePanels;
    QPointer<QWidget> m_container;
    QVBoxLayout* m_layout = nullptr;
    bool m_showQueued = false;
    TimeEntryBooker m_booker;
};

} // namespace Quorvel
