#include "shell/IssuePanelViewModel.h"

#include "records/IssueReplies.h"
#include "shell/IssuePanel.h"
#include "shell/MainWindow.h"

#include <QFrame>
#include <QHash>
#include <QSet>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

namespace Quorvel {

namespace {

// New blocks shown per pass of the event loop. A slice of them covers the visible part of the
// list several times over, so the first pass paints a full list.
constexpr int BlocksPerSlice = 20;

} // namespace

IssuePanelViewModel::IssuePanelViewModel(Quorvel::MainWindow* mainWindow)
    : m_mainWindow(mainWindow)
    , m_booker(mainWindow)
{
    m_booker.SetStateChangedHandler([self = QPointer<IssuePanelViewModel>(this)] {
        if (!self)
            return;
        for (const auto& panel : self->m_issuePanels) {
            if (panel)
                panel->UpdateStartAvailability();
        }
    });
}

IssuePanelViewModel::~IssuePanelViewModel()
{
    // Panels go before the bookings they may still have under way are waited for. A panel laid
    // out in the window is also the window's child; the pointer tells whether it is still there.
    const PanelList panels = std::exchange(m_issuePanels, PanelList());
    for (const QPointer<IssuePanel>& panel : panels)
        delete panel.data();
}

int IssuePanelViewModel::IndexOf(const QString& name) const
{
    for (int i = 0; i < m_issuePanels.size(); ++i) {
        const QPointer<IssuePanel>& panel = m_issuePanels.at(i);
        if (panel && panel->Name() == name)
            return i;
    }
    return -1;
}

IssuePanel* IssuePanelViewModel::FindPanel(int issueId) const
{
    const int index = IndexOf(QString::number(issueId));
    return index < 0 ? nullptr : m_issuePanels.at(index).data();
}

void IssuePanelViewModel::AddIssues(const QList<std::shared_ptr<Quorvel::Issue>>& issues)
{
    // Pass 1: existing panels are refreshed, missing ones created, walking the list.
    QSet<QString> listed;
    listed.reserve(issues.size());
    for (const auto& issue : issues) {
        if (!issue)
            continue;
        const QString name = QString::number(issue->id);
        listed.insert(name);
        const int index = IndexOf(name);
        if (index >= 0) {
            m_issuePanels.at(index)->UpdateIssue(issue);
            continue;
        }
        auto* panel = new IssuePanel(m_mainWindow, issue);
        // A panel deleted by someone else (its window) leaves the list, as the layout drops it.
        // It says so before its pointers are cleared, so it is found by address.
        connect(panel, &IssuePanel::Leaving, this, [this, panel] {
            m_issuePanels.removeIf([panel](const QPointer<IssuePanel>& entry) {
                return entry.isNull() || entry.data() == panel;
            });
        });
        m_issuePanels.append(panel);
        emit PanelInserted(int(m_issuePanels.size()) - 1, panel);
    }

    // Pass 2: collect the names of panels whose issue left the list.
    QStringList leaving;
    for (const auto& panel : m_issuePanels) {
        if (panel && !listed.contains(panel->Name()))
            leaving.append(panel->Name());
    }

    // Pass 3: remove them; a running timer is stopped and booked first. The booking takes its
    // values at the stop, so there is nothing to wait for.
    for (const QString& name : leaving) {
        const int index = IndexOf(name);
        if (index < 0)
            continue;
        IssuePanel* panel = m_issuePanels.at(index);
        if (QString::number(m_mainWindow->RunningIssue()) == panel->Name())
            panel->OnStartClicked();
        m_issuePanels.removeAt(index);
        emit PanelRemoved(index, panel);
        delete panel;
    }

    // Pass 4: order as the list.
    int position = 0;
    QSet<QString> placed;
    for (const auto& issue : issues) {
        if (!issue)
            continue;
        const QString name = QString::number(issue->id);
        if (placed.contains(name))
            continue;
        placed.insert(name);
        const int index = IndexOf(name);
        if (index < 0)
            continue;
        if (index != position) {
            m_issuePanels.move(index, position);
            emit PanelMoved(index, position);
        }
        ++position;
    }
    emit Reconciled();
}

void IssuePanelViewModel::ShowIn(QWidget* container)
{
    m_container = container;
    m_layout = qobject_cast<QVBoxLayout*>(container->layout());
    if (!m_layout) {
        delete container->layout();
        m_layout = new QVBoxLayout(container);
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
    // The list grows as soon as its layout knows of new blocks, not a pass later when the scroll
    // area around it has caught up: until then they would be squeezed over each other.
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    for (const auto& panel : m_issuePanels) {
        if (panel)
            m_layout->addWidget(panel->Panel());
    }

    connect(this, &IssuePanelViewModel::PanelInserted, this, [this](int index, IssuePanel* panel) {
        if (!m_container)
            return;
        // Held back from Qt's own deferred show, which would show the new blocks one at a time,
        // each show laying out the whole list again; ShowWaitingBlocks shows them in slices.
        QWidget* block = panel->Panel();
        block->hide();
        m_layout->insertWidget(index, block);
        if (!m_showQueued) {
            m_showQueued = true;
            QMetaObject::invokeMethod(this, &IssuePanelViewModel::ShowWaitingBlocks, Qt::QueuedConnection);
        }
    });
    connect(this, &IssuePanelViewModel::PanelRemoved, this, [this](int, IssuePanel* panel) {
        if (m_container && panel->Panel())
            m_layout->removeWidget(panel->Panel());
    });
    connect(this, &IssuePanelViewModel::PanelMoved, this, [this](int from, int to) {
        if (!m_container)
            return;
        QLayoutItem* item = m_layout->takeAt(from);
        QWidget* widget = item ? item->widget() : nullptr;
        delete item;
        if (widget)
            m_layout->insertWidget(to, widget);
    });
}

void IssuePanelViewModel::ShowWaitingBlocks()
{
    m_showQueued = false;
    if (!m_container)
        return;
    // The list's layout rests while the slice is shown and then lays the list out once: every
    // show would otherwise lay out all blocks again, hundreds of passes over hundreds of blocks.
    m_layout->setEnabled(false);
    int shown = 0;
    bool waiting = false;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* block = m_layout->itemAt(i)->widget();
        if (!block || !block->isHidden())
            continue;
        if (shown == BlocksPerSlice) {
            waiting = true;
            break;
        }
        block->show();
        ++shown;
    }
    m_layout->setEnabled(true);
    m_layout->invalidate();
    m_layout->activate();
    // The rest in the next pass, after this slice has been painted.
    if (waiting) {
        m_showQueued = true;
        QMetaObject::invokeMethod(this, &IssuePanelViewModel::ShowWaitingBlocks, Qt::QueuedConnection);
    }
}

void IssuePanelViewModel::PrepareForExit()
{
    const int running = m_mainWindow->RunningIssue();
    if (IssuePanel* panel = running == 0 ? nullptr : FindPanel(running)) {
        const qint64 seconds = panel->EndRunForExit();
        if (seconds >= 0)
            m_booker.ExitRunning(seconds);
    }
    // The program ends: a failed save can only be told, which SaveSettings does on the console.
    static_cast<void>(m_mainWindow->SaveSettings());
}

} // namespace Quorvel
