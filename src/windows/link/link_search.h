// The search field with which records are added to a list of the link window. Return, Enter and Down search; the
// magnifier's menu chooses how the text must match.
#pragma once

#include "core/modules.h"
#include "platform/ui/window/container.h"

class DatabaseException;
class DesktopListBox;
class DesktopSearchField;
class RowPages;

namespace ModSearch {
enum class SearchResult { BeginsWith, Contains, EndsWith };
}

class imLinkSearchContainer : public DesktopContainer {
public:
    imLinkSearchContainer();

    void FocusSearch();
    void DoSearch();

    // The list that receives the records found: id in column 0, text in column 2, the module's word as row tag.
    WeakRef<DesktopListBox> imCurrentListbox;
    imModul imCurrentModul() const { return m_module; }
    // A text typed to find one module's records does not stand for another's: the field is emptied when the module
    // changes.
    void SetimCurrentModul(imModul module);

    // Escape, or Cancel in the menu. The link window answers with imLinkSearchCancel.
    Event<void()> Cancelled;
    // After every search, whatever it found, once its last hit is in the list.
    Event<void()> Searched;

protected:
    // The columns "id" and "Linkbox" of the module's records that match a LIKE pattern, as they are read; nil if it
    // has no search field.
    virtual Ref<RowPages> findRecords(const QString& pattern);

private:
    void createMenu();
    bool handleKey(const QString& key);
    QString pattern() const;
    // The search of `searched`, whose hits come into the list.
    void searchFor(const QString& searched);
    // Whether the failure came of the module's search index, which is then left aside and made anew behind the
    // window, or of search fields whose columns the table lacks, which are then left out, so that the search may be
    // made again.
    bool searchesAgainAfter(const QString& searched, const DatabaseException& error) const;
    void showHits(DesktopListBox& list, Ref<RowPages> records, const QString& searched);

    Ref<DesktopSearchField> m_field;
    imModul m_module = imModul::address;
    ModSearch::SearchResult m_match = ModSearch::SearchResult::Contains;
};
