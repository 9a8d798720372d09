// The Admin page's tools: encrypting and decrypting a local database file in place, whether a server database is
// encrypted, the text encoding, vacuum, the module switches that cannot all be cleared, and the helper program.
#include "controls/dialogs/input_dialogs.h"
#include "windows/preferences/preferences_window.h"

#include "controls/fields/choice_fields.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "core/app/helper_link.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/pictures/pictures.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"

namespace {

const QString kUTF8 = QStringLiteral("UTF-8");

imDB::isType kind()
{
    return imDB::imDBProps->DatabaseType;
}

// Every kind that the program connects to speaks UTF-8; another kind would let the administrator choose.
QString fixedTextEncoding()
{
    switch (kind()) {
    case imDB::isType::SQLite:
    case imDB::isType::CubeSQL:
    case imDB::isType::MySQL: return kUTF8;
    }
    return {};
}

// The key of a file that was decrypted is remembered no longer: the last connection's password of a local file is its
// key, and the login window would offer it again.
void forgetKeyOf(const FolderItem& file)
{
    imDB::imDBProps->Password.clear();
    imSupport& settings = *imDB::SUPRT;
    if (FolderItem(settings.DBFilePath) == file)
        settings.DBPassword.clear();
}

bool isAdministrator()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin);
}

} // namespace

void WindowSettings::openToolControls()
{
    // The key of a local file that was opened with one; a server's key is not the window's to show.
    if (const QString key = imDB::imDBProps->EncryptionKey; !key.isEmpty() && kind() != imDB::isType::CubeSQL) {
        TextFieldEncryptKey->SetText(key);
        imSetEncryptButton();
    }
    imCB_DBTextEncoding_Open();
}

void WindowSettings::connectTools()
{
    TextFieldEncryptKey->TextChanged.connect([this] { imSetEncryptButton(); });
    PushButtonEncrypt->Pressed.connect([this] { PushButtonEncrypt_Pressed(); });
    CanvasEncryptedIcon->Paint.connect([this](Graphics& g) { CanvasEncryptedIcon_Paint(g); });
    CheckBoxModulAddresses->ValueChanged.connect([this] {
        if (!CheckBoxModulAddresses->Value())
            CheckBoxModulAddresses->SetValue(true);
    });
    RadioButtonHelperLaunch->ValueChanged.connect([this] { RadioButtonHelperLaunch_ValueChanged(); });
    RadioButtonHelperTerminate->ValueChanged.connect([this] { RadioButtonHelperTerminate_ValueChanged(); });
}

void WindowSettings::imSetEncryptButton()
{
    const bool hasKey = !imDB::imDBProps->EncryptionKey.isEmpty();
    imDBIsEncrypted = hasKey;
    if (hasKey)
        PushButtonEncrypt->SetCaption(arbStrings::Decrypt());
    else if (!TextFieldEncryptKey->Text().trimmed().isEmpty())
        PushButtonEncrypt->SetCaption(arbStrings::Encrypt());
    PushButtonEncrypt->SetEnabled(!TextFieldEncryptKey->Text().trimmed().isEmpty());
}

void WindowSettings::PushButtonEncrypt_Pressed()
{
    const QString key = TextFieldEncryptKey->Text().trimmed();
    imDBProperties& connection = *imDB::imDBProps;
    const auto file = connection.myDB.as<SQLiteDatabase>();
    if (kind() != imDB::isType::SQLite || !file)
        return;
    if (key.isEmpty()) {
        showEncryptionStatus();
        return;
    }
    // The file is rewritten beside itself and put in place in one step, so a failure or a crash leaves the old one. The
    // status always follows what the file now is: never "encrypted" over a plain file.
    const bool decrypting = !connection.EncryptionKey.isEmpty();
    if (!decrypting && !newKeyTypedAgain(key))
        return;
    try {
        if (decrypting)
            file->Decrypt();
        else
            file->Encrypt(key);
    } catch (const DatabaseException& error) {
        im::logError("[WindowSettings.PushButtonEncrypt.Pressed] " + error.Message);
        imDBIsEncrypted = !file->EncryptionKey.isEmpty();
        im::imMessageBox(decrypting ? arbStrings::Could_not_decrypt_databa() : arbStrings::Could_not_encrypt_databa());
        showEncryptionStatus();
        return;
    }
    connection.EncryptionKey = file->EncryptionKey;
    imDBIsEncrypted = !file->EncryptionKey.isEmpty();
    if (decrypting) {
        forgetKeyOf(file->DatabaseFile);
        TextFieldEncryptKey->SetText({});
        PushButtonEncrypt->SetCaption(arbStrings::Encrypt());
        PushButtonEncrypt->SetEnabled(false);
    } else {
        PushButtonEncrypt->SetCaption(arbStrings::Decrypt());
    }
    showEncryptionStatus();
}

