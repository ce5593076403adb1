/*
 * Ties one combo box to its own list model and a remembered Item. Bind attaches the model, Replace
 * swaps entries silently, and TakeSelections copies the user's selections into the remembered
 * choice.
 */
#include "dialogs/IssueChoice.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace Quorvel {

void IssueChoice::Bind(QComboBox* box)
{
    m_box = box;
    m_box->setModel(&m_model);
    m_box->setCurrentIndex(-1);
}

void IssueChoice::Replace(const QList<Item>& items)
{
    // Blocking keeps the reset and the -1 from reaching the selection hook.
    const QSignalBlocker blocker(m_box);
    m_model.SetItems(items);
    m_box->setCurrentIndex(-1);
}

std::optional<int> IssueChoice::ChosenId() const
{
    if (!m_chosen)
        return std::nullopt;
    return m_chosen->Id;
}

void IssueChoice::TakeSelections(QObject* context, std::function<void(const Item&)> taken)
{
    QObject::connect(
        m_box, &QComboBox::currentIndexChanged, context, [this, taken = std::move(taken)](int index) {
            // The hook rejects -1, rows past the end, and an index the box no longer shows as
            // current.
            if (index < 0 || index >= m_model.rowCount() || m_box->currentIndex() != index)
                return;
            // The entry is copied, so later Replace calls leave it intact.
            m_chosen = m_model.Items().at(index);
            if (taken)
                taken(*m_chosen);
        });
}

} // namespace Quorvel
