/*
 * Serves a plain list of Items to a combo box as a flat Qt list model. Add and SetItems wrap each
 * change in insert or reset notifications so that attached views refresh.
 */
#include "dialogs/ComboBoxViewModel.h"

namespace Quorvel {

ComboBoxViewModel::ComboBoxViewModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ComboBoxViewModel::Add(const Item& item)
{
    // The new row goes at the end, so its index is the old count. With three entries, row 3 is
    // announced and then appended.
    const int row = static_cast<int>(m_items.size());
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    endInsertRows();
}

void ComboBoxViewModel::SetItems(const QList<Item>& items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

int ComboBoxViewModel::GetItemIndexById(int id) const
{
    for (qsizetype index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index).Id == id)
            return static_cast<int>(index);
    }
    return -1;
}

int ComboBoxViewModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for child rows, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ComboBoxViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    // Edit role returns the same text, so an editable box shows the name too.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_items.at(index.row()).ToString();
    return {};
}

} // namespace Quorvel
