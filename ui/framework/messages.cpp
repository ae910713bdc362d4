/*
 * Builds a sorted table of message handlers that starts as a copy of the parent's, so Find needs a
 * single binary search and no walk through the ancestors.
 */
#include "ui/framework/messages.h"

#include <algorithm>

namespace vlx {

TMessageTable::TMessageTable(const TMessageTable* parent, std::initializer_list<TMessageEntry> entries) {
    if (parent) flat = parent->flat;
    for (const TMessageEntry& entry : entries) {
        // The insertion point keeps the order: adding 15 to 10, 20 puts it before 20.
        auto at = std::lower_bound(flat.begin(), flat.end(), entry.Msg,
                                   [](const TMessageEntry& e, uint32_t msg) { return e.Msg < msg; });
        if (at != flat.end() && at->Msg == entry.Msg)
            at->Handler = entry.Handler;  // hides the inherited handler
        else
            flat.insert(at, entry);
    }
}

TMessageHandler TMessageTable::Find(uint32_t msg) const {
    auto at = std::lower_bound(flat.begin(), flat.end(), msg,
                               [](const TMessageEntry& e, uint32_t m) { return e.Msg < m; });
    return at != flat.end() && at->Msg == msg ? at->Handler : nullptr;
}

}  // namespace vlx
