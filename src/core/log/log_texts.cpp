/*
 * Words log entries for the user and builds the text of an export. Both the display form of an
 * entry and the description of a query take their words from displayWord and its one table, while
 * the entry lines of an export keep the stored words.
 */
#include "core/log/log_texts.h"

#include "core/app/app.h"
#include "core/log/log_reader.h"
#include "core/texts/texts.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"

namespace imLog {
namespace {

// Holds functions instead of texts, so the wording is fetched at each lookup. Info, Debug and SQL
// have no row and are shown as stored.
constexpr std::pair<const char*, QString (*)()> kDisplayWords[] = {
    {"Warnung", imStrings::imLogWarning},   {"Fehler", imStrings::imLogError},
    {"Kritisch", imStrings::imLogCritical}, {"Dateiimport", imStrings::imLogFileImport},
    {"Anmeldung", imStrings::imLogLogin},   {"Datenbank", imStrings::imLogDatabase},
    {"Skripte", imStrings::imLogScripts},   {"Anwendung", imStrings::imLogApplication},
};

QString descriptionOf(const LogQuery& query)
{
    // The search text goes in last, so a placeholder such as {to} typed by the user is not filled
    // in.
    return imStrings::imLogQuerySummary()
        .replace("{from}", localTimeText(query.from))
        .replace("{to}", localTimeText(query.to))
        .replace("{level}", displayWord(query.level))
        .replace("{category}", displayWord(query.category))
        .replace("{session}", query.session)
        .replace("{text}", query.text);
}

} // namespace

QString displayWord(const QString& stored)
{
    for (const auto& [word, display] : kDisplayWords) {
        if (text::same(stored, word))
            return display();
    }
    return stored;
}

QString imDisplayEntry(imLogEntry entry)
{
    entry.Level = displayWord(entry.Level);
    entry.Category = displayWord(entry.Category);
    return entry.AsText();
}

QString exportOf(const LogResult& result)
{
    const QDateTime now = dates::now();
    // Five header lines, the last one empty. The offset from UTC is in seconds, 3600 for one hour
    // east.
    QStringList lines = {
        QString("Kalvora Pro %1; Build %2").arg(KalvoraApp::Version()).arg(KalvoraApp::NonReleaseVersion),
        "Export: " + dates::sqlDateTime(now) + ' ' + imStrings::imLogUTCOffset() + QString::number(now.offsetFromUtc()),
        descriptionOf(result.query),
        imStrings::imLogCountPrefix() + QString::number(result.entries.size()),
        QString(),
    };
    for (const imLogEntry& entry : result.entries)
        lines << entry.AsText();
    return lines.join('\n') + '\n';
}

} // namespace imLog
