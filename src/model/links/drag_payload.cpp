#include "model/links/drag_payload.h"

#include "core/pictures/pictures.h"
#include "model/links/record_ids.h"
#include "platform/ui/drag/drag_item.h"

namespace dragPayload {
namespace {

constexpr int kIconSize = 48;
const QString kSeparator = QStringLiteral("}{");
// Private data never leaves the program, so no other can forge it.
const QString kOwnMark = QStringLiteral("application/x-kalvora-box-item");

// What stands before the id, between id and text, and after the text.
struct Form {
    QString opening, middle, closing;
};

Form formOf(Kind kind, const ModuleInfo& module)
{
    switch (kind) {
    case Kind::listRecord: return {module.word + kSeparator, kSeparator, kSeparator + "#" + module.code + "#"};
    case Kind::linkBoxRecord: return {{}, kSeparator, kSeparator + "£" + module.code + "£"};
    case Kind::linkBoxFolder: return {{}, kSeparator, kSeparator + "$" + module.code + "$"};
    case Kind::treeFolder: break;
    }
    return {{}, "{" + module.code + "}", {}};
}

std::optional<Item> parseAs(Kind kind, const ModuleInfo& module, const QString& text)
{
    const Form form = formOf(kind, module);
    if (!text.startsWith(form.opening) || !text.endsWith(form.closing))
        return std::nullopt;
    const QString inner = text.chopped(form.closing.size()).mid(form.opening.size());
    const qsizetype idLength = inner.indexOf(form.middle);
    if (idLength < 0 || recordIds::parse(inner.left(idLength)) == 0)
        return std::nullopt;
    return Item{kind, module.module, inner.left(idLength), inner.mid(idLength + form.middle.size())};
}

Ref<Picture> iconFor(const std::vector<Item>& items)
{
    const Item& first = items.front();
    const auto isLikeFirst = [&](const Item& item) { return item.kind == first.kind && item.module == first.module; };
    if (!std::ranges::all_of(items, isLikeFirst))
        return pictures::named("ico_Copy", kIconSize);
    return first.isFolder() ? pictures::moduleFolderIcon(first.module, kIconSize)
                            : pictures::moduleIcon(first.module, kIconSize);
}

} // namespace

QString format(const Item& item)
{
    const Form form = formOf(item.kind, moduleInfo(item.module));
    return form.opening + item.id + form.middle + item.text + form.closing;
}

std::optional<Item> parse(const QString& text)
{
    for (const Kind kind : {Kind::listRecord, Kind::linkBoxRecord, Kind::linkBoxFolder, Kind::treeFolder})
        for (const ModuleInfo& module : modules())
            if (auto item = parseAs(kind, module, text))
                return item;
    return std::nullopt;
}

bool write(DragItem& drag, const std::vector<Item>& items)
{
    if (items.empty())
        return false;
    for (const Item& item : items) {
        if (&item != &items.front())
            drag.AddItem();
        drag.SetDropWidth(kIconSize);
        drag.SetDropHeight(kIconSize);
        drag.SetText(format(item));
        drag.SetPrivateRawData(kOwnMark, "1");
    }
    drag.FirstItem();
    drag.SetDragPicture(iconFor(items));
    return true;
}

std::optional<Item> readCurrent(const DragItem& drag)
{
    return drag.PrivateRawData(kOwnMark).isEmpty() ? std::nullopt : parse(drag.Text());
}

std::vector<Item> read(const DragItem& drag)
{
    std::vector<Item> items;
    DragItem cursor = drag;
    cursor.FirstItem();
    do {
        if (auto item = readCurrent(cursor))
            items.push_back(std::move(*item));
    } while (cursor.NextItem());
    return items;
}

} // namespace dragPayload
