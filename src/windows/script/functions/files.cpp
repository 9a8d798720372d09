// Files: copies of templates, opening files, storing them in a record's file box, reading text files and the files
// stored in record fields, QR-code pictures and previews. None raises an error into the script; a failure gives the
// empty text or False. Names of templates and of new files are one name each, so that none leads out of its folder.
#include "controls/fields/file_box.h"
#include "controls/fields/preview_field.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/db/session/stored_files.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/qr_code.h"
#include "windows/script/functions/topics.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QUrl>

namespace script {

namespace {

// Gives scripts paths and texts of files from the template folder, from paths the user or script
// chooses, and from record fields. New files go into a folder named by a fresh GUID, and the
// script receives the path. Reading goes through readFile, which keeps "unreadable" apart from
// "empty" until its callers turn both into the empty text. For a file in a record, storedFile goes
// from the layout to the record's list of files and on to a temporary copy. Many bodies run inside
// quietly, whose first argument is the answer if they fail.
constexpr char kAccessError[] = "Error accessing file.";

// The whole file; nullopt if it cannot be opened or read.
std::optional<QString> readFile(const FolderItem& file)
{
    QFile input(file.NativePath());
    if (!input.open(QFile::ReadOnly))
        return std::nullopt;
    // readAll returns whatever it got before a failure, so the error must be checked afterwards;
    // otherwise a half-read file would pass as a whole one.
    const QByteArray bytes = input.readAll();
    if (input.error() != QFile::NoError)
        return std::nullopt;
    return encoding::textOfBytes(bytes);
}

// A working folder of its own in the folder "temp"; nil if there can be none.
FolderItem newWorkingFolder(const QString& fileName)
{
    // The GUID keeps calls apart, so two new files of the same name do not overwrite each other.
    // The file name passed in is used only in the message.
    const QString guid = im::GetGUID();
    if (guid.trimmed().isEmpty()) {
        im::msgMain(arbStrings::file_was_not_created() + " : " + fileName + im::nl2() +
                    arbStrings::GUID_for_temporary_folde() + "!");
        return {};
    }
    const FolderItem temp = App().vFolderTemp;
    if (!temp || !temp.Exists())
        return {};
    const FolderItem folder = temp.Child(guid);
    // The outcome is not tested here. Callers notice a missing folder when the file they put into
    // it does not exist or cannot be saved.
    if (!folder.Exists())
        im::imFileCreateFolder(folder);
    return folder;
}

// New files, launching and the file box

QString fileNew(const QString& templateName, const QString& newName)
{
    return quietly(QString(), [&] {
        if (templateName.trimmed().isEmpty())
            return QString();
        const FolderItem templates = App().vFolderTemplate;
        if (!templates) {
            im::msgMain(arbStrings::Template_not_found_4() + " " + templateName + im::nl2() +
                        arbStrings::Templatefolder_does_not() + "templates");
            return QString();
        }
        if (!FolderItem::isValidName(templateName) || !FolderItem::isValidName(newName))
            return QString();
        const FolderItem source = templates.Child(templateName);
        // Checked before the working folder is made, so that a missing template leaves no empty
        // folder behind.
        if (!source.Exists())
            return QString();
        const FolderItem folder = newWorkingFolder(newName);
        if (!folder)
            return QString();
        const FolderItem copy = folder.Child(newName);
        im::imFileCopy(source, copy);
        // Success is judged by the copy being there. With "offer.odt" and "offer 12.odt" the
        // answer is the path of "offer 12.odt" inside the new GUID folder.
        return copy.Exists() ? copy.NativePath() : QString();
    });
}

bool fileLaunch(const QString& path)
{
    return quietly(false, [&] {
        const FolderItem item = im::imFolderFromPath(path);
        if (!item || !item.Exists())
            return false;
        // True means that the item existed and was handed over, not that a program has shown it.
        im::imFileOpen(item);
        return true;
    });
}

QString addToFilebox(const Call& call, const QString& boxName, const QString& path)
{
    return quietly(QString(), [&] {
        const auto window = call.window();
        const auto box = window ? window->imFB(boxName) : Ref<imFilebox>();
        const FolderItem file = im::imFolderFromPath(path);
        if (!file || !file.Exists() || !box)
            return QString();
        const auto& state = *imUI::imState;
        // The box takes a file only while its window accepts changes: in edit or insert mode for
        // the main window, in link mode otherwise. In any other state nothing is stored.
        if (call.isMain() ? !(state.IsEditMode() || state.IsInsertMode()) : !state.IsLinkMode())
            return QString();
        const FolderItem copy = box->imFileImportedSaveToDB(file);
        return copy && copy.Exists() ? copy.NativePath() : QString();
    });
}

// QR codes

// The code of the first 31 lines, each ended by CR LF, with the cross in its centre; null if there can be none.
QImage FileNewQRCodeGenerate(const QStringList& lines)
{
    QByteArray data;
    // Indexes 0 to 30 are read without a check, so the caller must pass at least 31 lines, as
    // fileNewQRCode makes sure.
    for (int line = 0; line < 31; ++line)
        data += lines[line].toUtf8() + "\r\n";
    QImage code = qr_code::encode(data);
    if (code.isNull())
        return {};
    // The cross is drawn at 40 pixels whatever the size of its artwork.
    QPainter painter(&code);
    // Taking 20 from the middle centres the 40 pixels: in a code 200 pixels wide the cross runs
    // from 80 up to 120.
    painter.drawImage(QRect(code.width() / 2 - 20, code.height() / 2 - 20, 40, 40),
                      pictures::named("CHKreuz_7mm", 40)->image());
    return code;
}

QString fileNewQRCode(const QStringList& lines)
{
    // Qt treats null and empty strings as equal, so a list of nothing but empty lines is refused
    // however they were made.
    if (lines.size() < 31 || lines.count(QString()) == lines.size())
        return {};
    return quietly(QString(), [&] {
        const FolderItem folder = newWorkingFolder("QRCode");
        if (!folder)
            return QString();
        // A code that cannot be made gives no file, never a blank picture in its place.
        const QImage picture = FileNewQRCodeGenerate(lines);
        if (picture.isNull())
            return QString();
        const FolderItem file = folder.Child("QRCode.jpg");
        if (!picture.save(file.NativePath(), "JPEG"))
            return QString();
        return file.Exists() ? file.NativePath() : QString();
    });
}

// Reading text files

QString templateText(const QString& name)
{
    return quietly(QString(), [&] {
        const FolderItem templates = App().vFolderTemplate;
        // Failures stay silent here, even for a template that exists but cannot be read;
        // readOrTell would show a message for that.
        if (name.isEmpty() || !templates || !templates.Exists() || !FolderItem::isValidName(name))
            return QString();
        const FolderItem file = templates.Child(name);
        return file.Exists() ? readFile(file).value_or(QString()) : QString();
    });
}

// Reads the item; tells the user when it exists but cannot be read.
QString readOrTell(const Call& call, const FolderItem& item, bool plainBox)
{
    if (!item || !item.Exists())
        return {};
    if (const auto text = readFile(item))
        return *text;
    if (plainBox)
        MessageBox(kAccessError);
    else
        im::imMessageBox(kAccessError);
    return {};
}

QString folderItemText(const Call& call, const QString& path)
{
    return quietly(QString(), [&] {
        QString native = path;
        // A path without a slash is looked up in the Documents folder, so "a.txt" means
        // Documents/a.txt. If that folder does not exist, the path goes on as it came.
        if (!path.contains('/'))
            if (const FolderItem documents = SpecialFolder::Documents(); documents.Exists())
                native = documents.NativePath() + "/" + path;
        return readOrTell(call, im::imFolderFromPath(native), false);
    });
}

// A colon-separated path names the volume first, which on this system is the root: "Disk:home:ann:a.txt" is
// /home/ann/a.txt.
FolderItem fromColonPath(const QString& path)
{
    // split gives at least one part, even for an empty text, so there is always a first one to
    // remove.
    QStringList parts = path.split(':');
    parts.removeFirst();
    return FolderItem("/" + parts.join('/'));
}

FolderItem fromShellPath(const QString& path)
{
    QString plain;
    for (qsizetype i = 0; i < path.size(); ++i)
        plain += path[i] == '\\' && i + 1 < path.size() ? path[++i] : path[i];
    return FolderItem(plain);
}

QString folderItemTextOfType(const Call& call, const QString& path, qint64 type)
{
    return quietly(QString(), [&] {
        // Type 0 is a colon-separated path, 1 a shell path with backslashes, 2 a URL and 3 a plain
        // path. Any other number counts as 3.
        if (type < 0 || type > 3)
            type = 3;
        if (path.isEmpty())
            return QString();
        FolderItem item;
        // A bare name is looked up in Documents. Colons separate folders only for type 0, so
        // "Disk:a.txt" is a path there and becomes /a.txt, while for type 3 it is treated as a
        // single name.
        const bool bare = !path.contains('/') && (type != 0 || !path.contains(':'));
        if (const FolderItem documents = SpecialFolder::Documents(); bare && documents.Exists())
            item = FolderItem::isValidName(path) ? documents.Child(path) : FolderItem();
        // A bare name is not tried as a path. If it is not a valid name, or there is no Documents
        // folder, the item stays nil and the answer is empty.
        if (!item && !bare) {
            if (type == 0)
                item = fromColonPath(path);
            else if (type == 1)
                item = fromShellPath(path);
            else if (type == 2)
                item = QUrl(path).isLocalFile() ? FolderItem(QUrl(path).toLocalFile()) : FolderItem();
            else
                item = FolderItem(path);
        }
        return readOrTell(call, item, true);
    });
}

FolderItem chooseFile()
{
    return OpenFileDialog().ShowModal();
}

QString openPath(const Call&)
{
    return quietly(QString(), [] {
        const FolderItem file = chooseFile();
        return file.Exists() ? file.NativePath() : QString();
    });
}

QString openText(const Call& call)
{
    return quietly(QString(), [&] {
        const FolderItem file = chooseFile();
        return file.Exists() ? readOrTell(call, file, false) : QString();
    });
}

// Files stored in record fields

// The temporary copy of the stored file of that name in the record's field; nil if there is none.
FolderItem storedFile(const Call& call, const QString& fieldName, const QString& fileName, qint64 id)
{
    const QString escaped = imDB::SafeSQL(fieldName);
    if (escaped.isEmpty() || id <= 0)
        return {};
    QString table;
    QString column;
    const QString layoutQuery = "SELECT DBTablename, DBFieldName,DBFieldType,Modul FROM screen_fields WHERE "
                                "ScreenFieldName = '" +
                                escaped + "'";
    // query and source follow the step in progress, first the layout and then the record, so that
    // the handler below logs the statement that failed.
    QString query = layoutQuery;
    QString source = "imTempTables";
    try {
        if (!imDB::imTempTables)
            throw NilObjectException("There is no layout.");
        const auto field = imDB::imTempTables->SelectSQL(layoutQuery);
        if (field->AfterLastRow())
            return {};
        column = field->Column("DBFieldName").StringValue();
        table = field->Column("DBTableName").StringValue();
        if (column.isEmpty() || table.isEmpty())
            return {};
        query = "SELECT " + column + " FROM " + imDB::prefix() + table + " WHERE id = " + QString::number(id);
        source = "imDatabase";
        if (!imDB::imDBProps)
            throw NilObjectException("There is no connection.");
        const auto record = imDB::imDBProps->SelectRows(query);
        if (record->AfterLastRow())
            return {};
        const QString list = record->Column(column).StringValue();
        for (const QString& entry : list.split(im::DelimiterRecord)) {
            // An entry has the GUID first and the file name second. value() gives an empty text
            // for a part that is absent, so a short entry causes no index error.
            const QStringList fields = entry.split(im::DelimiterField);
            const QString guid = fields.value(0);
            if (guid.isEmpty() || !text::same(fields.value(1), fileName))
                continue;
            // The first entry of that name with a loadable copy wins; if its copy is missing, a
            // later entry of the same name still gets its turn.
            if (const FolderItem copy = imDB::imFileLoad(guid); copy && copy.Exists())
                return copy;
        }
    } catch (const DatabaseException& error) {
        call.logDatabaseError(source, error.Message, query);
        im::imMessageBox(imStrings::imScriptError() + "\n\n" + error.Message);
    } catch (const NilObjectException&) {
        call.log("NilObjectException! Name not found : " + fieldName);
        const QString heading = call.isMain() ? QString("Not found : ") : arbStrings::Not_found();
        im::imMessageBox(heading + fieldName + im::nl2() + "NilObjectException in : " + call.caller());
    } catch (const std::exception&) {
    }
    return {};
}

QString imGetFileTextRows(const Call& call, const QString& fieldName, const QString& fileName, qint64 id)
{
    const FolderItem file = storedFile(call, fieldName, fileName, id);
    return file ? readFile(file).value_or(QString()) : QString();
}

QString imGetFilePathRows(const Call& call, const QString& fieldName, const QString& fileName, qint64 id)
{
    const FolderItem file = storedFile(call, fieldName, fileName, id);
    return file ? file.NativePath() : QString();
}

// Previews

void setQuicklook(const Call& call, const QString& boxName, const QString& previewName)
{
    const auto window = call.window();
    const auto box = window ? window->imFB(boxName) : Ref<imFilebox>();
    // The window is used only if a box was found, which implies a window, so the single test of
    // preview covers all three.
    const auto preview = box ? window->imQL(previewName) : Ref<imQuicklook>();
    if (!preview)
        return;
    quietly(0, [&] {
        // With no row selected or no file behind it, the preview keeps what it shows. The 0 is
        // there only because quietly needs a result.
        const int row = box->SelectedRowIndex();
        if (box->RowCount() < 1 || row < 0)
            return 0;
        if (const FolderItem file = box->resolvedFile(row); file && file.Exists())
            preview->DoPreview(file);
        return 0;
    });
}

} // namespace

void offerFiles(WindowContext& context)
{
    // Functions that take no Call go through bind, the others through the offer calls. GetFileText
    // is given twice: with one name it reads a template, with field, file name and id a file
    // stored in a record.
    context.bind("FileNew", fileNew);
    context.bind("FileLaunch", fileLaunch);
    context.offer("FileAddToFilebox", addToFilebox);
    context.bind("FileNewQRCode", fileNewQRCode);
    context.bind("GetFileText", templateText);
    context.offerInMain("GetFolderItemText", folderItemText);
    context.offerInMain("GetFolderItemText", folderItemTextOfType);
    context.offerInMain("GetOpenFolderItemPath", openPath);
    context.offerInMain("GetOpenFolderItemText", openText);
    context.offer("GetFileText", imGetFileTextRows);
    context.offerInLink("GetFilePath", imGetFilePathRows);
    context.offer("SetQuicklook", setQuicklook);
}

} // namespace script
