// The sort of the module lists, which the personal settings keep for each database and module. It names a field and
// not a column, so it survives a change of the columns, and the field by its GUID, so that it survives a new name.
#pragma once

#include "core/modules.h"
#include "platform/base/text.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class imListbox;
struct RecordField;

namespace imUI {

class imMainListSort {
public:
    // The field of each column, at every fill.
    void SetFields(const imListbox& list, const std::vector<RecordField>& fields);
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

    // What names the field of each column of a list: its DBFieldName, and its key (lists::fieldKey).
    struct Columns {
        QStringList names;
        QStringList keys;
    };

private:
    // By the list's name.
    TextMap<Columns> mFields;
};

} // namespace imUI
