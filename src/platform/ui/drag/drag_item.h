// What a drag carries: one or more items, each with text, a file, a picture or raw data. The
// accessors work on the current item; a receiver starts at the first and goes on with NextItem.
//
//     DragItem drag(x, y, 48, 48, icon);
//     drag.SetText("first");
//     drag.AddItem(x, y, 48, 48);
//     drag.SetText("second");
//     drag.Drag();
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/base/ref.h"

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Picture;
class QMimeData;

class DragItem {
public:
    // The `action` of the drag events.
    enum Types { DragActionDefault = 0, DragActionCopy = 1, DragActionMove = 2, DragActionLink = 3 };

    explicit DragItem(int left = 0, int top = 0, int width = 0, int height = 0, Ref<::Picture> dragPicture = {});

    // Appends an item and makes it the current one.
    void AddItem(int left = 0, int top = 0, int width = 0, int height = 0);
    // Room for that many items, for a writer that knows how many it adds.
    void ReserveItems(int count) { m_items.reserve(size_t(count)); }
    // Items that are added only when they are needed, so that a drag of a million rows starts without them: `fill`
    // adds up to `count` of them after the last item with AddItem and the setters, each with a text and nothing else.
    // It runs once, when a receiver goes past the items that are there or counts them, when another program asks for
    // the text, or when the writer calls AddDeferredItems, as it must before what they are read from changes. A drag
    // that ends without any of that forgets them, unless another program took it.
    // `source` is what the writer reads them from, for a receiver of its own that can take them from there instead.
    void DeferItems(int count, std::function<void(DragItem&)> fill, std::any source = {});
    void AddDeferredItems();
    // The source of the items that DeferItems has not added yet; empty once they are added.
    const std::any& DeferredSource() const { return m_deferredSource; }
    // The items that are there, without those still deferred.
    int AddedItemCount() const { return int(m_items.size()); }
    // False, and no move, at the last item.
    bool NextItem();
    void FirstItem() { m_current = 0; }
    int ItemCount() const;

    bool TextAvailable() const { return item().text.has_value(); }
    QString Text() const { return item().text.value_or(QString()); }
    // That of any item, from the first, without moving to it.
    QString TextAt(int index) const { return itemAt(index).text.value_or(QString()); }
    void SetText(const QString& text) { changed().text = text; }
    // Those of all items that have one, in order.
    std::vector<QString> itemTexts() const;

    bool FolderItemAvailable() const { return !item().path.isEmpty(); }
    ::FolderItem FolderItem() const { return ::FolderItem(item().path); }
    void SetFolderItem(const ::FolderItem& file) { changed().path = file.NativePath(); }

    bool PictureAvailable() const { return bool(item().picture); }
    Ref<::Picture> Picture() const { return item().picture; }
    void SetPicture(Ref<::Picture> picture) { changed().picture = std::move(picture); }

    // Types are MIME types. Private data never leaves this program.
    bool RawDataAvailable(const QString& type) const;
    QByteArray RawData(const QString& type) const { return item().rawData.value(type); }
    void SetRawData(const QString& type, const QByteArray& data) { changed().rawData[type] = data; }
    QByteArray PrivateRawData(const QString& type) const { return item().privateData.value(type); }
    QByteArray PrivateRawDataAt(int index, const QString& type) const { return itemAt(index).privateData.value(type); }
    void SetPrivateRawData(const QString& type, const QByteArray& data) { changed().privateData[type] = data; }

    // For a receiver, DropLeft and DropTop are the pointer's place in the receiving control.
    int DropLeft() const { return m_placedAt ? m_placedAt->x() : item().rectangle.x(); }
    int DropTop() const { return m_placedAt ? m_placedAt->y() : item().rectangle.y(); }
    int DropWidth() const { return item().rectangle.width(); }
    int DropHeight() const { return item().rectangle.height(); }
    void SetDropLeft(int left) { placed().rectangle.moveLeft(left); }
    void SetDropTop(int top) { placed().rectangle.moveTop(top); }
    void SetDropWidth(int width) { item().rectangle.setWidth(width); }
    void SetDropHeight(int height) { item().rectangle.setHeight(height); }

    // Travels beside the pointer. Receivers may change it while the drag is over them.
    Ref<::Picture> DragPicture() const { return m_dragPicture; }
    void SetDragPicture(Ref<::Picture> picture) { m_dragPicture = std::move(picture); }

    // Runs the drag and returns when it is over and a receiver in this program has handled the drop.
    // True when somebody took it. Call it while the mouse button is down; it does nothing during another drag.
    bool Drag();
    static bool isDragging();

    // For the drag machinery: whether any item has content, what the items hold between them, the form in which other
    // programs see and send drags, and the pointer's place for all items.
    bool hasContent() const;
    struct Contents {
        bool text, files, pictures;
        QStringList rawTypes;
    };
    // Known without walking the items again until one of them changes: a drag of a million rows is asked at each
    // control that the pointer passes.
    const Contents& contents() const;
    // Other programs ask this item for the text while the drag runs; endOffer() makes it hold the text itself, when
    // `taken` says that another program took the drop, or forget it, before the item goes.
    std::unique_ptr<QMimeData> toMimeData();
    void endOffer(bool taken);
    static DragItem fromMimeData(const QMimeData& data);
    void placeAt(QPoint point);

private:
    struct Item {
        QRect rectangle;
        std::optional<QString> text;
        QString path;
        Ref<::Picture> picture;
        QMap<QString, QByteArray> rawData;
        QMap<QString, QByteArray> privateData;
    };

    // The items of DeferItems, added first if `index` is beyond those that are there.
    const Item& itemAt(int index) const;
    Item& item() { return m_items[m_current]; }
    const Item& item() const { return m_items[m_current]; }
    Item& changed()
    {
        m_contents.reset();
        return item();
    }
    // Writes the place of placeAt() into every item, as before one of them moves or a new one comes; placed() gives
    // the current item after it.
    void applyPlace();
    Item& placed();

    std::vector<Item> m_items;
    size_t m_current = 0;
    Ref<::Picture> m_dragPicture;
    mutable std::optional<Contents> m_contents;
    // Where placeAt() put every item: moving a million items at each step of the pointer would hold the window.
    std::optional<QPoint> m_placedAt;
    // Those of DeferItems, which the receivers' reading calls add.
    std::function<void(DragItem&)> m_deferred;
    int m_deferredCount = 0;
    std::any m_deferredSource;
    QPointer<QObject> m_offered;
};
