// Runs every file of scripts/ with run-script. A comment `'> text` is a line that the script must print, in the order
// of the file, and `'! text` is the exception that must end it.
#include "support/base/paths.h"

#include <QDir>
#include <QProcess>

#include <gmock/gmock.h>

namespace {

QString folder()
{
    return support::inSources("tests/platform/basic/scripts/");
}

std::string markedLines(const QString& source, const QString& marker)
{
    QString lines;
    for (const QString& line : source.split(u'\n')) {
        if (line.contains(marker))
            lines += line.section(marker, 1) + u'\n';
    }
    return lines.toStdString();
}

class ScriptFile : public testing::TestWithParam<QString> {};

TEST_P(ScriptFile, PrintsWhatItsCommentsSay)
{
    QFile file(folder() + GetParam());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    const std::string failure = markedLines(source, "'! ");

    QProcess process;
    process.start(support::program("run-script"), {file.fileName()});
    ASSERT_TRUE(process.waitForFinished());
    const std::string messages = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), markedLines(source, "'> "));
    EXPECT_EQ(process.exitCode(), failure.empty() ? 0 : 1) << messages;
    EXPECT_THAT(messages, testing::EndsWith(failure));
}

INSTANTIATE_TEST_SUITE_P(Language, ScriptFile, testing::ValuesIn(QDir(folder()).entryList({"*.script"})),
                         [](const auto& info) { return info.param.section(u'.', 0, 0).toStdString(); });

} // namespace
