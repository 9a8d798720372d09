// What the compose window's sources share and nobody else needs.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/base/ref.h"

#include <QString>

#include <mutex>

namespace mail {

// A text that a worker leaves for the main thread.
class SharedText {
public:
    void set(const QString& text)
    {
        std::lock_guard lock(m_lock);
        m_text = text;
    }
    QString take()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_text, QString());
    }
    bool isEmpty()
    {
        std::lock_guard lock(m_lock);
        return m_text.isEmpty();
    }

private:
    std::mutex m_lock;
    QString m_text;
};

// The tag of an attachment row: the file, and whether it is a file box's own copy.
class Attachment : public Object {
public:
    Attachment(FolderItem file, bool fromFilebox) : file(std::move(file)), fromFilebox(fromFilebox) {}
    const FolderItem file;
    const bool fromFilebox;
};

// Outside text for one line of the log or a message: control characters become spaces.
inline QString shown(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    return text;
}

// Attachments above this size in all are refused before anything is read: mail servers take far less, and the
// message would be held several times over while it is encoded and sent.
constexpr qint64 kMaxAttachmentBytes = 50LL * 1000 * 1000;

} // namespace mail
