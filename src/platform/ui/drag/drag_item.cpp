#include "platform/ui/drag/drag_item.h"

#include "platform/base/text.h"
#include "platform/ui/graphics/picture.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Marks a drag as ours, and keeps one that has nothing for other programs from being empty.
const QString kOwnType = "application/x-desktop-drag-items";

QStringList localPaths(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

DragItem::DragItem(int left, int top, int width, int height, Ref<::Picture> dragPicture)
    : m_dragPicture(std::move(dragPicture))
{
    AddItem(left, top, width, height);
}

void DragItem::AddItem(int left, int top, int width, int height)
{
    m_current = m_items.size();
    m_items.emplace_back().rectangle = QRect(left, top, width, height);
}

bool DragItem::NextItem()
{
    if (m_current + 1 >= m_items.size())
        return false;
    ++m_current;
    return true;
}

bool DragItem::RawDataAvailable(const QString& type) const
{
    return item().rawData.contains(type) || item().privateData.contains(type);
}

bool DragItem::hasContent() const
{
    return std::ranges::any_of(m_items, [](const Item& each) {
        return each.text || !each.path.isEmpty() || each.picture || !each.rawData.isEmpty() ||
               !each.privateData.isEmpty();
    });
}

void DragItem::placeAt(QPoint point)
{
    for (auto& each : m_items)
        each.rectangle.moveTopLeft(point);
}

std::unique_ptr<QMimeData> DragItem::toMimeData() const
{
    auto data = std::make_unique<QMimeData>();
    data->setData(kOwnType, QByteArray::number(ItemCount()));
    QStringList texts;
    QList<QUrl> files;
    for (const auto& each : m_items) {
        if (each.text)
            texts << text::replaceLineEndings(*each.text, "\n");
        if (!each.path.isEmpty())
            files << QUrl::fromLocalFile(each.path);
        if (each.picture && !data->hasImage())
            data->setImageData(each.picture->image());
        for (const auto& [type, bytes] : each.rawData.asKeyValueRange())
            data->setData(type, bytes);
    }
    if (!texts.isEmpty())
        data->setText(texts.join(u'\n'));
    if (!files.isEmpty())
        data->setUrls(files);
    return data;
}

DragItem DragItem::fromMimeData(const QMimeData& data)
{
    DragItem drag;
    // File managers also offer their files' addresses as text, which would win over the files.
    if (const QStringList paths = localPaths(data); !paths.isEmpty()) {
        drag.m_items.resize(size_t(paths.size()));
        for (qsizetype index = 0; index < paths.size(); ++index)
            drag.m_items[size_t(index)].path = paths[index];
        return drag;
    }
    if (data.hasText())
        drag.SetText(data.text());
    if (const auto image = data.imageData().value<QImage>(); !image.isNull())
        drag.SetPicture(makeRef<::Picture>(image));
    // Every format is a round trip to the sender, who may offer a picture in dozens of them.
    for (const QString& type : data.formats())
        if (type.startsWith(u"text/") || type.startsWith(u"application/"))
            drag.SetRawData(type, data.data(type));
    return drag;
}
