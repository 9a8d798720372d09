// The desktop's word processor and spreadsheet program: the default programs for .docx and .xlsx files, found through
// their desktop entries. A missing program gives the empty text, an error "ERROR".
#include "core/texts/texts.h"
#include "platform/system/desktop_applications.h"
#include "windows/script/functions/topics.h"

namespace script {

namespace {

constexpr char kWordProcessor[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr char kSpreadsheet[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
// The key under which scripts ask WordGetInfo for the version.
constexpr char kVersionKey[] = "CFBundleVersion";

template <class Body>
QString withProgram(const char* mimeType, Body body)
{
    try {
        const auto program = desktop::defaultApplication(mimeType);
        return program ? body(*program) : QString();
    } catch (const std::exception&) {
        return "ERROR";
    }
}

QString version(const char* mimeType)
{
    return withProgram(mimeType, [](const desktop::Application& program) { return program.version; });
}

QString launch(const char* mimeType, const QString& started)
{
    return withProgram(mimeType, [&](const desktop::Application& program) {
        return desktop::launch(program) ? started : QString("ERROR");
    });
}

// Unlike the others, this one tells a missing program as an error.
QString wordInfo(const QString& key)
{
    try {
        const auto program = desktop::defaultApplication(kWordProcessor);
        if (!program)
            return "ERROR";
        if (key == kVersionKey)
            return program->version;
        const auto found = program->keys.find(key);
        return found == program->keys.end() ? QString() : found->second;
    } catch (const std::exception&) {
        return "ERROR";
    }
}

} // namespace

void offerOffice(WindowContext& context)
{
    context.bind("WordGetVersion", [] { return version(kWordProcessor); });
    context.bind("ExcelGetVersion", [] { return version(kSpreadsheet); });
    context.bind("WordGetPath", [] {
        return withProgram(kWordProcessor, [](const desktop::Application& program) { return program.program; });
    });
    context.bind("WordGetInfo", wordInfo);
    context.bind("WordLaunch", [] { return launch(kWordProcessor, "OK"); });
    context.offer(
        "ExcelLaunch",
        +[](const Call& call) { return launch(kSpreadsheet, call.isMain() ? QString("OK") : arbStrings::OK()); });
}

} // namespace script
