// The rows of one kind of link, and their screen.
#include "windows/links/link_controller.h"

#include "controls/dialogs/choice_dialogs.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/server_saves.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/links/record_ids.h"
#include "model/records/record_statements.h"

namespace {

// The first four letters of the field's name tell whether its kind of control is one that may get
// the focus. A field without a design is turned down before the design is read.
bool canTakeFocus(FieldControl& field)
{
    static const QStringList prefixes{"imTF", "imTA", "imCO", "imLB", "imPO", "imCV", "imDC", "imCB", "imRB", "imSB"};
    const auto& design = field.FldProperties;
    return design && design->Visible && design->Enabled && text::isOneOf(field.imName.left(4), prefixes) &&
           field.control().isShown() && field.control().isUsable();
}

// By tab order, then by name.
void focusFirstOf(const LinkKind& kind, const std::function<bool(const imUI::imField&)>& isWanted)
{
    auto fields = ScreenWindow::link()->fields(kind.table);
    // The order of the two tests matters: canTakeFocus drops fields without a design, and only
    // then is the design dereferenced for isWanted. The fields that remain all have one, which the
    // sorting key below relies on.
    std::erase_if(fields, [&](const auto& field) { return !canTakeFocus(*field) || !isWanted(*field->FldProperties); });
    const auto place = [](const auto& field) { return std::pair(field->FldProperties->TabIndex, field->imName); };
    // The minimum of an empty range is undefined, so without a fitting field the focus stays where
    // it is.
    if (!fields.empty())
        std::ranges::min(fields, {}, place)->control().SetFocus();
}

} // namespace

QString imUI_Link_ToSQL::DoLinkInsert(const QString& idFrom, const QString& idTo)
{
    return inserted([&] { return msql.Insert(recordIds::parse(idFrom), recordIds::parse(idTo)); });
}

QString imUI_Link_ToSQL::DoLinkInsert(DetailForm::Inserts& inserts, qint64 idFrom, qint64 idTo)
{
    return inserted([&] { return inserts.insert({idFrom, idTo}); });
}

// Runs either way of inserting and turns the outcome into a text: the new link's id, or an empty
// string. An invalid argument shows its own message and returns at once; the other failures are
// reported and then reach the closing message, as does an insert that answers 0 or less.
QString imUI_Link_ToSQL::inserted(const std::function<qint64()>& insert)
{
    try {
        if (const qint64 id = insert(); id > 0)
            return QString::number(id);
    } catch (const InvalidArgumentException& error) {
        im::imMessageBox(error.Message);
        // Must stand before the handler for DatabaseException, which would otherwise take this
        // error as well and leave the failed statement out of the log.
        return {};
    } catch (const DetailForm::StatementFailed& error) {
        records::logFailedStatement("[imLinkSQL.Insert]", kind.table, error.Message, error.Statement);
        reportFailedSave("DoLinkInsert", error);
    } catch (const DatabaseException& error) {
        reportFailedSave("DoLinkInsert", error);
    }
    im::imMessageBox(imStrings::imDataBoxRecordDetailInsertNoID());
    return {};
}

// False means that beforeWriting refused or that an error was reported. An update that yields no
// change still counts as done, which is why `stopped` is kept apart from the result of Update.
bool imUI_Link_ToSQL::DoLinkUpdate(const QString& linkID, const DetailForm::BeforeWriting& beforeWriting)
{
    bool stopped = false;
    const auto allows = [&] {
        // Without a callback the writing is allowed.
        stopped = beforeWriting && !beforeWriting();
        return !stopped;
    };
    try {
        if (const auto change = msql.Update(recordIds::parse(linkID.trimmed()), allows)) {
            msql.Delete_NewlyAddedFiles_WhenCanceling();
            im::imMessageBox(change->warning());
        }
        return !stopped;
    } catch (const InvalidArgumentException& error) {
        im::imMessageBox(error.Message);
    } catch (const DetailForm::StatementFailed& error) {
        records::logFailedStatement("[imLinkSQL.Update]", kind.table, error.Message, error.Statement);
        reportFailedSave("DoLinkUpdate", error);
    } catch (const DatabaseException& error) {
        reportFailedSave("DoLinkUpdate", error);
    }
    return false;
}

// A session that the server dropped is opened anew for the next save, which stores what is still on screen.
void imUI_Link_ToSQL::reportFailedSave(const QString& source, const DatabaseException& error) const
{
    // The log gets the bare error with the table; the user gets the text that failureOnTheServer
    // makes of it.
    im::logError("[imUI_Link_ToSQL." + source + "] Modul : " + kind.table + ", ERROR : " + error.Message);
    im::imMessageBox(serverSaves::failureOnTheServer(error, "ERROR in : " + kind.table + im::nl2() + error.Message));
}

// Answers 1 when the link was deleted, 0 when the id is 0 or the deletion failed, and -1 when the
// user declined. The id is checked first, so nobody is asked about a link without one.
int imUI_Link_ToSQL::DoLinkDelete(const QString& linkID, bool ask)
{
    const qint64 id = recordIds::parse(linkID.trimmed());
    if (id == 0)
        return 0;
    if (ask && !confirmsDeleting(imStrings::imDB_DeleteDialogDetailMessage()))
        return -1;
    try {
        msql.Delete(id);
        return 1;
    } catch (const DatabaseException& error) {
        // The link record object has logged it.
        im::imMessageBox(arbStrings::ERROR() + " : " + error.Message);
        return 0;
    }
}

// An empty text stands both for no link and for a failed search; only the failure is logged and
// shown.
QString imUI_Link_ToSQL::GetLinkID(const QString& idFrom, const QString& idTo, bool untold) const
{
    try {
        const qint64 id = msql.GetLinkID(recordIds::parse(idFrom), recordIds::parse(idTo), untold);
        return id > 0 ? QString::number(id) : QString();
    } catch (const DatabaseException& error) {
        im::logError("[imLinkSQL.GetLinkID] " + error.Message);
        im::imMessageBox(error.Message);
        return {};
    }
}

// Answers the id of the loaded link, -1 when the load gives no id above 0, and 0 after a database
// error. Callers have to tell the last two apart.
qint64 imUI_Link_ToSQL::FillDetail(const QString& idFrom, const QString& idTo)
{
    try {
        const qint64 id = msql.load(recordIds::parse(idFrom), recordIds::parse(idTo));
        return id > 0 ? id : -1;
    } catch (const DatabaseException& error) {
        const QString source = "[imUI_Link_ToSQL.FillDetailRows]";
        // Without a network connection the error is neither logged nor shown here; the 0 is the
        // only sign of it.
        if (imDB::imHasNetworkConnection()) {
            im::logError(source + " ERROR : " + error.Message);
            im::imMessageBox(imStrings::imDB_ErrorSearchingDatabase() + " " + error.Message + im::nl2() + source);
        }
        return 0;
    }
}

void imUI_Link_ToSQL::SetFirstFocus() const
{
    focusFirstOf(kind, [](const imUI::imField& field) { return !field.DBTableName.isEmpty(); });
}

void imUI_Link_ToSQL::SetNextFocus(qint64 tabOrder) const
{
    focusFirstOf(kind, [&](const imUI::imField& field) {
        // Strictly greater, so after tab position 3 a field at 4 is taken and another at 3 is not.
        // Unlike the first focus, only fields of this link's own table count.
        return field.TabIndex > tabOrder && text::same(field.DBTableName, kind.table);
    });
}
