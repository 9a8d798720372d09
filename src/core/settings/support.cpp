/*
 * Moves the user's settings between plain members and the keyname/setting rows of the table
 * "settings" in an SQLite file. The list built by settings() ties each key to its member, and
 * Load, Save and SaveSetting work through it. A write comes in two halves: `run` works on the
 * connection it is given with values copied beforehand, and `done` then settles the state in
 * memory and tells of a failure. The two resets empty memory at once and put the old values back
 * if their write fails. A null SupportDB means that there is no usable file, and the methods that
 * need one check it first.
 */
#include "core/settings/support.h"

#include "core/app/helper_link.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/mail/email_upload.h"
#include "core/settings/global_preferences.h"
#include "core/settings/recent_connection.h"
#include "core/settings/setting.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/system/host.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The values go by position, so their order must match that of RecentConnection. The last one, the
// wrapped password, stays empty here: GetDBproperties fills it in, and
// GetDBpropertiesWithoutPassword relies on its being empty.
RecentConnection currentConnection(const imSupport& settings)
{
    return {settings.DBDatabaseName, settings.DBHost,       settings.DBPort,     settings.DBType,
            settings.DBTablePrefix,  settings.DBDatasource, settings.DBFilePath, QString()};
}

// Shows what a write beside the window's events threw, once it has ended: the words for it around the database's.
std::function<void(const std::exception_ptr&)> toldAs(std::function<QString(const QString& error)> words)
{
    // `words` is called only for a RuntimeException. A null `failure` shows nothing, so a caller
    // can pass on the outcome of its write without looking at it first.
    return [words = std::move(words)](const std::exception_ptr& failure) {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const RuntimeException& error) {
            im::imMessageBox(words(error.Message));
        }
    };
}

// The row of the scripts' answers as `file` holds it now; nothing where there is none.
std::optional<QString> trustRowIn(Database& file)
{
    const Ref<RowSet> rows = file.SelectSQL("SELECT setting FROM settings WHERE keyname = 'ScriptTrust'");
    // No row and a row with an empty text are different answers: the first gives nullopt, the
    // second an empty QString.
    if (rows->AfterLastRow())
        return std::nullopt;
    return rows->Column("setting").StringValue();
}

// Inside the write's transaction, which holds the file's lock: the list of whose scripts run is written over what
// the file holds now, as another program on the same file may have written it since it was read.
void resealIn(Database& file, ScriptTrust::Resealing& trust, QString& text)
{
    if (const std::optional<QString> over = trust.over(trustRowIn(file)))
        text = *over;
}

} // namespace

imSupport::imSupport()
{
    // The tables are looked at only once the folder check has passed. If either fails, SupportDB
    // is null from here on, which is what the other methods test.
    if (imFolderCheck() && EnsureSupportTables()) {
        // Events are logged from the start; Load replaces this with the stored choice.
        SetDoLog(true);
        endsBeforeTheLibraries();
    } else
        SupportDB = nullptr;
}

// Compares keys only, so no setting's text is made and the file is not read.
bool imSupport::HasSetting(const QString& name)
{
    return std::ranges::any_of(settings(), [&](const Setting& setting) { return text::same(setting.key(), name); });
}

