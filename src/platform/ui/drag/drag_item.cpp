#include "platform/ui/drag/drag_item.h"

#include "platform/base/text.h"
#include "platform/ui/graphics/picture.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Marks a drag as ours, and keeps one that has nothing for other programs from being empty.
const QString kOwnType = "application/x-desktop-drag-items";

const QString kPlainText = QStringLiteral("text/plain");

// The items' texts, one to a line, as other programs get them: made when one of them asks, since a drag of a million
// rows would wait for it at its start and the program's own drop never reads it. The texts are the items' own, shared.
class ItemTexts : public QMimeData {
public:
    explicit ItemTexts(std::vector<QString> texts) : m_texts(std::move(texts)) {}

    bool hasFormat(const QString& type) const override
    {
        return type == kPlainText ? !m_texts.empty() : QMimeData::hasFormat(type);
    }

    // Where setText() would have put it, before the files.
    QStringList formats() const override
    {
        QStringList types = QMimeData::formats();
        if (!m_texts.empty() && !types.contains(kPlainText)) {
            const qsizetype files = types.indexOf(u"text/uri-list");
            types.insert(files < 0 ? types.size() : files, kPlainText);
        }
        return types;
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override
    {
        if (type != kPlainText || m_texts.empty())
            return QMimeData::retrieveData(type, wanted);
        if (!m_joined) {
            qsizetype length = qsizetype(m_texts.size());
            for (const QString& text : m_texts)
                length += text.size();
            QString& joined = m_joined.emplace();
            joined.reserve(length);
            for (const QString& text : m_texts) {
                if (&text != &m_texts.front())
                    joined += u'\n';
                joined += text.contains(u'\r') ? text::replaceLineEndings(text, "\n") : text;
            }
        }
        return *m_joined;
    }

private:
    std::vector<QString> m_texts;
    mutable std::optional<QString> m_joined;
};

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
    applyPlace();
    m_contents.reset();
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
    const Contents& held = contents();
    return held.text || held.files || held.pictures || !held.rawTypes.isEmpty();
}

const DragItem::Contents& DragItem::contents() const
{
    if (m_contents)
        return *m_contents;
    Contents& held = m_contents.emplace(Contents{false, false, false, {}});
    for (const auto& each : m_items) {
        held.text = held.text || each.text;
        held.files = held.files || !each.path.isEmpty();
        held.pictures = held.pictures || each.picture;
        for (const auto* types : {&each.rawData, &each.privateData})
            for (auto type = types->keyBegin(); type != types->keyEnd(); ++type)
                if (!held.rawTypes.contains(*type))
                    held.rawTypes << *type;
    }
    return held;
}

void DragItem::placeAt(QPoint point)
{
    m_placedAt = point;
}

void DragItem::applyPlace()
{
    if (const auto point = std::exchange(m_placedAt, std::nullopt))
        for (auto& each : m_items)
            each.rectangle.moveTopLeft(*point);
}

DragItem::Item& DragItem::placed()
{
    applyPlace();
    return item();
}

std::unique_ptr<QMimeData> DragItem::toMimeData() const
{
    std::vector<QString> texts;
    QList<QUrl> files;
    for (const auto& each : m_items)
        if (each.text)
            texts.push_back(*each.text);
    auto data = std::make_unique<ItemTexts>(std::move(texts));
    data->setData(kOwnType, QByteArray::number(ItemCount()));
    for (const auto& each : m_items) {
        if (!each.path.isEmpty())
            files << QUrl::fromLocalFile(each.path);
        if (each.picture && !data->hasImage())
            data->setImageData(each.picture->image());
        for (const auto& [type, bytes] : each.rawData.asKeyValueRange())
            data->setData(type, bytes);
    }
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
