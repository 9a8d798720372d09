#include "model/links/drag_payload.h"

#include "core/pictures/pictures.h"
#include "model/links/record_ids.h"
#include "platform/ui/drag/drag_item.h"

#include <algorithm>
#include <any>
#include <map>
#include <memory>

namespace dragPayload {
namespace {

constexpr int kIconSize = 48;
const QString kSeparator = QStringLiteral("}{");
// Private data never leaves the program, so no other can forge it. The first item carries it for all, with the
// kinds and modules of the items that read() finds, as "kind:module" joined by ",".
const QString kOwnMark = QStringLiteral("application/x-kalvora-box-item");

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
    return {{}, "{" + module.code + "}", {}};
}

constexpr Kind kKinds[] = {Kind::listRecord, Kind::linkBoxRecord, Kind::linkBoxFolder, Kind::treeFolder};

// Made once: a drag of a million rows formats and parses a million texts.
const Form& formOf(Kind kind, const ModuleInfo& module)
{
    static const auto forms = [] {
        std::map<std::pair<Kind, imModul>, Form> made;
        for (const Kind each : kKinds)
            for (const ModuleInfo& info : modules())
                made.emplace(std::pair(each, info.module), makeForm(each, info));
        return made;
    }();
    return forms.at({kind, module.module});
}

std::optional<Item> parseAs(Kind kind, const ModuleInfo& module, const QString& text)
{
    const Form& form = formOf(kind, module);
    if (!text.startsWith(form.opening) || !text.endsWith(form.closing))
        return std::nullopt;
    const QStringView inner = QStringView(text).chopped(form.closing.size()).mid(form.opening.size());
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
    return Item{first.first, first.second, {}, {}}.isFolder() ? pictures::moduleFolderIcon(first.second, kIconSize)
                                                              : pictures::moduleIcon(first.second, kIconSize);
}

} // namespace

QString format(const Item& item)
{
    const Form& form = formOf(item.kind, moduleInfo(item.module));
    QString text;
    text.reserve(form.opening.size() + item.id.size() + form.middle.size() + item.text.size() + form.closing.size());
    text.append(form.opening).append(item.id).append(form.middle).append(item.text).append(form.closing);
    return text;
}

std::optional<Item> parse(const QString& text)
{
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
    addTo(m_drag, m_count++ == 0, item);
    // Only those that read() finds.
    note({item.kind, item.module}, recordIds::parse(item.id) != 0);
}

namespace {

// The items of addLater(), made once: read() takes them as they are, and the drag's own items, which other receivers
// read, are formatted from them.
class LaterItems {
public:
    explicit LaterItems(std::function<void(const Writer::Adder& add)> fill) : m_fill(std::move(fill)) {}

    const std::vector<Item>& items()
    {
        if (const auto fill = std::exchange(m_fill, {}))
            fill([this](const Item& item) { m_items.push_back(item); });
        return m_items;
    }

private:
    std::function<void(const Writer::Adder& add)> m_fill;
    std::vector<Item> m_items;
};

} // namespace

void Writer::addLater(Kind kind, imModul module, qsizetype count, std::function<void(const Adder& add)> fill)
{
    if (m_count == 0 || count <= 0)
        return;
    note({kind, module}, true);
    auto later = std::make_shared<LaterItems>(std::move(fill));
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

std::vector<Item> read(const DragItem& drag)
{
    std::vector<Item> items;
    if (!isOwn(drag))
        return items;
    // Those still to be added are taken from where the drag would format them, without formatting and parsing them.
    const auto* later = std::any_cast<std::shared_ptr<LaterItems>>(&drag.DeferredSource());
    const int added = later ? drag.AddedItemCount() : drag.ItemCount();
    items.reserve(size_t(added) + (later ? (*later)->items().size() : 0));
    for (int index = 0; index < added; ++index)
        if (auto item = parse(drag.TextAt(index)))
            items.push_back(std::move(*item));
    if (later) {
        for (const Item& item : (*later)->items())
            if (recordIds::parse(item.id) != 0)
                items.push_back(item);
    }
    return items;
}

std::vector<std::pair<Kind, imModul>> kinds(const DragItem& drag)
{
    std::vector<std::pair<Kind, imModul>> kinds;
    if (!isOwn(drag))
        return kinds;
    for (const QByteArray& each : drag.PrivateRawDataAt(0, kOwnMark).split(',')) {
        const QByteArrayList parts = each.split(':');
        if (parts.size() == 2)
            kinds.emplace_back(Kind(parts[0].toInt()), imModul(parts[1].toLongLong()));
    }
    return kinds;
}

} // namespace dragPayload