// The one place that ties a key to its member. Load passes this list on as a temporary and finds
// the values in the members afterwards, so the entries refer to the members instead of holding
// copies. A new setting needs an entry here to be loaded and saved. The order matters too:
// holdsAlready compares the file's rows with it one by one, so a changed order makes the next save
// rewrite the table. Making the text of "ScriptTrust" reads the file, through storedScriptTrust.
std::vector<Setting> imSupport::settings()
{
    return withMailSettings({
        Setting::base64("LabelPrinterSetupString", LabelPrinterSetupString),
        {"DBHost", DBHost},
        {"DBPort", DBPort},
        {"DBDatabaseName", DBDatabaseName},
        {"DBTablePrefix", DBTablePrefix},
        {"DBLogin", m_DBLogin},
        Setting::password("DBPassword", DBPassword, m_foreignDBPassword),
        {"DBType", DBType},
        {"DBSavePassword", DBSavePassword},
        {"DBDatasource", DBDatasource},
        {"DBEncryption", DBEncryption},
        {"DBFilePath", DBFilePath},
        Setting::recentConnection("Connection1", m_connections[0]),
        Setting::recentConnection("Connection2", m_connections[1]),
        Setting::recentConnection("Connection3", m_connections[2]),
        Setting::recentConnection("Connection4", m_connections[3]),
        Setting::recentConnection("Connection5", m_connections[4]),
        {"AspectSettings1", AspectSettings1},
        {"AspectSettings2", AspectSettings2},
        {"AspectSettings3", AspectSettings3},
        {"DoAutoShowLinkedFolders", DoAutoShowLinkedFolders},
        {"DoLog", m_DoLog},
        {"DoQuickSort", DoQuickSort},
        {"DoExpandTreeOnLoad", DoExpandTreeOnLoad},
        {"FadeDuration", FadeDuration},
        {"DoAutoCheckForUpdates", DoAutoCheckForUpdates},
        {"DoAutoSwitchToLinkedDataPanel", DoAutoSwitchToLinkedDataPanel},
        {"SearchScope", SearchScope},
        {"LockHorizontalSplitter", LockHorizontalSplitter},
        {"WindowLinkHeight", WindowLinkHeight},
        {"WindowLinkWidth", WindowLinkWidth},
        {"DoSaveWindowLinkSize", DoSaveWindowLinkSize},
        {"ShowRegistration_OnDoubleClick", ShowRegistration_OnDoubleClick},
        {"ShowFlat", ShowFlat},
        {"osxHasVibrancy", osxHasVibrancy},
        {"MailRelayHost2525First", MailRelayHost2525First},
        {"MailRelayHost2525Second", MailRelayHost2525Second},
        {"ShowFileBoxWarning", ShowFileBoxWarning},
        {"DoConfirmKeywordLinking", DoConfirmKeywordLinking},
        {"DoConfirmRecordLinking", DoConfirmRecordLinking},
        {"DoShowKeywordChildren", DoShowKeywordChildren},
        {"MainListSortSettings", MainListSortSettings},
        {"LinkedListSortSettings", LinkedListSortSettings},
        {"MailServerSSL", MailServerSSL},
        {"MailCopyToSender", MailCopyToSender},
        Setting::custom(
            "ScriptTrust", [this](const QString& stored) { scriptTrust.readSealed(stored); },
            [this] { return scriptTrust.sealedOver(storedScriptTrust()); })
            .sealedWith(ScriptTrust::opened),
    });
}

std::optional<QString> imSupport::storedScriptTrust() const
{
    // Read as the row's write is made, with no other write of the file under way. Nothing where there is no row or
    // it cannot be read: the list in memory is then written as it is.
    if (!SupportDB)
        return std::nullopt;
    try {
        // Reads over the store's own connection. The write reads the row once more over its own,
        // inside its transaction, by way of resealIn.
        return trustRowIn(*SupportDB);
    } catch (const DatabaseException& error) {
        im::logError("[imSupport.storedScriptTrust] " + error.Message);
        return std::nullopt;
    }
}

// Fills the members from the rows, then hands on those values that other parts keep for
// themselves: logging, the fade's duration and the relay hosts.
bool imSupport::Load()
{
    if (!SupportDB)
        return false;
    try {
        const Ref<RowSet> rows = SupportDB->SelectSQL("SELECT keyname, setting FROM settings");
        Setting::loadAll(settings(), *rows);
    } catch (const DatabaseException& error) {
        // Without the file nothing can save the defaults over what could not be read.
        SupportDB = nullptr;
        im::imMessageBox(arbStrings::Couldnt_read_table_sett() + ' ' + error.Message + im::nl2() + file().NativePath());
        return false;
    }
    // Loading has set only the member; this call passes its value on to im::setLogsEvents.
    SetDoLog(m_DoLog);
    imUI::SetimFadeTransitionDuration(number::val(FadeDuration));
    imEmailUploadCURL::setRelayHosts2525({MailRelayHost2525First, MailRelayHost2525Second});
    return true;
}

