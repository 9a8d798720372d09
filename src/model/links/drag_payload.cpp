/*
 * Turns dragged rows into item texts and back. Writer formats each item of add() into the drag and
 * collects the kinds and modules, which finish() stores as a mark on the first item. Every reader
 * of a drag asks for that mark before it parses a text. The rows of addLater() live in one
 * LaterItems, shared by the drag's callback and the readers, so that they are made at most once.
 * Readers take the added items first, from their texts, then the later ones from that object.
 */
#include "model/links/drag_payload.h"

#include "core/pictures/pictures.h"
#include "model/links/record_ids.h"
#include "platform/ui/drag/drag_item.h"

#include <algorithm>
#include <any>
#include <limits>
#include <map>
#include <memory>

namespace dragPayload {
namespace {

constexpr int kIconSize = 48;
const QString kSeparator = QStringLiteral("}{");
// Private data never leaves the program, so no other can forge it. The first item carries it for all, with the
// kinds and modules of the items that read() finds, as "kind:module" joined by ",".
const QString kOwnMark = QStringLiteral("application/x-kalvora-box-item");

// List records and link box folders of a module numbered 3 give "0:3,2:3". The first number is the
// position in Kind, which kinds() casts back.
QByteArray kindsMark(const std::vector<std::pair<Kind, imModul>>& kinds)
{
    QByteArrayList mark;
    for (const auto& [kind, module] : kinds)
        mark << QByteArray::number(int(kind)) + ':' + QByteArray::number(qint64(module));
    // Never empty: an empty mark is none.
    return mark.isEmpty() ? QByteArray(",") : mark.join(',');
}

// What stands before the id, between id and text, and after the text.
struct Form {
    QString opening, middle, closing;
};

Form makeForm(Kind kind, const ModuleInfo& module)
{
    switch (kind) {
    case Kind::listRecord: return {module.word + kSeparator, kSeparator, kSeparator + "#" + module.code + "#"};
    case Kind::linkBoxRecord: return {{}, kSeparator, kSeparator + "£" + module.code + "£"};
    case Kind::linkBoxFolder: return {{}, kSeparator, kSeparator + "$" + module.code + "$"};
    case Kind::treeFolder: break;
    }
    // Both ends are empty here, so every text passes the check of the ends in parseAs(); the
    // module's code in the middle and the id decide alone.
    return {{}, "{" + module.code + "}", {}};
}

constexpr Kind kKinds[] = {Kind::listRecord, Kind::linkBoxRecord, Kind::linkBoxFolder, Kind::treeFolder};

// Made once: a drag of a million rows formats and parses a million texts.
const Form& formOf(Kind kind, const ModuleInfo& module)
{
    // Built on the first call from what modules() gives then, and not changed after, so the
    // references that formOf() returns stay valid.
    static const auto forms = [] {
        std::map<std::pair<Kind, imModul>, Form> made;
        for (const Kind each : kKinds)
            for (const ModuleInfo& info : modules())
                made.emplace(std::pair(each, info.module), makeForm(each, info));
        return made;
    }();
    // Throws std::out_of_range for a kind and module without an entry.
    return forms.at({kind, module.module});
}

std::optional<Item> parseAs(Kind kind, const ModuleInfo& module, const QString& text)
{
    const Form& form = formOf(kind, module);
    if (!text.startsWith(form.opening) || !text.endsWith(form.closing))
        return std::nullopt;
    // The two ends may overlap: "address}{#adr#" passes both checks by sharing one separator.
    // Chopping 7 characters leaves "address", and mid(9) lies past its end, so the view is empty,
    // the middle is not found and the text is no item.
    const QStringView inner = QStringView(text).chopped(form.closing.size()).mid(form.opening.size());
    // The first middle ends the id, since digits cannot hold one, and later ones belong to the
    // name: "17}{A}{B}{£adr£" gives the id 17 and the text "A}{B".
    const qsizetype idLength = inner.indexOf(form.middle);
    if (idLength < 0)
        return std::nullopt;
    QString id = inner.left(idLength).toString();
    if (recordIds::parse(id) == 0)
        return std::nullopt;
    return Item{kind, module.module, std::move(id), inner.mid(idLength + form.middle.size()).toString()};
}

Ref<Picture> iconFor(std::pair<Kind, imModul> first, bool mixed)
{
    if (mixed)
        return pictures::named("ico_Copy", kIconSize);
    // This item exists only to be asked isFolder(); its empty id and text play no part.
    return Item{first.first, first.second, {}, {}}.isFolder() ? pictures::moduleFolderIcon(first.second, kIconSize)
                                                              : pictures::moduleIcon(first.second, kIconSize);
}

} // namespace

QString format(const Item& item)
{
    const Form& form = formOf(item.kind, moduleInfo(item.module));
    QString text;
    // The exact length of the five parts, so that the appends need not grow the text again.
    text.reserve(form.opening.size() + item.id.size() + form.middle.size() + item.text.size() + form.closing.size());
    text.append(form.opening).append(item.id).append(form.middle).append(item.text).append(form.closing);
    return text;
}

std::optional<Item> parse(const QString& text)
{
    // The first form that fits wins, so a text that fits none costs one attempt for each pair of
    // kind and module.
    for (const Kind kind : kKinds)
        for (const ModuleInfo& module : modules())
            if (auto item = parseAs(kind, module, text))
                return item;
    return std::nullopt;
}

bool write(DragItem& drag, const std::vector<Item>& items)
{
    Writer writer(drag, qsizetype(items.size()));
    for (const Item& item : items)
        writer.add(item);
    return writer.finish();
}

Writer::Writer(DragItem& drag, qsizetype expected) : m_drag(drag)
{
    // The first add() fills the item that the drag already has, hence one less: with one item
    // there and 5 expected, room is made for 5. An expected 0 counts as 1, which adds nothing.
    m_drag.ReserveItems(m_drag.ItemCount() + int(std::max<qsizetype>(expected, 1)) - 1);
}

namespace {

void addTo(DragItem& drag, bool first, const Item& item)
{
    if (!first)
        drag.AddItem();
    drag.SetDropWidth(kIconSize);
    drag.SetDropHeight(kIconSize);
    drag.SetText(format(item));
}

} // namespace

void Writer::add(const Item& item)
{
    // The count is compared before it is raised, so only the first call writes into the existing
    // item.
    addTo(m_drag, m_count++ == 0, item);
    // Only those that read() finds.
    note({item.kind, item.module}, recordIds::parse(item.id) != 0);
}

namespace {

// The items of addLater(), made once: read() takes them as they are, and the drag's own items, which other receivers
// read, are formatted from them. readIds() reads their ids alone, unless the items are already made.
class LaterItems {
public:
    LaterItems(Kind kind, imModul module, qsizetype count, std::function<void(const Writer::Adder& add)> fill,
               std::function<void(const Writer::IdAdder& addId)> fillIds)
        : kind(kind), module(module), count(count), m_fill(std::move(fill)), m_fillIds(std::move(fillIds))
    {}

