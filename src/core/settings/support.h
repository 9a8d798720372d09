// The personal settings of this user on this machine (imDB::SUPRT), kept in the encrypted file "im.support.rsd".
// Settings are plain members that anybody may change; a change reaches the file with the next Save().
// Failures are shown to the user here, and reported by a false result.
#pragma once

#include "core/settings/mail_account.h"
#include "core/settings/script_trust.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/ref.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Setting;
class SQLiteDatabase;

class imSupport : public MailAccount {
public:
    // Opens the file, or makes it and the data folder; the latter marks the run as App().IsFirstStart.
    imSupport();
    ~imSupport();

    static FolderItem file();
    // Starts connecting to an existing file on another thread, so that deriving its key overlaps the rest of the
    // start; the next imSupport takes that connection. Does nothing when there is no file yet.
    static void beginOpening();
    // Waits for that connection and lets it go, for a run that ends before it loads the settings.
    static void endOpening();

    bool Load();
    // Writes all settings or none.
    bool Save();
    // The same, for a save that a user's click makes in passing: the file is written on a thread of the settings'
    // own, over a connection of its own, while the window goes on with its events and its other connections, as its
    // commit waits for the disk, seconds on a busy machine, and so is the helper program's command. It takes its turn
    // among the writes beside the events (WriteBesideEvents); a save asked for this way while one waits for its turn is
    // that one, which takes the settings as they are when its turn comes, so that the file ends with the last. True
    // also when it waits for its turn; a failure is shown to the user as with Save(), once the write has ended, and
    // then `failed` is called, for the caller's own word on what was not stored (each caller's, where a save took the
    // turn of several), or else `stored`, once the file holds the settings.
    bool SaveBesideEvents(std::function<void()> failed = {}, std::function<void()> stored = {});
    // The same, with the settings taken once the window has ended the event under way, for a click whose own work
    // should not wait for them: a header's press, whose list is read again first. Another write asked for meanwhile,
    // Save() and the program's end take this save in its turn as they would take one asked for by SaveBesideEvents.
    bool SaveBesideEventsAfterThisEvent();
    // The same, with the settings taken once the call that `when` is handed is made, on the window's thread: a press
    // of a header that reads a long list again makes it once the list's first rows have shown, which would otherwise
    // wait behind the texts of every setting. The save waits in its turn until then, so that another write asked for,
    // Save() and the program's end take it as they take the others.
    bool SaveBesideEventsOnceCalled(const std::function<void(std::function<void()> save)>& when);
    // Runs `write`, which uses the connection that it is given and nothing else of the program, on that thread, for
    // another personal setting that a click stores in passing (the widths of a list's columns). One asked for while
    // another write beside the events is under way is made after it, in the order asked, so that none waits on the
    // window's thread and the file ends with the last. What `write` throws comes back on the window's thread. Where
    // given, `stillWanted` is asked on the window's thread when the turn comes, and a write that no longer applies is
    // dropped: a width of columns that the list no longer shows. Where `ended` is given, it follows a write that was
    // made, on the window's thread, with what it threw or nothing, and what was thrown goes no further.
    void WriteBesideEvents(std::function<void(SQLiteDatabase& file)> write, std::function<bool()> stillWanted = {},
                           std::function<void(std::exception_ptr failure)> ended = {});
    // Waits for the write under way and makes now, in their order, those that wait for their turn, for a write of the
    // file on the window's thread that must not overtake them, as Save() and the column window's Save, and at the
    // program's end, once its windows have gone: a width that a drag asked for is of the columns before. Throws the
    // first failure of those writes once all have been made.
    void MakeWaitingWrites();
    // At the program's end, once its windows have gone: makes the writes still waiting as MakeWaitingWrites does, ends
    // the settings' own thread and connection, and gives the file back its rollback journal, so that the file at rest
    // holds every setting by itself and opens again also where its folder can no longer be written (a file left with a
    // write-ahead log cannot be read there at all). Throws as MakeWaitingWrites does.
    void EndWrites();
    // Whether a write beside the events is under way or waits for its turn.
    bool WritesWaiting() const;
    // Whether a setting of that name, ignoring case, is among those that the file holds.
    bool HasSetting(const QString& name);
    // Forgets the sorts of the linked lists, in the file too. The file is written beside the window's events, as with
    // the two below: true where the write was asked for, and a failure is shown once it has ended; after a reset that
    // failed, memory holds again what the file still holds, unless it has been set anew meanwhile, and `failed` is
    // called before the failure is told, for the caller to show again what it had shown of them.
    bool DeleteLinkedListSortSettings(std::function<void()> failed = {});
    // Writes the one setting of that name, ignoring case, as it is when the write's turn comes, and leaves the others
    // in the file as they are.
    bool SaveSetting(const QString& name);

