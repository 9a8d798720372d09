// A list of the linked-data box. Each row has an imRowTag: ID is the link, ID_TO the listed record and ID_FROM the
// record of the data box.
#pragma once

#include "model/lists/module_list.h"

#include <functional>
#include <optional>

struct LinkKind;
class TextsInParts;

class imListboxLinkData : public ModuleList {
public:
    imListboxLinkData() { releaseOnClose(imVisibilityChanged); }

    // Selects the first row before the rows go, so that whoever follows the selection sees the change.
    void DeleteAllRows() override;
    // Setting the visibility that the list already has changes nothing and raises nothing.
    void SetVisible(bool visible) override;
    Event<void()> imVisibilityChanged;

    // Of the listed records, in the order of the rows and joined by ",".
    QString imGetAllRecordIDs() const;
    QString imGetSelectedRecordIDs() const;

    // The rows of links of `kind` carry after their cells the listed record's id and Linkbox text, the link's id and
    // the given record's id, in that order, and their tags are made from those when asked for, so that a list of a
    // million links holds no object for each. Null for rows that are given their tags.
    void keepLinkTags(const LinkKind* kind) { m_linkKind = kind; }
    // The kind of link whose columns the list shows, which it may show without rows; null for none.
    const LinkKind* linkKind() const { return m_linkKind; }
    QVariant madeRowTag(int row) const override;

    // The listed record's id of a row, without making its tag; empty for a row without a tag.
    QString listedID(int row) const;
    // The same as a number; 0 where it is not a whole number.
    quint64 listedNumber(int row) const;
    // The number whose digits the id is, read without making the text, of a row that keeps its tag among its texts;
    // nothing for any other row (its id is then what listedID gives).
    std::optional<quint64> listedDigits(int row) const;
    // The listed records' ids of the selected rows, or of every row, in the order of the rows, handed over in one pass
    // over them, in parts on a few threads for a long list: an id that a row keeps among its texts as the number its
    // digits are, with no text made of it, any other as `ofOtherRow` gives it. False, with nothing handed over, where
    // the rows are given their tags.
    bool tellKeptIDs(bool onlySelected, const std::function<QString(int row)>& ofOtherRow, TextsInParts& into) const;

private:
    QString listedIDs(bool onlySelected) const;

    const LinkKind* m_linkKind = nullptr;
};
