/*
 * Reads go straight to the desktop's current content. Writes gather in the object: each setter
 * stores its value and then offers everything set so far. A text set first thus stays beside a
 * picture set later.
 */
#include "platform/ui/graphics/clipboard.h"

#include "platform/base/text.h"
#include "platform/ui/graphics/picture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QMimeData& content()
{
    // Stands in when the toolkit has no data, so that callers need no null check.
    static const QMimeData nothing;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? *data : nothing;
}

} // namespace

bool Clipboard::TextAvailable() const
{
    return content().hasText();
}

QString Clipboard::Text() const
{
    return content().text();
}

void Clipboard::SetText(const QString& text)
{
    m_text = text::replaceLineEndings(text, "\n");
    publish();
}

bool Clipboard::PictureAvailable() const
{
    return content().hasImage();
}

Ref<Picture> Clipboard::Picture() const
{
    const auto image = content().imageData().value<QImage>();
    if (image.isNull())
        return {};
    return makeRef<::Picture>(image);
}

void Clipboard::SetPicture(const Ref<::Picture>& picture)
{
    // An empty reference withdraws the picture alone, since publish() leaves out a null image.
    m_image = picture ? picture->image() : QImage();
    publish();
}

bool Clipboard::RawDataAvailable(const QString& type) const
{
    return content().hasFormat(type);
}

QByteArray Clipboard::RawData(const QString& type) const
{
    return content().data(type);
}

void Clipboard::SetRawData(const QString& type, const QByteArray& data)
{
    m_rawData[type] = data;
    publish();
}

void Clipboard::publish() const
{
    auto data = std::make_unique<QMimeData>();
    if (m_text)
        data->setText(*m_text);
    if (!m_image.isNull())
        data->setImageData(m_image);
    // Comes last, so that bytes given as text/plain replace the text set above.
    for (const auto& [type, bytes] : m_rawData.asKeyValueRange())
        data->setData(type, bytes);
    // The clipboard takes ownership.
    QGuiApplication::clipboard()->setMimeData(data.release());
}