void WindowSettings::showEncryptionStatus()
{
    LabelEncryptCubeSQL->SetText(imDBIsEncrypted ? arbStrings::Database_is_encrypted()
                                                 : arbStrings::Database_is_not_encrypte());
    CanvasEncryptedIcon->Refresh();
}

void WindowSettings::CanvasEncryptedIcon_Paint(Graphics& g)
{
    // The light is drawn sharp at the density of the screen, so on a dense one it has the pixels of the 32 form.
    g.DrawPicture(pictures::named(imDBIsEncrypted ? "ico_green_16x16" : "ico_red_16"), 2, 2);
}

bool WindowSettings::imCubeSQLDB_IsEncrypted(const QString& databaseName)
{
    if (kind() != imDB::isType::CubeSQL) {
        CanvasEncryptedIcon->Refresh();
        return false;
    }
    const QString sql = "SHOW DATABASES WITH DETAILS";
    try {
        const auto rows = imDB::imDatabase->SelectChecked(sql);
        bool encrypted = false;
        for (const RowSet& row : *rows) {
            if (text::same(row.Column("databasename").StringValue(), databaseName)) {
                encrypted = row.Column("encrypted").BooleanValue();
                break;
            }
        }
        rows->Close();
        CanvasEncryptedIcon->Refresh();
        return encrypted;
    } catch (const DatabaseException& error) {
        im::logError("[WindowSettings.imCubeSQLDB_IsEncrypted] imDatabase.ErrorMessage: " + error.Message);
        im::logError("[WindowSettings.imCubeSQLDB_IsEncrypted] " + sql);
        System::Beep();
        im::imMessageBox(arbStrings::ERROR() + " : " + error.Message + im::nl2() + sql);
        return false;
    }
}

void WindowSettings::imCB_DBTextEncoding_Open()
{
    imCB_DBTextEncoding->RemoveAllRows();
    if (!fixedTextEncoding().isEmpty()) {
        imCB_DBTextEncoding->SetEnabled(false);
        return;
    }
    imCB_DBTextEncoding->AddAllRows({kUTF8, "windows-1252", "ISO-8859-1"});
    imCB_DBTextEncoding->SetEnabled(isAdministrator());
}

void WindowSettings::imRefreshTextEncoding()
{
    const QString fixed = fixedTextEncoding();
    imTF_TextEncoding->SetText(fixed);
    imTF_TextEncoding->SetEnabled(false);
    imCB_DBTextEncoding->SetVisible(fixed.isEmpty());
    imST_TextEncodingNew->SetVisible(fixed.isEmpty());
    imCB_DBTextEncoding->SetEnabled(fixed.isEmpty() && isAdministrator());
}

void WindowSettings::pbVacuum_Pressed()
{
    if (kind() != imDB::isType::SQLite && kind() != imDB::isType::CubeSQL)
        return;
    const QString sql = "vacuum";
    try {
        imDB::imDatabase->ExecuteChecked(sql);
    } catch (const DatabaseException& error) {
        im::logError("[WindowSettings.pbVacuum.Pressed] ERROR : " + error.Message + ", SQL : " + sql);
        im::imMessageBox(arbStrings::ERROR_Cannot_vacuum_Data() + " " + im::nl2() + error.Message);
    }
}

void WindowSettings::RadioButtonHelperLaunch_ValueChanged()
{
    if (RadioButtonHelperLaunch->Value())
        hlp::LaunchHelper();
}

void WindowSettings::RadioButtonHelperTerminate_ValueChanged()
{
    if (!RadioButtonHelperTerminate->Value())
        return;
    const bool stopped = hlp::StopHelper();
    im::logEvent(QStringLiteral("****** kalvora.pro.assist.app : ") +
                 (stopped ? "WindowSettings.RadioButtonHelperTerminate.ValueChanged : "
                            "LoginItemSetEnabled(hlp.BundleID, False) = True"
                          : "WindowSettings.RadioButtonHelperTerminate.ValueChanged : "
                            "LoginItemSetEnabled(hlp.BundleID, False) = False : HELPER NOT STOPPED"));
}
