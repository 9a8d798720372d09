// What is selected in the lists of the link window.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <vector>

class imListbox;

// The record of a row.
struct ListedRecord {
    // That of the first selected row, which must exist.
    static ListedRecord selectedIn(const imListbox& list);

    // Null for a row that stands for no record, such as a folder's.
    const ModuleInfo* info = nullptr;
    QString id;

    bool isComplete() const { return info && !id.isEmpty(); }
    bool operator==(const ListedRecord&) const = default;
};

// The records of lists A and B.
struct RecordPair {
    ListedRecord from;
    ListedRecord to;

    bool isComplete() const { return from.isComplete() && to.isComplete(); }
    // For the user, of a pair that is not complete.
    QString describeWhatIsMissing() const;
    // Of a complete pair: the id of its link, or the empty text.
    QString linkId() const;
    bool operator==(const RecordPair&) const = default;
};

// The selected rows and the scroll position of a list.
class SavedSelection {
public:
    SavedSelection() = default;
    explicit SavedSelection(const Ref<imListbox>& list);

    // Passes over rows that are gone.
    void restore() const;

private:
    WeakRef<imListbox> m_list;
    std::vector<int> m_rows;
    int m_scrollPosition = 0;
};

// Takes them off the screen only, and selects the row above the first of them.
void removeSelectedRows(imListbox& list);
