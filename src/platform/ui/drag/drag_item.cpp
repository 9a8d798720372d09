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
// rows would wait for it at its start and the program's own drop never reads it.
class ItemTexts : public QMimeData {
public:
    explicit ItemTexts(DragItem& source) : m_source(&source) {}

    bool hasFormat(const QString& type) const override
    {
        return type == kPlainText ? hasText() : QMimeData::hasFormat(type);
    }

    // Where setText() would have put it, before the files.
    QStringList formats() const override
    {
        QStringList types = QMimeData::formats();
        if (hasText() && !types.contains(kPlainText)) {
            const qsizetype files = types.indexOf(u"text/uri-list");
            types.insert(files < 0 ? types.size() : files, kPlainText);
        }
        return types;
    }

    // The drag is ending: the text is made now if another program took it, and otherwise no one will ask for it.
    void letGo(bool taken)
    {
        if (taken && m_source && m_source->contents().text)
            join();
        m_source = nullptr;
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override
    {
        if (type != kPlainText || !hasText())
            return QMimeData::retrieveData(type, wanted);
        if (!m_joined)
            join();
        return *m_joined;
    }

private:
    bool hasText() const { return m_joined || (m_source && m_source->contents().text); }

    void join() const
    {
        const std::vector<QString> texts = m_source->itemTexts();
        qsizetype length = qsizetype(texts.size());
        for (const QString& text : texts)
            length += text.size();
        QString& joined = m_joined.emplace();
        joined.reserve(length);
        for (const QString& text : texts) {
            if (&text != &texts.front())
                joined += u'\n';
            joined += text.contains(u'\r') ? text::replaceLineEndings(text, "\n") : text;
        }
    }

    DragItem* m_source;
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

void DragItem::DeferItems(int count, std::function<void(DragItem&)> fill, std::any source)
{
    AddDeferredItems();
    m_contents.reset();
    m_deferred = std::move(fill);
    m_deferredCount = m_deferred ? std::max(count, 0) : 0;
    m_deferredSource = m_deferred ? std::move(source) : std::any();
}

void DragItem::AddDeferredItems()
{
    const auto fill = std::exchange(m_deferred, {});
    const int count = std::exchange(m_deferredCount, 0);
    m_deferredSource.reset();
    if (!fill)
        return;
    // The receiver that asked stays where it was, at the place that it was given for all items.
    const size_t current = m_current;
    const auto place = m_placedAt;
    m_items.reserve(m_items.size() + size_t(count));
    fill(*this);
    m_current = current;
    if (place)
        placeAt(*place);
    m_contents.reset();
}

int DragItem::ItemCount() const
{
    const_cast<DragItem*>(this)->AddDeferredItems();
    return int(m_items.size());
}

const DragItem::Item& DragItem::itemAt(int index) const
{
    if (index < 0 || size_t(index) >= m_items.size())
        const_cast<DragItem*>(this)->AddDeferredItems();
    return m_items.at(size_t(index));
}

std::vector<QString> DragItem::itemTexts() const
{
    const_cast<DragItem*>(this)->AddDeferredItems();
    std::vector<QString> texts;
    for (const auto& each : m_items)
        if (each.text)
            texts.push_back(*each.text);
    return texts;
}

bool DragItem::NextItem()
{
    if (m_current + 1 >= m_items.size())
        AddDeferredItems();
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
    // The deferred items hold a text each.
    Contents& held = m_contents.emplace(Contents{bool(m_deferred), false, false, {}});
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

std::unique_ptr<QMimeData> DragItem::toMimeData()
{
    QList<QUrl> files;
    auto data = std::make_unique<ItemTexts>(*this);
    m_offered = data.get();
    data->setData(kOwnType, QByteArray::number(qsizetype(m_items.size()) + m_deferredCount));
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

void DragItem::endOffer(bool taken)
{
    if (auto* offered = dynamic_cast<ItemTexts*>(m_offered.data()))
        offered->letGo(taken);
    m_offered = nullptr;
    m_deferred = {};
    m_deferredCount = 0;
    m_deferredSource.reset();
    m_contents.reset();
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
