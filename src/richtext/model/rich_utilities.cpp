/*
 * Helpers for ids, attribute values as text, word bounds, text clean-up and text files. Apart from
 * the id counter, which getNewID and setLastID share, they keep no state between calls. Values
 * that cannot be read become a default instead of an error, and a file that cannot be read gives
 * false.
 */
#include "richtext/model/rich_utilities.h"

#include "platform/base/files/folder_item.h"
#include "platform/base/files/streams.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/ui/input/mouse.h"

#include <QOperatingSystemVersion>

#include <cmath>

namespace {

constexpr qint64 kLastID = 2147483647;
constexpr int kTicksPerSecond = 60;

qint64 g_nextID = 0;
bool isControlToStrip(QChar c)
{
    const ushort u = c.unicode();
    return u <= 0x1F && u != '\t' && u != '\r';
}

} // namespace

namespace RichUtilities {

qint64 getNewID()
{
    // After the limit the ids begin again at 1, so an id can come round a second time.
    if (g_nextID >= kLastID)
        g_nextID = 0;
    return ++g_nextID;
}

void setLastID(qint64 id)
{
    // The next new id is one more: 41 here makes it 42.
    g_nextID = id;
}

QString booleanToString(bool value)
{
    return value ? "true" : "false";
}

bool stringToBoolean(const QString& text)
{
    return text::same(text, "true");
}

QString colorToString(const QColor& color)
{
    return QString("%1 %2 %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

QColor stringToColor(const QString& text, const QColor& fallback)
{
    const QStringList fields = text.split(' ');
    // A leading space also gives the fallback, as it makes the first field empty. Otherwise
    // missing parts are 0 and others are clamped: "300 128" gives 255, 128, 0.
    if (fields.isEmpty() || fields[0].isEmpty())
        return fallback;
    const auto component = [&](int index) {
        return index < fields.size() ? int(std::clamp<qint64>(number::toInteger(fields[index]), 0, 255)) : 0;
    };
    return QColor(component(0), component(1), component(2));
}

QString numberToString(double value)
{
    return number::str(value);
}

double stringToNumber(const QString& text)
{
    const double value = number::val(text.trimmed());
    return std::isfinite(value) ? value : 0;
}

qint64 flipScriptLevel(qint64 level, bool subscript)
{
    // Asking for the level already in force returns to normal; asking for the opposite one goes
    // straight across, as from -1 to 1.
    if (subscript)
        return level >= 0 ? -1 : 0;
    return level <= 0 ? 1 : 0;
}

double getScaledLength(double length, double scale, double resolution)
{
    return length * resolution * scale;
}

bool isWordDivider(const QString& character)
{
    if (character.isEmpty())
        return false;
    const char32_t c = text::asc(character);
    // The apostrophe, 39, would fall in the first range below and split "don't" in two. Characters
    // above 127 count as part of a word.
    if (c == '\'')
        return false;
    return c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127);
}

// Positions are 1-based and count code points. In "one two", forward from 1 meets the space at 4
// and gives 3; backward from 7 gives 5. A start on the divider itself steps back against the
// direction: forward from 4 also gives 3. With no divider the result is the text's last or first
// position.
qint64 findEndOfWord(const QString& text, qint64 position, bool forward)
{
    const std::u32string characters = text.toStdU32String();
    const qint64 limit = forward ? qint64(characters.size()) : 1;
    const qint64 step = forward ? 1 : -1;
    for (qint64 p = position; forward ? p <= limit : p >= limit; p += step) {
        if (p >= 1 && p <= qint64(characters.size()) &&
            isWordDivider(QString::fromUcs4(&characters[std::size_t(p - 1)], 1)))
            return p - step;
    }
    return limit;
}

QString prepareText(const QString& text)
{
    // Line endings must become carriage returns first: the strip removes line feeds, and would
    // join the lines.
    QString prepared = text::replaceLineEndings(text, "\r");
    prepared.removeIf(isControlToStrip);
    return prepared;
}

QString getSuffix(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString ExtractExtension(const FolderItem* file)
{
    if (!file || !*file || !file->Exists())
        return {};
    const QString name = file->Name();
    return name.contains('.') ? getSuffix(name) : QString();
}

bool isTextfile(const FolderItem* file)
{
    const QString extension = ExtractExtension(file);
    return !extension.isEmpty() && text::isOneOf(extension, {"txt", "text", "rtf", "html", "htm"});
}

bool readTextFile(const FolderItem* file, QString& text)
{
    if (!file || !*file || !file->Exists() || file->IsFolder())
        return false;
    try {
        InputStream stream(*file);
        const QByteArray bytes = stream.Read(file->Length());
        if (!stream.EndOfFile() && stream.BytePosition() != file->Length())
            return false;
        if (stream.BytePosition() != file->Length())
            return false;
        // Set only after a full read, so a false result leaves the caller's text as it was.
        text = QString::fromUtf8(bytes);
        return true;
    } catch (const IOException&) {
        return false;
    }
}

qint64 getDoubleClickTime()
{
    // Milliseconds to ticks, rounded down: 500 gives 30.
    return qint64(System::DoubleClickInterval()) * kTicksPerSecond / 1000;
}

void getMacSystemVersion(qint64& major, qint64& minor, qint64& patch)
{
    major = minor = patch = 0;
    const auto version = QOperatingSystemVersion::current();
    // Qt reports an unknown version part as -1, which becomes 0 here.
    major = std::max(version.majorVersion(), 0);
    minor = std::max(version.minorVersion(), 0);
    patch = std::max(version.microVersion(), 0);
}

} // namespace RichUtilities
