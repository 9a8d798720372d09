// The sort of one linked list, for one database and one pair of modules. The linked-data box holds them all, and the
// personal settings store them.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <QStringList>

#include <optional>
#include <vector>

class DesktopListBox;

namespace imUI {

class imLinkedListSort {
public:
    // Without a field key the column is found by its title, and without a GUID the database by ServerDatabase.
    QString fieldKey;
    QString databaseGUID;
    QString id;
    QString linkedListboxName;
    QString linkedModul;
    qint64 linkedSortColumn = 0;
    QString linkedSortColumnTitle;
    QString mainModul;
    QString ServerDatabase;
    // "ascending", "descending" or "none".
    QString sortDirection;

    // Takes the list's sort of that column; nothing for a column without a field key.
    void imGetSortSettings(imModul module, const DesktopListBox& list, int column);
    // Whether this is a sort for the database and the two modules of `current`.
    bool hasContextOf(const imLinkedListSort& current) const;

    // All that a press on a header of a linked list does: sorts (a long list behind the window, see
    // DesktopListBox::SortBehind), toggles the direction and stores. Always true. With
    // `sortsRows` false it only marks the header, for a list that is filled again in that order.
    static bool headerPressed(imModul module, DesktopListBox& list, int column, bool sortsRows = true);
    // To the active linked list, after a fill or a change of tab. With `sorts` false it only marks the header and the
    // direction, for rows that come in that order already.
    static void imApplySort(bool sorts = true);
    // The column and direction ("ascending" or "descending") of the stored sort that imApplySort would put onto the
    // active linked list as its columns stand; nothing if none.
    struct Kept {
        int column;
        QString direction;
    };
    static std::optional<Kept> imKeptSort();
    static void imLoadSortSettings();
    // For all databases. False, after a message, if the stored sorts could not be deleted.
    static bool imClearSortSettings();
    static QString imGetJson(const std::vector<Ref<imLinkedListSort>>& sorts);
    // Puts `sort` in the place of the one of `sorts` for the same two modules and database, or after them, and gives
    // the JSON of them all; a sort without a field key is ignored, and the text is empty.
    static QString keep(std::vector<Ref<imLinkedListSort>>& sorts, const Ref<imLinkedListSort>& sort);
    // What names each column of a list for the active modules of the two boxes.
    static QStringList imFieldKeys(const DesktopListBox& list);
    // The column of the list that this sort names, given the list's imFieldKeys; -1 unless exactly one is meant.
    int columnIn(const DesktopListBox& list, const QStringList& keys) const;
};

} // namespace imUI
