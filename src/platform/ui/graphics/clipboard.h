// The desktop's clipboard. What is set through one object is offered together, as one content:
//     Clipboard().SetText("…");
#pragma once

#include "platform/base/ref.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

#include <optional>

class Picture;

class Clipboard {
public:
    bool TextAvailable() const;
    QString Text() const;
    // Line ends become LF, as other programs expect.
    void SetText(const QString& text);

    bool PictureAvailable() const;
    Ref<::Picture> Picture() const;
    void SetPicture(const Ref<::Picture>& picture);

    // Types are MIME types.
    bool RawDataAvailable(const QString& type) const;
    QByteArray RawData(const QString& type) const;
    void SetRawData(const QString& type, const QByteArray& data);

private:
    void publish() const;

    std::optional<QString> m_text;
    QImage m_image;
    QMap<QString, QByteArray> m_rawData;
};
