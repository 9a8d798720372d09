/*
 * Builds a short plain-text description of the program, the system and the log session, writes it
 * to a time-stamped file in the data folder and opens it. An IOException from any of these steps
 * ends in a message box that shows its text.
 */
#include "controls/helpers/system_report.h"

#include "core/app/app.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/system/host.h"

#include <QSysInfo>

namespace {

QString reportText()
{
    const QStringList lines{
        QString("Program: %1 %2, build %3")
            .arg(KalvoraApp::kAppName, KalvoraApp::Version())
            .arg(KalvoraApp::NonReleaseVersion),
        "System: " + host::systemDescription(),
        "Kernel: " + QSysInfo::kernelVersion() + " " + QSysInfo::currentCpuArchitecture(),
        QString("Qt: ") + qVersion(),
        "Locale: " + QLocale().name(),
        "Log session: " + imLog::SessionID(),
    };
    return lines.join('\n') + '\n';
}

} // namespace

void imSystemReport::GetSyslog()
{
    try {
        const auto folder = im::imGetDataFolderItem();
        const auto file = folder.Child("kalvorapro_system_report_" + im::DateTimeString() + ".txt");
        // The file is a direct child of this folder, so the folder has to be there before the
        // write.
        folder.CreateFolder();
        file.writeText(reportText());
        im::imFileOpen(file);
    } catch (const IOException& error) {
        im::imMessageBox(arbStrings::Failed_to_create_file() + im::nl2() + error.Message);
    }
}
