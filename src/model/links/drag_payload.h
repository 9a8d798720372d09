// What a drag between the boxes of the main window carries: the one writer and the one parser of it.
//
// Each dragged row or node is one item of the drag, with a text in one of four forms:
//
//     address}{17}{Anna Miller}{#adr#     a record of the data box or the linked-data box
//     17}{Anna Miller}{£adr£              a record of the link box
//     5}{Members}{$adr$                   a folder of the link box
//     5{adr}Members                       a folder of the folder tree
//
// Names are not escaped. The forms are told apart by their two ends alone, so a name may hold anything.
#pragma once

#include "core/modules.h"

#include <functional>
#include <optional>
#include <vector>

class DragItem;

namespace dragPayload {

enum class Kind { listRecord, linkBoxRecord, linkBoxFolder, treeFolder };

struct Item {
    Kind kind;
    imModul module;
    // Only digits.
    QString id;
    QString text;

    bool isFolder() const { return kind == Kind::linkBoxFolder || kind == Kind::treeFolder; }
    bool isFromLinkBox() const { return kind == Kind::linkBoxRecord || kind == Kind::linkBoxFolder; }
    bool operator==(const Item&) const = default;
};

QString format(const Item& item);
// Nothing for a text that has none of the four forms.
std::optional<Item> parse(const QString& text);

// Fills a new drag with the items and gives it their icon. False without items, which is the answer for DragRow.
bool write(DragItem& drag, const std::vector<Item>& items);

// write() an item at a time, for a writer of a million rows that need not hold them all first.
class Writer {
public:
    // `expected` makes room for that many items.
    Writer(DragItem& drag, qsizetype expected);
    void add(const Item& item);
    // The items of `count` more rows, all of that kind and module and each with a record's id, which `fill` gives to
    // `add` only when a receiver reads them (DragItem::DeferItems): a drag of a million rows starts as soon as a drag
    // of a few. After at least one add(), before finish().
    // `fillIds` gives `addId` the same rows' ids alone, as numbers and without their texts (0 for a row without one),
    // for a receiver that needs nothing else (readIds()); without it, that receiver has the items made.
    using Adder = std::function<void(const Item& item)>;
    using IdAdder = std::function<void(quint64 id)>;
    void addLater(Kind kind, imModul module, qsizetype count, std::function<void(const Adder& add)> fill,
                  std::function<void(const IdAdder& addId)> fillIds = {});
    qsizetype count() const { return m_count; }
    // As write() answers.
    bool finish();

private:
    void note(std::pair<Kind, imModul> kind, bool found);

    DragItem& m_drag;
    qsizetype m_count = 0;
    std::optional<std::pair<Kind, imModul>> m_first;
    bool m_mixed = false;
    std::vector<std::pair<Kind, imModul>> m_kinds;
};
// All items that write() has put there, in order. Text from another program gives none, whatever it looks like.
std::vector<Item> read(const DragItem& drag);
// What readIds() takes from a drag.
struct Ids {
    // The first of the items taken, unless it is one of those of Writer::addLater(), which are records.
    std::optional<Item> first;
    // Those of every item taken, in order.
    std::vector<qint64> ids;
};
// As read(), for a receiver that needs no more than the ids of the items of those kinds and modules that it `takes`:
// those of Writer::addLater() are read as numbers, so a drop of a million rows makes none of their texts.
Ids readIds(const DragItem& drag, const std::function<bool(Kind kind, imModul module)>& takes);
// The kind, module and id as a number (0 for one that is not) of each item of those kinds and modules that it `takes`,
// in order, without making the texts of those of Writer::addLater(): a receiver that asks before it takes a million
// need not make them first.
void forEachId(const DragItem& drag, const std::function<bool(Kind kind, imModul module)>& takes,
               const std::function<void(Kind kind, imModul module, qint64 id)>& each);
// Only the current one, which for a receiver is the first.
std::optional<Item> readCurrent(const DragItem& drag);
// The kinds and modules among the items of write(), each once, without reading every item: a receiver that only
// asks whether it takes any of them need not read a million.
std::vector<std::pair<Kind, imModul>> kinds(const DragItem& drag);

} // namespace dragPayload
