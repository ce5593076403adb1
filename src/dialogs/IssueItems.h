#pragma once

#include "dialogs/Item.h"
#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"

#include <QList>
#include <memory>
#include <optional>

namespace Quorvel {

// The entries the issue dialogs offer in their boxes, made from the records the server sent.
// Missing records and null entries give no entry.
class IssueItems
{
public:
    // Maps each record to an Item (id, name), keeping the order; no list, no items.
    template <class Record> static QList<Item> Of(const std::optional<QList<std::shared_ptr<Record>>>& list)
    {
        QList<Item> items;
        if (!list)
            return items;
        for (const auto& record : *list) {
            if (record)
                items.append(Item { record->id, record->name });
        }
        return items;
    }

    // The projects that have a tracker to offer: an issue needs one.
    static QList<Item> ProjectsWithTrackers(const std::shared_ptr<Quorvel::Projects>& projects);
    // The members who are users; groups are members without a user and are not offered.
    static QList<Item> Users(const Quorvel::Memberships& memberships);
    // The numbers from `first` to `last` in steps of `step`, each its own name.
    static QList<Item> Numbers(int first, int last, int step = 1);
};

} // namespace Quorvel
