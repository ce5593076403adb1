#pragma once

#include "dialogs/ComboBoxViewModel.h"
#include "dialogs/Item.h"

#include <functional>
#include <optional>

class QComboBox;
class QObject;

namespace Quorvel {

// One combo box of an issue dialog with the entry last chosen in it. The choice is a copy,
// so it stays as it was when the box's entries are replaced, and what the user chose is
// what the dialog sends, also when the box cannot show it.
class IssueChoice
{
public:
    // The box shows this choice's entries from now on, starting without a selection.
    void Bind(QComboBox* box);
    QComboBox* Box() const { return m_box; }
    const ComboBoxViewModel& Model() const { return m_model; }

    // New entries replace the old ones and the box is left without selection, without
    // running its selection handlers: choosing is the caller's step.
    void Replace(const QList<Item>& items);
    // Index of the first entry with this id, or -1 (no selection).
    int IndexOf(int id) const { return m_model.GetItemIndexById(id); }

    const std::optional<Item>& Chosen() const { return m_chosen; }
    void SetChosen(std::optional<Item> choice) { m_chosen = std::move(choice); }
    std::optional<int> ChosenId() const;

    // From now on the entry the user selects in the box becomes the choice, and then
    // `taken` runs with it. A selection that is gone (an index the box no longer shows
    // as current) changes nothing. The hook ends with `context`.
    void TakeSelections(QObject* context, std::function<void(const Item&)> taken = {});

private:
    QComboBox* m_box = nullptr;
    ComboBoxViewModel m_model;
    std::optional<Item> m_chosen;
};

} // namespace Quorvel