    // The current connection as a text; read such texts with RecentConnection::parse.
    QString GetDBproperties() const;
    QString GetDBpropertiesWithoutPassword() const;
    // Always five connection texts, the most recent first and unused ones empty.
    QStringList GetPreviousDBConnections() const;
    // Puts the current connection at the front of these, in memory.
    void SetPreviousDBConnections();
    // Forgets the current and the recent connections, in the file too; a failure is told and undone as with the
    // sorts above, `failed` following it.
    bool DeleteConnectionHistory(std::function<void()> failed = {});

    // Whether the file has list layouts of the connected database. True when it cannot tell, so that none is replaced.
    bool HasColumnList() const;
    bool HasColumnWidths() const;

    // Also holds list layouts, named lists and the link box. Nil if the file could not be opened.
    Ref<SQLiteDatabase> SupportDB;

    // The last connection. Passwords are plain here and wrapped in the file.
    QString DBHost;
    QString DBPort;
    QString DBDatabaseName;
    QString DBTablePrefix;
    QString DBPassword;
    QString DBType;
    bool DBSavePassword = true;
    QString DBDatasource;
    QString DBEncryption;
    QString DBFilePath;
    // The system's user name while none is set.
    QString DBLogin() const;
    void SetDBLogin(const QString& login) { m_DBLogin = login; }

    // Whether events are logged, beside errors.
    bool DoLog() const { return m_DoLog; }
    void SetDoLog(bool enabled);

    // The three stored arrangements of the main window.
    QString AspectSettings1;
    QString AspectSettings2;
    QString AspectSettings3;
    // In seconds.
    QString FadeDuration = "0.5";
    // The two SMTP hosts of an outside sending service that also takes STARTTLS on port 2525; empty for none.
    QString MailRelayHost2525First;
    QString MailRelayHost2525Second;
    bool ShowFlat = true;
    bool osxHasVibrancy = true;
    bool LockHorizontalSplitter = true;
    qint64 WindowLinkHeight = 600;
    qint64 WindowLinkWidth = 1000;
    bool DoSaveWindowLinkSize = false;

    bool DoAutoShowLinkedFolders = true;
    bool DoAutoSwitchToLinkedDataPanel = true;
    bool DoExpandTreeOnLoad = false;
    bool DoShowKeywordChildren = true;
    bool ShowRegistration_OnDoubleClick = false;
    bool DoQuickSort = false;
    // "BeginsWith", "Contains", "EndsWith" or "IsExactly".
    QString SearchScope = "Contains";
    QString MainListSortSettings;
    QString LinkedListSortSettings;

    bool DoAutoCheckForUpdates = true;
    bool DoConfirmKeywordLinking = true;
    bool DoConfirmRecordLinking = true;
    bool ShowFileBoxWarning = true;
    QString LabelPrinterSetupString;

    bool MailCopyToSender = true;

    // Whose stored scripts run here; saved as "ScriptTrust".
    ScriptTrust scriptTrust;
    // A database file copied into the data folder from elsewhere runs no script before its user says so, whatever
    // identifier it carries, unless it is a download that this installation made. Saved at once.
    void NoteImportedDatabase(const FolderItem& source, const FolderItem& copy);

private:
    bool imFolderCheck();
    // The file and its write-ahead log, read from a copy that refuses writes, where they cannot be opened where they
    // are; nil if there is no log, or the copy cannot be read either.
    Ref<SQLiteDatabase> openedFromACopy();
    bool EnsureSupportTables();
    std::vector<Setting> settings();
    // Whether the file holds exactly these rows already, in this order.
    bool holdsAlready(const std::vector<Setting>& settings, const std::vector<QString>& texts) const;
    // The row of the scripts' answers as the file holds it now.
    std::optional<QString> storedScriptTrust() const;
    void Clear();
    // The values of the last connection that Clear empties.
    std::array<QString*, 11> connectionValues();
    bool hasRowsOfDatabase(const QString& table, const QString& failureMessage) const;