// True only if keys, texts, order and number of rows all agree. `texts` must be parallel to
// `settings`, one text for each entry.
bool imSupport::holdsAlready(const std::vector<Setting>& settings, const std::vector<QString>& texts) const
{
    try {
        // The rowid gives the order in which a full save inserted the rows. SaveSetting deletes
        // and inserts its row again, which puts it last, so the next full save usually finds the
        // order changed and writes the whole table.
        const Ref<RowSet> rows = SupportDB->SelectSQL("SELECT keyname, setting FROM settings ORDER BY rowid");
        std::size_t i = 0;
        for (const RowSet& row : *rows) {
            // The test for the end comes first, as it keeps settings[i] and texts[i] in range when
            // the file has more rows than there are settings.
            if (i == settings.size() || row.Column("keyname").StringValue() != settings[i].key() ||
                !settings[i].holds(row.Column("setting").StringValue(), texts[i]))
                return false;
            ++i;
        }
        // Fewer rows than settings also count as a difference, such as after
        // DeleteConnectionHistory has removed some.
        return i == settings.size();
    } catch (const DatabaseException&) {
        // A file that cannot be read counts as different. The save then tries to write, and that
        // failure is the one shown.
        return false;
    }
}

bool imSupport::Save()
{
    if (!SupportDB)
        return false;
    // What a click asked for before is not overtaken.
    MakeWaitingWrites();
    // Shared with the callback kept inside the write, which sets it to false when the write fails;
    // it is read once writeHere has returned.
    const auto saved = std::make_shared<bool>(true);
    Write write;
    try {
        // Collecting the texts may itself throw. Nothing has been written by then, so the message
        // is shown here and not by the write's `done`.
        write = saving([saved] { *saved = false; });
    } catch (const RuntimeException& error) {
        im::imMessageBox(arbStrings::Couldnt_clear_local_pre() + ": " + error.Message + im::nl1() +
                         arbStrings::Settings_not_saved());
        return false;
    }
    writeHere(std::move(write), *SupportDB);
    return *saved;
}

// Takes the texts of all settings as they are now and returns the write without making it. Save
// makes it at once on the same thread. What `run` needs is moved or copied into it, so members may
// change while it is under way.
imSupport::Write imSupport::saving(std::function<void()> failed, std::function<void()> stored)
{
    const std::vector<Setting> all = settings();
    std::vector<QString> keys;
    std::vector<QString> texts;
    keys.reserve(all.size());
    texts.reserve(all.size());
    for (const Setting& setting : all) {
        keys.push_back(setting.key());
        // A setting without a stored text still gets a row, with an empty text. So the file has
        // one row for each setting, as holdsAlready expects.
        texts.push_back(setting.storedText().value_or(QString()));
    }
    // Every login saves, mostly what the file already holds: the file is written through to the disk only when it
    // would change. No write of the file is under way as a turn comes.
    const bool held = holdsAlready(all, texts);
    const auto trustAt = std::ranges::find_if(keys, [](const QString& key) { return key == "ScriptTrust"; });
    const auto trust = trustAt == keys.end() ? nullptr : scriptTrust.resealing();
    // Equals keys.size() when the key is not found. It is used only where `trust` is set, and
    // `trust` is null in that case.
    const auto trustIndex = std::size_t(trustAt - keys.begin());
    const QString command = hlp::commandJSON(m_DoLog ? "LOGGING_ON" : "LOGGING_OFF");
    // Shared by both halves: `run` notes the step it is at, and `done` puts it before the error. A
    // failure at the delete shows this first text; one at the insert of DBHost shows the words
    // that name DBHost.
    const auto failedStep = std::make_shared<QString>(arbStrings::Couldnt_clear_local_pre() + ':');
    Write write;
    write.run = [held, trust, trustIndex, keys = std::move(keys), texts = std::move(texts), command,
                 failedStep](SQLiteDatabase& file) mutable {
        if (!held) {
            // The delete and the inserts share one transaction, and the commit comes last. An
            // exception on the way leaves the block before the commit.
            Transaction transaction(file);
            if (trust)
                resealIn(file, *trust, texts[trustIndex]);
            file.ExecuteSQL("DELETE FROM settings");
            const auto insert = file.Prepare("INSERT INTO settings (keyname, setting) VALUES (?, ?)");
            for (std::size_t i = 0; i < keys.size(); ++i) {
                *failedStep = arbStrings::ARB_Unable_to_write() + ' ' + keys[i] + ' ' +
                              arbStrings::ARB_settings_to_GeneralPrefe();
                insert->ExecuteSQL({keys[i], texts[i]});
            }
            transaction.commit();
        }
        // The command's file is written through to the disk as well.
        hlp::SendComm(command);
    };
    // `trust` is settled either way, by resealed or notResealed. After a failure the return skips
    // the relay hosts and `stored`.
    write.done = [this, failedStep, trust, failed = std::move(failed),
                  stored = std::move(stored)](const std::exception_ptr& failure) {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const RuntimeException& error) {
            im::imMessageBox(*failedStep + ' ' + error.Message + im::nl1() + arbStrings::Settings_not_saved());
            if (trust)
                scriptTrust.notResealed(*trust);
            if (failed)
                failed();
            return;
        }
        if (trust)
            scriptTrust.resealed(*trust);
        // Takes the members as they are now, which may be newer than the texts just written.
        imEmailUploadCURL::setRelayHosts2525({MailRelayHost2525First, MailRelayHost2525Second});
        if (stored)
            stored();
    };
    return write;
}

