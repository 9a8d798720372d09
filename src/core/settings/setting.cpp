/*
 * Converts rows of a settings table into the variables of their owner and back. Each Setting pairs
 * a key with a reader and a writer, and most of these capture a variable by reference, so it has
 * to outlive the Setting. loadAll runs the readers, storedText the writers, and holds() tells
 * whether a stored row already says what would be written.
 */
#include "core/settings/setting.h"

#include "core/settings/recent_connection.h"
#include "core/util/cipher.h"
#include "core/util/logging.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"

Setting::Setting(const char* key, Reader read, Writer write)
    : m_key(key), m_read(std::move(read)), m_write(std::move(write))
{}

Setting::Setting(const char* key, QString& text)
    : Setting(
          key, [&text](const QString& stored) { text = stored; }, [&text] { return text; })
{}

Setting::Setting(const char* key, qint64& number)
    : Setting(
          key, [&number](const QString& stored) { number = number::toInteger(stored); },
          [&number] { return QString::number(number); })
{}

Setting::Setting(const char* key, bool& flag) : m_key(key)
{
    m_read = [&flag](const QString& stored) {
        if (!stored.isEmpty())
            flag = text::same(stored, "TRUE");
    };
    m_write = [&flag] { return QString(flag ? "TRUE" : "FALSE"); };
}

Setting Setting::trueUnlessFalse(const char* key, bool& flag)
{
    // Only the reader is replaced; the writer still gives TRUE or FALSE. An empty text means true
    // here, where the plain flag would keep its default.
    Setting setting(key, flag);
    setting.m_read = [&flag](const QString& stored) { flag = !text::same(stored, "FALSE"); };
    return setting;
}

Setting Setting::positive(const char* key, qint64& number)
{
    Setting setting(key, number);
    // With 5 the row holds "5"; with 0 or -1 there is no row to write. Reading is as for any
    // number.
    setting.m_write = [&number] { return number > 0 ? std::optional(QString::number(number)) : std::nullopt; };
    return setting;
}

Setting Setting::base64(const char* key, QString& text)
{
    const auto read = [&text](const QString& stored) {
        text = QString::fromUtf8(encoding::fromBase64(stored.toLatin1()));
    };
    return {key, read, [&text] { return QString::fromLatin1(encoding::toBase64(text.toUtf8())); }};
}

Setting Setting::password(const char* key, QString& password, QString& foreign)
{
    // A text that opens fills `password` and empties `foreign`; one that does not does the
    // reverse.
    const auto read = [&password, &foreign](const QString& stored) {
        const auto plain = im::pwTryDecrypt(stored);
        password = plain.value_or(QString());
        foreign = plain ? QString() : stored;
        if (!plain)
            im::logError("[Setting.Load] " + im::foreignKeyMessage("A stored credential"));
    };
    // A password of blanks alone counts as none, so `foreign` is written back. Writing a real one
    // drops `foreign` for good.
    const auto write = [&password, &foreign] {
        if (password.trimmed().isEmpty())
            return foreign;
        foreign.clear();
        return im::pwEncrypt(password);
    };
    return Setting(key, read, write).sealedWith(im::pwTryDecrypt);
}

Setting Setting::recentConnection(const char* key, QString& text)
{
    // An empty text stays empty and is not turned into a row of commas. Otherwise writing also
    // updates the variable, so that it matches the row.
    const auto write = [&text] {
        if (text.isEmpty())
            return text;
        RecentConnection connection = RecentConnection::parse(text);
        connection.wrappedPassword = im::pwRewrapped(connection.wrappedPassword);
        return text = connection.toText();
    };
    return {key, [&text](const QString& stored) { text = stored; }, write};
}

Setting Setting::custom(const char* key, Reader read, Writer write)
{
    return {key, std::move(read), std::move(write)};
}

bool Setting::holds(const QString& stored, const QString& written) const
{
    if (stored == written)
        return true;
    // A value wrapped in an older form never counts as held, so that it gets written anew in the
    // present one.
    if (!m_open || !im::isWrappedInThePresentForm(stored))
        return false;
    const auto before = m_open(stored);
    const auto after = m_open(written);
    return before && after && *before == *after;
}

Setting Setting::sealedWith(std::function<std::optional<QString>(const QString& sealed)> open) &&
{
    m_open = std::move(open);
    return std::move(*this);
}

void Setting::loadAll(const std::vector<Setting>& settings, RowSet& rows)
{
    // A setting without a row keeps its value, and a row with an unknown key is ignored. If a key
    // comes twice, the later row is read over the earlier.
    for (const RowSet& row : rows) {
        const QString key = row.Column("keyname").StringValue();
        const auto known =
            std::ranges::find_if(settings, [&](auto& setting) { return text::same(setting.m_key, key); });
        if (known != settings.end())
            known->m_read(row.Column("setting").StringValue());
    }
}
