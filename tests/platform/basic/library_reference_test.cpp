#include "platform/base/files/folder_item.h"
#include "platform/basic/library/library.h"
#include "support/base/paths.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

// The section of the language's reference that lists the library, "## The library" up to the next heading of its rank.
QString librarySection()
{
    const QString reference = FolderItem(support::inSources("docs/script-language.md")).readText();
    const qsizetype start = reference.indexOf("\n## The library");
    const qsizetype end = reference.indexOf("\n## ", start + 1);
    return start < 0 ? QString() : reference.mid(start, end < 0 ? -1 : end - start);
}

// Every function of the library has its place in the reference, as a name in code: `Left`, `s.Left(2)`, `Mid(s, ...)`.
// A method of its first parameter (bound as ".Length") may stand as one (`s.Length`) or as a bare name, a function
// behind a type's name (bound as "EndOfLine.CR") as it is called.
TEST(LibraryReference, NamesEveryFunctionOfTheLibrary)
{
    const QString section = librarySection();
    ASSERT_FALSE(section.isEmpty());
    QSet<QString> written;
    static const QRegularExpression code("`([^`]*)`");
    static const QRegularExpression word(R"([A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*)");
    for (const auto& span : code.globalMatch(section))
        for (const auto& name : word.globalMatch(span.captured(1))) {
            const QString whole = name.captured(0).toLower();
            written << whole;
            // `s.Left` and `c.Red` name the methods Left and Red.
            if (const qsizetype dot = whole.indexOf('.'); dot > 0)
                written << whole.mid(dot + 1);
        }
    QStringList missing;
    for (const QString& bound : basic::library().boundNames()) {
        const QString name = (bound.startsWith('.') ? bound.mid(1) : bound).toLower();
        if (!written.contains(name))
            missing << bound;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

} // namespace