// Both ways end in SaveSetting, which only asks for the write; the change in memory counts at
// once.
void imSupport::NoteImportedDatabase(const FolderItem& source, const FolderItem& copy)
{
    // Nothing that was allowed of a file once at its place stands for the copy.
    scriptTrust.forgetContentsOf(copy.NativePath());
    if (scriptTrust.isMadeHere(copy.NativePath())) {
        // Nor is it the copy from elsewhere that was once at its place.
        scriptTrust.forgetCopy(copy.NativePath());
        SaveSetting("ScriptTrust");
        return;
    }
    im::logEvent("[imSupport.NoteImportedDatabase] From elsewhere: " + source.NativePath());
    scriptTrust.noteImported(copy.NativePath(), source.NativePath());
    SaveSetting("ScriptTrust");
}

// True means that the write was asked for, not that it was made. A failure is shown later, from
// the write's second half.
bool imSupport::SaveSetting(const QString& name)
{
    if (!SupportDB)
        return false;
    // The commit waits for the disk: it is made beside the window's events, in its turn, with the setting as it is
    // when the turn comes.
    inTurn([this, name]() -> Write {
        // Filled when the turn comes, so several changes before then are stored with their last
        // value. The key is taken from the setting, so the row keeps its spelling whatever case
        // `name` has.
        std::vector<std::pair<QString, QString>> rows;
        for (const Setting& setting : settings())
            if (text::same(setting.key(), name))
                rows.emplace_back(setting.key(), setting.storedText().value_or(QString()));
        // Needs a row as well as the name, because the write replaces the text in rows.front().
        const auto trust = text::same(name, "ScriptTrust") && !rows.empty() ? scriptTrust.resealing() : nullptr;
        const auto told = toldAs([name](const QString& error) {
            return arbStrings::ARB_Unable_to_write() + ' ' + name + ' ' + arbStrings::ARB_settings_to_GeneralPrefe() +
                   ' ' + error + im::nl1() + arbStrings::Settings_not_saved();
        });
        return {[rows = std::move(rows), trust](SQLiteDatabase& file) mutable {
                    Transaction transaction(file);
                    if (trust)
                        resealIn(file, *trust, rows.front().second);
                    for (const auto& [key, stored] : rows) {
                        // Deleting before inserting works whether or not the row exists, and
                        // leaves one row for the key even if there were several.
                        file.ExecuteSQL("DELETE FROM settings WHERE keyname = ?", {key});
                        file.ExecuteSQL("INSERT INTO settings (keyname, setting) VALUES (?, ?)", {key, stored});
                    }
                    transaction.commit();
                },
                [this, trust, told](const std::exception_ptr& failure) {
                    if (trust && !failure)
                        scriptTrust.resealed(*trust);
                    else if (trust)
                        scriptTrust.notResealed(*trust);
                    told(failure);
                }};
    });
    return true;
}

