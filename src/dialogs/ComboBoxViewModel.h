#pragma once

#include "dialogs/Item.h"

#include <QAbstractListModel>
#include <QList>

namespace Quorvel {

// The entries of one combo box, in the order they were added. The combo box
// takes this model as its items source, so it shows exactly these entries.
class ComboBoxViewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ComboBoxViewModel(QObject* parent = nullptr);

    const QList<Item>& Items() const { return m_items; }
    void Add(const Item& item);
    // Replaces every entry at once; a combo box showing the model loses its
    // selection.
    void SetItems(const QList<Item>& items);

    // Index of the first entry with this id, or -1 (which, given to a combo
    // box as its current index, leaves it without selection).
    int GetItemIndexById(int id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Item> m_items;
};

} // namespace Quorvel
