/*
 * Cuts the fields of an update announcement out of its text and judges the version and the
 * download address. A field whose tag is missing comes out empty rather than as an error, so
 * versionError must be asked before isNewerThan, which does no checking of its own.
 */
#include "windows/update/version_file.h"

#include "core/texts/texts.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

namespace {

// Counted from 0: in "12.3.456" it is 456.
constexpr int kBuildField = 2;

// Takes the first match and ignores case. A missing opening or closing tag gives the same empty
// text as an empty element, and a tag with attributes is not found.
QString valueOf(const QString& content, const QString& tag)
{
    const QString opening = '<' + tag + '>';
    const auto found = content.indexOf(opening, 0, Qt::CaseInsensitive);
    if (found < 0)
        return {};
    const auto start = found + opening.size();
    const auto end = content.indexOf("</" + tag + '>', start, Qt::CaseInsensitive);
    return end < 0 ? QString() : content.mid(start, end - start);
}

} // namespace

VersionFile VersionFile::parse(const QString& content)
{
    return {.version = valueOf(content, "CurrentVersion"),
            .description = valueOf(content, "Description"),
            .changes = valueOf(content, "Changes"),
            .historyUrl = valueOf(content, "HistoryURL"),
            .downloadUrl = valueOf(content, "DownloadURLOSX"),
            .isFree = text::same(valueOf(content, "Free"), "Yes")};
}

QString VersionFile::versionError() const
{
    const auto fields = version.split('.');
    if (fields.size() <= kBuildField)
        return imStrings::imUpdateInvalidBuild();
    // Catches gaps such as "1..5", which splits into "1", "" and "5". The size check above must
    // come first, as first() needs that many fields.
    if (fields.first(kBuildField + 1).contains(QString()))
        return imStrings::imUpdateIncompleteVersion();
    return text::isDigits(fields[kBuildField]) ? QString() : imStrings::imUpdateInvalidBuild();
}

bool VersionFile::isNewerThan(int build) const
{
    return number::val(version.split('.').value(kBuildField)) > build;
}

QString packageFileName(const QString& url)
{
    // The query goes first, as it may hold slashes itself: "a/p.deb?x=1/2" gives "p.deb".
    const auto name = url.section('?', 0, 0).section('#', 0, 0).section('/', -1);
    const bool isPlainName = FolderItem::isValidName(name) && !name.contains('\\') && !name.contains(':');
    return text::startsWith(url, "https://") && isPlainName && text::endsWith(name, ".deb") ? name : QString();
}