// Each call must be matched by one call of ended. Example: sorts "A" are reset as number 1, so "A"
// is held as of 1. A second reset before that write ends brings only empty values, gets number 2
// and leaves "A" held. Had "B" been set in between, "B" would be held as of 2.
std::uint64_t imSupport::PendingReset::asked(std::vector<QString> values)
{
    const std::uint64_t number = ++m_asked;
    // Values set anew since an earlier reset are what the file holds once the writes before this one have been made.
    if (++m_waiting == 1 || std::ranges::any_of(values, [](const QString& value) { return !value.isEmpty(); })) {
        m_held = std::move(values);
        m_heldAsOf = number;
    }
    return number;
}

// Continues the example. If 1 and 2 both fail, 1 returns nothing as 2 still waits, and 2 returns
// "A". If 1 succeeds, "A" is dropped and a failure of 2 returns nothing, as the file is already
// empty. With "B" held as of 2, the success of 1 keeps it, because 2 is greater than 1, and a
// failure of 2 returns "B".
std::optional<std::vector<QString>> imSupport::PendingReset::ended(std::uint64_t number, bool failed)
{
    --m_waiting;
    if (!failed) {
        if (m_heldAsOf <= number)
            m_held.clear();
        return std::nullopt;
    }
    // While a later reset waits, its own outcome decides what memory gets back.
    if (m_waiting > 0 || m_held.empty())
        return std::nullopt;
    return m_held;
}

bool imSupport::DeleteLinkedListSortSettings(std::function<void()> failed)
{
    if (!SupportDB)
        return false;
    // A write that fails leaves the sorts as the file still has them, unless new ones have been set meanwhile.
    const std::uint64_t reset = m_writing.sortResets.asked({std::exchange(LinkedListSortSettings, QString())});
    // The empty second argument leaves out `stillWanted`, so this write is not dropped. A dropped
    // one would not reach `ended`, and the reset would count as waiting from then on.
    WriteBesideEvents(
        [](SQLiteDatabase& file) {
            // The row is emptied and not deleted, so it keeps its place in the order that
            // holdsAlready compares. LIKE without a wildcard serves to ignore case.
            file.ExecuteSQL("UPDATE settings SET setting = '' WHERE keyname LIKE 'LinkedListSortSettings'");
        },
        {},
        [this, reset, failed = std::move(failed), tell = toldAs([](const QString& error) {
                                                      return "The sort settings cannot be reset: " + error;
                                                  })](const std::exception_ptr& failure) {
            // Must run after a success too, as it counts the reset as over and drops the held
            // values.
            const auto held = m_writing.sortResets.ended(reset, bool(failure));
            const bool restored = held && LinkedListSortSettings.isEmpty();
            if (restored)
                LinkedListSortSettings = held->front();
            // What is shown is as stored again behind the message.
            if (restored && failed)
                failed();
            tell(failure);
        });
    return true;
}

QString imSupport::DBLogin() const
{
    return m_DBLogin.isEmpty() ? host::userName() : m_DBLogin;
}

void imSupport::SetDoLog(bool enabled)
{
    m_DoLog = enabled;
    im::setLogsEvents(enabled);
}

QString imSupport::GetDBproperties() const
{
    // An empty password is not wrapped, so the text then equals that of
    // GetDBpropertiesWithoutPassword.
    RecentConnection connection = currentConnection(*this);
    if (!DBPassword.isEmpty())
        connection.wrappedPassword = im::pwEncrypt(DBPassword);
    return connection.toText();
}

QString imSupport::GetDBpropertiesWithoutPassword() const
{
    return currentConnection(*this).toText();
}

QStringList imSupport::GetPreviousDBConnections() const
{
    return {m_connections.begin(), m_connections.end()};
}

// Keeps five entries, the newest first. With A B C D E stored, a new X takes the place of E and is
// moved to the front: X A B C D. Connecting to C again gives C A B D E.
void imSupport::SetPreviousDBConnections()
{
    const QString current = GetDBproperties();
    const RecentConnection connection = RecentConnection::parse(current);
    // The search leaves out the oldest entry, which thereby gives way when no other is the same.
    const auto replaced = std::find_if(m_connections.begin(), m_connections.end() - 1, [&](const QString& text) {
        // Unused entries are empty and are passed over before parsing. A match is overwritten even
        // so, since its text may differ, for instance in the password.
        return !text.isEmpty() && RecentConnection::parse(text).isSameAs(connection);
    });
    *replaced = current;
    // Moves the one replaced entry to the front and each entry before it one place back; those
    // after it stay.
    std::rotate(m_connections.begin(), replaced, replaced + 1);
}

