/*
 * Starts the first program of a preference list that is installed, handing it the file or text as
 * arguments, and returns without waiting.
 */
#include "platform/system/sound.h"

#include "platform/system/process.h"

#include <QStandardPaths>

namespace sound {

namespace {

void startFirstInstalled(const QStringList& programs, const QStringList& arguments)
{
    for (const QString& name : programs) {
        if (const QString program = QStandardPaths::findExecutable(name); !program.isEmpty()) {
            process::startDetached(program, arguments);
            return;
        }
    }
}

} // namespace

void play(const FolderItem& file)
{
    if (file.Exists())
        startFirstInstalled({"pw-play", "paplay"}, {file.NativePath()});
}

void speak(const QString& text)
{
    // The "--" keeps text such as "-5 degrees" from being read as an option.
    startFirstInstalled({"spd-say", "espeak-ng", "espeak"}, {"--", text});
}

} // namespace sound
