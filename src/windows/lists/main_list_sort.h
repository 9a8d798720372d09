// The sort of the module lists, which the personal settings keep for each database and module. It names a field and
// not a column, so it survives a change of the columns.
#pragma once

#include "core/modules.h"
#include "platform/base/text.h"

#include <QStringList>

#include <functional>
#include <optional>

class imListbox;

namespace imUI {

class imMainListSort {
public:
    // The DBFieldName of each column, at every fill.
    void SetFields(const imListbox& list, const QStringList& fields);
    // Sorts by the column, the other way round if it is sorted by it already, and stores that. Always true: the list
    // must not sort by itself.
    bool HeaderPressed(imListbox& list, imModul module, int column, const std::function<bool()>& fillsInOrder = {});
    // After a fill.
    // `inOrder`: the rows came in the stored sort's order already, so that it only marks the header.
    void Apply(imListbox& list, imModul module, bool inOrder = false) const;

    // The stored sort of the module, where it applies to the list as its columns are now.
    struct KeptSort {
        int column = -1;
        bool descending = false;
    };
    std::optional<KeptSort> Kept(const imListbox& list, imModul module) const;

private:
    // By the list's name.
    TextMap<QStringList> mFields;
};

} // namespace imUI
