// One row of a settings table: its key, and the conversions between the stored text and the member that holds it.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class RowSet;

class Setting {
public:
    Setting(const char* key, QString& text);
    Setting(const char* key, qint64& number);
    // True only for "TRUE". An empty text leaves the default.
    Setting(const char* key, bool& flag);

    // False only for "FALSE".
    static Setting trueUnlessFalse(const char* key, bool& flag);
    // Not written unless above 0.
    static Setting positive(const char* key, qint64& number);
    static Setting base64(const char* key, QString& text);
    // Stored wrapped. A stored text that cannot be unwrapped goes to `foreign` and is written back as it was, until
    // there is a new password to take its place.
    static Setting password(const char* key, QString& password, QString& foreign);
    // A recent connection (recent_connection.h), whose password is written in the present wrapped form.
    static Setting recentConnection(const char* key, QString& text);

    // Any other conversion.
    static Setting custom(const char* key, std::function<void(const QString& stored)> read,
                          std::function<std::optional<QString>()> write);

    // Takes over the rows (keyname, setting) whose keys are among the settings, ignoring case.
    static void loadAll(const std::vector<Setting>& settings, RowSet& rows);

    const QString& key() const { return m_key; }
    // Nothing if no row is to be written.
    std::optional<QString> storedText() const { return m_write(); }
    // Whether a stored row already says what `written` would: the same text, or for a value sealed under a new nonce
    // at every writing, a text of the present form that opens to the same value.
    bool holds(const QString& stored, const QString& written) const;
    // For a value sealed anew at every writing: `open` gives what a sealed text holds, or nothing.
    Setting sealedWith(std::function<std::optional<QString>(const QString& sealed)> open) &&;

private:
    using Reader = std::function<void(const QString& stored)>;
    using Writer = std::function<std::optional<QString>()>;

    Setting(const char* key, Reader read, Writer write);

    QString m_key;
    Reader m_read;
    Writer m_write;
    std::function<std::optional<QString>(const QString& sealed)> m_open;
};