bool imSupport::DeleteConnectionHistory(std::function<void()> failed)
{
    if (!SupportDB)
        return false;
    // A write that fails leaves the connections as the file still has them, unless one has been made meanwhile.
    std::vector<QString> before;
    // The values must be copied before Clear empties them. The copy holds the 11 connection values
    // first and the 5 recent connections after them, 16 in all, and the restore below relies on
    // that layout.
    for (const QString* value : connectionValues())
        before.push_back(*value);
    before.insert(before.end(), m_connections.begin(), m_connections.end());
    const std::uint64_t reset = m_writing.historyResets.asked(std::move(before));
    Clear();
    WriteBesideEvents(
        [](SQLiteDatabase& file) {
            // The patterns also take the row of DBSavePassword, which Clear leaves alone in
            // memory; the next full save writes it again.
            file.ExecuteSQL("DELETE FROM settings WHERE keyname LIKE 'Connection%' OR keyname LIKE 'DB%'");
        },
        {},
        [this, reset, failed = std::move(failed), tell = toldAs([](const QString& error) {
                                                      return arbStrings::ARB_Couldnt_delete_connecti() + ' ' + error +
                                                             im::nl1() + arbStrings::ARB_Connection_history_not_c();
                                                  })](const std::exception_ptr& failure) {
            const auto held = m_writing.historyResets.ended(reset, bool(failure));
            const auto values = connectionValues();
            // One value that is no longer empty means that a connection has been set meanwhile.
            // The old values are then left out altogether, so that two connections are not mixed.
            const bool cleared = std::ranges::all_of(values, [](const QString* value) { return value->isEmpty(); }) &&
                                 std::ranges::all_of(m_connections, &QString::isEmpty);
            const bool restored = held && cleared;
            if (restored) {
                for (size_t i = 0; i < values.size(); ++i)
                    *values[i] = (*held)[i];
                // Starts behind the 11 connection values, at the first of the five recent
                // connections.
                std::copy(held->begin() + std::ssize(values), held->end(), m_connections.begin());
            }
            if (restored && failed)
                failed();
            tell(failure);
        });
    return true;
}

void imSupport::Clear()
{
    for (QString* value : connectionValues())
        value->clear();
    m_connections = {};
}

// The order is also the layout of the copy that DeleteConnectionHistory keeps, which is put back
// by index. A value added here is emptied, checked and restored with the others.
std::array<QString*, 11> imSupport::connectionValues()
{
    return {&DBHost, &DBPort,       &DBDatabaseName, &DBFilePath, &DBTablePrefix,      &DBPassword,
            &DBType, &DBDatasource, &DBEncryption,   &m_DBLogin,  &m_foreignDBPassword};
}

bool imSupport::HasColumnList() const
{
    return hasRowsOfDatabase("listcolumns", arbStrings::ERROR_Cannot_retrieve_c());
}

bool imSupport::HasColumnWidths() const
{
    return hasRowsOfDatabase("list_columnwidths", arbStrings::ERROR_Cannot_retrieve_l());
}

// Counts the table's rows for the connected database, so imDB::imGlobalPrefs must be there.
// Without a file, or after an error, the answer is true, which callers take as layouts that exist.
bool imSupport::hasRowsOfDatabase(const QString& table, const QString& failureMessage) const
{
    if (!SupportDB)
        return true;
    try {
        // A table's name cannot be bound as a parameter, so it is joined into the text; both
        // callers pass a fixed name. The identifier of the database is bound.
        const QString query = "SELECT count(*) FROM " + table + " WHERE DB_GUID = ?";
        return SupportDB->SelectValue(query, {imDB::imGlobalPrefs->DB_GUID}).IntegerValue() > 0;
    } catch (const DatabaseException&) {
        im::imMessageBox(failureMessage);
        return true;
    }
}
