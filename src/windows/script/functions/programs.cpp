// DoScript: runs a program of the database's folder "scripts", and waits for it. The program gets the path of the
// database's folder and then always ten arguments.
#include "core/app/app.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/system/process.h"
#include "windows/script/functions/topics.h"

#include <QFile>

namespace script {

namespace {

constexpr size_t kArgumentCount = 10;

void run(const FolderItem& program, const QStringList& arguments)
{
    // The database keeps a program's content, but not its permissions.
    QFile file(program.NativePath());
    file.setPermissions(file.permissions() | QFile::ExeOwner);

    const process::Result result = process::run(program.NativePath(), arguments);
    if (!result.finished)
        throw IOException(program.Name() + ": " + result.error);
    if (result.exitCode != 0)
        throw RuntimeException(QString("%1 ended with status %2. %3")
                                   .arg(program.Name(), QString::number(result.exitCode), result.error)
                                   .trimmed(),
                               result.exitCode);
}

// In the link window, a call without arguments passes none, and never ends the script.
void runAlone(const Call& call, const QString& name)
{
    try {
        if (const FolderItem program = App().vFolderScript.Child(name); program.Exists())
            run(program, {});
        else
            im::imMessageBox(arbStrings::ERROR() + ": " + arbStrings::File_not_found() + im::nl2() + name);
    } catch (const RuntimeException& error) {
        call.log(error.Message);
    }
}

// The link window's scripts make the folders that are missing, but not the database's own folder between them.
FolderItem scriptsFolder(const Call& call)
{
    if (call.isMain())
        return App().vFolderScript;
    if (const FolderItem data = im::imGetDataFolderItem(); !data.Exists())
        im::imFileCreateFolder(data);
    const FolderItem scripts = im::imGetDataFolderItem("scripts");
    if (scripts && !scripts.Exists())
        im::imFileCreateFolder(scripts);
    return scripts;
}

void runWith(const Call& call, const QString& name, QStringList arguments)
{
    const FolderItem folder = scriptsFolder(call);
    if (!folder)
        throw NilObjectException("There is no folder of scripts without a database.");
    const FolderItem program = folder.Child(name);
    if (!program.Exists()) {
        const QString heading = call.isMain() ? QString("Error: File not found!")
                                              : arbStrings::ERROR() + ": " + arbStrings::File_not_found();
        im::imMessageBox(heading + im::nl2() + program.NativePath());
        return;
    }
    arguments.resize(kArgumentCount);
    // The database's own folder holds that of its scripts.
    run(program, QStringList{folder.Parent().NativePath()} + arguments);
}

template <class... Texts>
void doScript(const Call& call, const QString& name, const Texts&... arguments)
{
    if (name.trimmed().isEmpty())
        return;
    if (sizeof...(Texts) == 0 && !call.isMain())
        runAlone(call, name);
    else
        runWith(call, name, QStringList{arguments...});
}

// The form with these arguments, and all longer ones.
template <class... Texts>
void offerForms(WindowContext& context)
{
    void (*const form)(const Call&, const QString&, const Texts&...) = doScript<Texts...>;
    context.offer("DoScript", form);
    if constexpr (sizeof...(Texts) < kArgumentCount)
        offerForms<Texts..., QString>(context);
}

} // namespace

void offerPrograms(WindowContext& context)
{
    offerForms<>(context);
}

} // namespace script