    QString m_DBLogin;
    bool m_DoLog = true;
    // A write of the file beside the window's events: what runs on the settings' thread, and what follows on the
    // window's thread with what it threw, if anything.
    struct Write {
        std::function<void(SQLiteDatabase& file)> run;
        std::function<void(std::exception_ptr failure)> done;
    };
    // Asks `turn` on the window's thread, once the writes asked for before it have been made, for the write to make
    // then; an empty one is dropped.
    void inTurn(std::function<Write()> turn);
    // Adds the save of every setting to the turns, once, for the callers given.
    bool askForSave(std::function<void()> failed, std::function<void()> stored);
    // Has the program's exit end this store's writes and connections before the libraries' own clean-up, whichever
    // way the program ends; an ordinary end has ended them already.
    void endsBeforeTheLibraries();
    void endAtExit();
    void takeTurns();
    void startWrite(Write write);
    // On the window's thread, as the write under way has ended.
    void writeEnded(std::uint64_t write);
    // Makes `write` on this thread, over `file`.
    static void writeHere(Write write, SQLiteDatabase& file);
    // Waits for the write under way, on the window's thread, and follows it there.
    void finishWrite();
    // The write of every setting, with what they are now; `failed` is called after a failure has been shown, and
    // `stored` after a success.
    Write saving(std::function<void()> failed, std::function<void()> stored = {});
    struct Writer;
    // Resets of some settings asked for while an earlier one waits for the file: what the file held before them,
    // which a failure of the last of them puts back, and nothing once one of them has emptied the file.
    class PendingReset {
    public:
        // Notes a reset asked for, with the values that memory holds as it is asked (empty after an earlier reset);
        // its number.
        std::uint64_t asked(std::vector<QString> values);
        // What memory is to hold again after reset `number` failed: nothing while a later one waits, or where one
        // before it emptied the file.
        std::optional<std::vector<QString>> ended(std::uint64_t number, bool failed);

    private:
        int m_waiting = 0;
        std::uint64_t m_asked = 0;
        // The values of the file as of that reset.
        std::uint64_t m_heldAsOf = 0;
        std::vector<QString> m_held;
    };
    // The writes beside the window's events belong to the store that asked for them, as the copy of the file that it
    // may read does: a copy of the settings, as the login keeps to put them back after a failure, has neither, and
    // the settings put back leave those of the store.
    struct Writing {
        Writing() = default;
        Writing(const Writing&) {}
        Writing& operator=(const Writing&) { return *this; }
        std::deque<std::function<Write()>> turns;
        bool saveWaits = false;
        // What the callers of the save that waits for its turn are told of its failure, and of its success.
        std::vector<std::function<void()>> saveFailed;
        std::vector<std::function<void()>> saveStored;
        bool turnsHeld = false;
        // Whether the turns are to be taken once the window has ended the event under way; `alive` lets that call
        // find the store gone.
        bool turnsAfterEvent = false;
        std::shared_ptr<char> alive = std::make_shared<char>();
        // The settings' thread and its connection.
        std::shared_ptr<Writer> writer;
        // Where the file is read from a copy: the copy's folder, removed with the store, and that nothing is written.
        FolderItem copyFolder;
        // Held while the copy is read, so that a later program knows it for one still in use.
        int copyLock = -1;
        bool writesRefused = false;
        // The resets of the linked lists' sorts and of the connections that wait for their turns or are under way.
        PendingReset sortResets;
        PendingReset historyResets;
    };
    Writing m_writing;
    std::array<QString, 5> m_connections;
    QString m_foreignDBPassword;
};