    const std::vector<Item>& items()
    {
        // m_fill is emptied before it runs, so a second call returns the same items. Its emptiness
        // also tells addIds() that the items are made.
        if (const auto fill = std::exchange(m_fill, {})) {
            m_fillIds = {};
            fill([this](const Item& item) { m_items.push_back(item); });
        }
        return m_items;
    }

    // Those that read() finds.
    void addIds(std::vector<qint64>& ids)
    {
        // Without m_fillIds the items have to be made; once they are made, their ids are parsed
        // from them rather than asked for again.
        if (!m_fill || !m_fillIds) {
            for (const Item& item : items())
                if (const qint64 id = recordIds::parse(item.id))
                    ids.push_back(id);
            return;
        }
        m_fillIds([&ids](quint64 id) {
            // 0 stands for a row without an id, and a number above the largest qint64 would turn
            // negative in the cast, so both are dropped.
            if (id > 0 && id <= quint64(std::numeric_limits<qint64>::max()))
                ids.push_back(qint64(id));
        });
    }

    const Kind kind;
    const imModul module;
    // The number announced, which serves to make room; the readers go by what the functions really
    // give.
    const qsizetype count;

private:
    std::function<void(const Writer::Adder& add)> m_fill;
    std::function<void(const Writer::IdAdder& addId)> m_fillIds;
    std::vector<Item> m_items;
};

} // namespace

void Writer::addLater(Kind kind, imModul module, qsizetype count, std::function<void(const Adder& add)> fill,
                      std::function<void(const IdAdder& addId)> fillIds)
{
    // The callback below adds a new item for every row, so the drag's own first item must have
    // been filled by add() before.
    if (m_count == 0 || count <= 0)
        return;
    // Noted without making an item, because finish() writes the mark before `fill` needs to have
    // run. m_count stays as it is: count() tells the items of add() alone.
    note({kind, module}, true);
    auto later = std::make_shared<LaterItems>(kind, module, count, std::move(fill), std::move(fillIds));
    // The pointer is handed over twice: the callback formats from it, and laterItemsOf() finds it
    // again as the drag's source.
    m_drag.DeferItems(
        int(count),
        [later](DragItem& drag) {
            for (const Item& item : later->items())
                addTo(drag, false, item);
        },
        later);
}

void Writer::note(std::pair<Kind, imModul> kind, bool found)
{
    // Set also for an item whose id cannot be read, so such items still take part in the choice of
    // the icon, though not in the mark.
    if (!m_first)
        m_first = kind;
    m_mixed = m_mixed || kind != *m_first;
    if (found && std::ranges::find(m_kinds, kind) == m_kinds.end())
        m_kinds.push_back(kind);
}

bool Writer::finish()
{
    if (m_count == 0)
        return false;
    // The mark has to lie on the first item, where isOwn() looks, while add() leaves the last one
    // current.
    m_drag.FirstItem();
    m_drag.SetPrivateRawData(kOwnMark, kindsMark(m_kinds));
    m_drag.SetDragPicture(iconFor(*m_first, m_mixed));
    return true;
}

namespace {

bool isOwn(const DragItem& drag)
{
    return !drag.PrivateRawDataAt(0, kOwnMark).isEmpty();
}

} // namespace

std::optional<Item> readCurrent(const DragItem& drag)
{
    return isOwn(drag) ? parse(drag.Text()) : std::nullopt;
}

namespace {

LaterItems* laterItemsOf(const DragItem& drag)
{
    // A null pointer where the source is of another type or absent. The drag's source keeps the
    // ownership, so the result must not outlive it.
    const auto* later = std::any_cast<std::shared_ptr<LaterItems>>(&drag.DeferredSource());
    return later ? later->get() : nullptr;
}

// The items that the drag has added, not those still to be added.
int addedCount(const DragItem& drag, const LaterItems* later)
{
    return later ? drag.AddedItemCount() : drag.ItemCount();
}

} // namespace

std::vector<Item> read(const DragItem& drag)
{
    std::vector<Item> items;
    if (!isOwn(drag))
        return items;
    // Those still to be added are taken from where the drag would format them, without formatting and parsing them.
    LaterItems* const later = laterItemsOf(drag);
    const int added = addedCount(drag, later);
    // The call of items() runs `fill` here, if nothing has before.
    items.reserve(size_t(added) + (later ? later->items().size() : 0));
    for (int index = 0; index < added; ++index)
        if (auto item = parse(drag.TextAt(index)))
            items.push_back(std::move(*item));
    if (later) {
        for (const Item& item : later->items())
            if (recordIds::parse(item.id) != 0)
                items.push_back(item);
    }
    return items;
}

Ids readIds(const DragItem& drag, const std::function<bool(Kind kind, imModul module)>& takes)
{
    Ids taken;
    if (!isOwn(drag))
        return taken;
    LaterItems* const later = laterItemsOf(drag);
    const int added = addedCount(drag, later);
    // Asked once for all later rows, since they share one kind and module; if refused, none of
    // their ids is fetched.
    const bool takesLater = later && takes(later->kind, later->module);
    // Not the drag's ItemCount(), which adds the items still to come.
    taken.ids.reserve(size_t(added) + (takesLater ? size_t(later->count) : 0));
    for (int index = 0; index < added; ++index) {
        auto item = parse(drag.TextAt(index));
        if (!item || !takes(item->kind, item->module))
            continue;
        // The id is read before the item is moved into taken.first, which would leave it without
        // its text.
        taken.ids.push_back(recordIds::parse(item->id));
        if (!taken.first)
            taken.first = std::move(item);
    }
    if (takesLater)
        later->addIds(taken.ids);
    return taken;
}

void forEachId(const DragItem& drag, const std::function<bool(Kind kind, imModul module)>& takes,
               const std::function<void(Kind kind, imModul module, qint64 id)>& each)
{
    if (!isOwn(drag))
        return;
    LaterItems* const later = laterItemsOf(drag);
    const int added = addedCount(drag, later);
    for (int index = 0; index < added; ++index)
        if (const auto item = parse(drag.TextAt(index)); item && takes(item->kind, item->module))
            each(item->kind, item->module, recordIds::parse(item->id));
    if (later && takes(later->kind, later->module)) {
        // The ids are gathered first, so `each` runs only after the writer's function has
        // returned.
        std::vector<qint64> ids;
        later->addIds(ids);
        for (const qint64 id : ids)
            each(later->kind, later->module, id);
    }
}

std::vector<std::pair<Kind, imModul>> kinds(const DragItem& drag)
{
    std::vector<std::pair<Kind, imModul>> kinds;
    if (!isOwn(drag))
        return kinds;
    // The mark "," splits into two empty parts, neither of which has a kind and a module, so it
    // gives an empty list.
    for (const QByteArray& each : drag.PrivateRawDataAt(0, kOwnMark).split(',')) {
        const QByteArrayList parts = each.split(':');
        if (parts.size() == 2)
            kinds.emplace_back(Kind(parts[0].toInt()), imModul(parts[1].toLongLong()));
    }
    return kinds;
}

} // namespace dragPayload
