// Prepared messages for the user to check and send in the program's compose window, and the texts of a short message.
// Each call opens a compose window of its own, filled from the stored mail settings and then from the call, and waits
// until the user has sent or closed it.
#include "controls/dialogs/input_dialogs.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/app/main_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/shown_lists.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/ui/controls/buttons.h"
#include "windows/links/link.h"
#include "windows/mail/send_mail_window.h"
#include "windows/script/functions/topics.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"

namespace script {

namespace {

// Fills a new compose window and shows it modally beside the window that the call comes from. A window that could not
// be filled is closed, and the error goes on to the script.
void compose(bool fromMain, const std::function<void(WindowSendMailClass&)>& fill)
{
    const auto mail = WindowSendMailClass::create();
    try {
        fill(*mail);
    } catch (...) {
        mail->closeWithoutAsking();
        throw;
    }
    if (const auto reference = fromMain ? ScreenWindow::main() : ScreenWindow::link())
        mail->SetBounds(
            {reference->Left() + (fromMain ? 40 : 20), reference->Top() + 50, mail->Width(), mail->Height()});
    mail->ShowModal();
}

QString windowName(const Call& call)
{
    return call.isMain() ? "WindowMain" : "WindowLink";
}

void openPlain(const Call& call, const QString& subject, const QString& text, const QString& address,
               const QString& name, const QString& boxName, const QString& log)
{
    compose(call.isMain(), [&](WindowSendMailClass& mail) {
        mail.AddData(subject, text);
        mail.AddRecipient(address, name);
        mail.AddFile(boxName, windowName(call));
        mail.AddLog(log);
    });
}

void openWithServer(const Call& call, const QString& subject, const QString& text, const QString& senderAddress,
                    const QString& senderName, const QString& address, const QString& name, const QString& server,
                    const QString& user, const QString& password, const QString& boxName, const QString& log)
{
    compose(call.isMain(), [&](WindowSendMailClass& mail) {
        mail.AddData(subject, text);
        mail.AddRecipient(address, name);
        mail.AddSender(senderAddress, senderName);
        mail.AddServerConfig(user, server, password);
        mail.AddFile(boxName, windowName(call));
        mail.AddLog(log);
    });
}

void logLookupFailure(const Call& call, const DatabaseException& error, const QString& query)
{
    im::logError("[" + call.caller().section('.', 0, 0) + ".EmailOpenGetLinkedEmailAddress] ERROR : " + error.Message +
                 ", SQL : " + query);
}

// The address and display name of an address record.
std::pair<QString, QString> linkedAddress(const Call& call, const QString& id)
{
    std::pair<QString, QString> found;
    if (id.isEmpty())
        return found;
    const QString query = "SELECT EmailAddress, Linkbox FROM " + imDB::prefix() + "addresses WHERE id = ?";
    try {
        for (const auto rows = imDB::imDBProps->SelectRows(query, {id}); !rows->AfterLastRow(); rows->MoveToNextRow())
            found = {rows->Column("EmailAddress").StringValue(), rows->Column("linkbox").StringValue()};
    } catch (const DatabaseException& error) {
        logLookupFailure(call, error, query);
    }
    return found;
}

// The address and display name of each of these address records, in their order, read a page of records at a time.
// A page that cannot be read is logged and gives empty texts.
std::vector<MailRecipient> linkedAddresses(const Call& call, const QStringList& ids)
{
    constexpr qsizetype kPage = 500;
    std::vector<MailRecipient> found;
    found.reserve(ids.size());
    for (qsizetype start = 0; start < ids.size(); start += kPage) {
        const QStringList page = ids.mid(start, kPage);
        QStringList marks;
        QVariantList values;
        for (const QString& id : page) {
            marks << "?";
            values << id;
        }
        const QString query = "SELECT id, EmailAddress, Linkbox FROM " + imDB::prefix() + "addresses WHERE id IN (" +
                              marks.join(',') + ")";
        QHash<QString, MailRecipient> byId;
        try {
            for (const auto rows = imDB::imDBProps->SelectRows(query, values); !rows->AfterLastRow();
                 rows->MoveToNextRow())
                byId.insert(rows->Column("id").StringValue(),
                            {rows->Column("EmailAddress").StringValue(), rows->Column("linkbox").StringValue()});
        } catch (const DatabaseException& error) {
            logLookupFailure(call, error, query);
        }
        for (const QString& id : page)
            found.push_back(byId.value(id));
    }
    return found;
}

// The main window's form, also in the link window: to the addresses linked to the main window's record.
void openToLinked(const Call& call, const QString& subject, const QString& text, const QString& address,
                  const QString& name, const QString& boxName, const QString& log, const QString& mode)
{
    if (imUI::imState->IsLayoutMode())
        return;
    compose(true, [&](WindowSendMailClass& mail) {
        mail.AddData(subject, text);
        if (address.isEmpty())
            mail.AddRecipient(imDB::SUPRT->MailSenderEmail, imDB::SUPRT->MailSenderName);
        else
            mail.AddRecipient(address, name);
        mail.AddFile(boxName, "WindowMain");
        mail.AddLog(log);
        const auto main = Main::face();
        if (!main || main->imWindowLinkIsVisible)
            return;
        imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::all);
        const auto list = ShownLists::current->linked(imModul::address);
        // Every linked address where none is selected, also those that a list holding only a part did not hold.
        if (list && list->SelectedRowCount() == 0)
            requireWholeLinkedList(*list);
        if (!list || list->RowCount() == 0)
            return;
        const QString ids = list->SelectedRowCount() == 0 ? list->imGetAllRecordIDs() : list->imGetSelectedRecordIDs();
        if (!ids.contains(',') && address.isEmpty()) {
            const auto [email, display] = linkedAddress(call, ids);
            mail.AddRecipient(email, display);
            return;
        }
        const QString kind = mode.toUpper();
        mail.addRecipients(kind == "TO"   ? imStrings::WindowSendMailpbTO()
                           : kind == "CC" ? imStrings::WindowSendMailpbCC()
                                          : imStrings::WindowSendMailpbBCC(),
                           linkedAddresses(call, ids.split(',')));
    });
}

// The link window's form: a JSON object of texts.
void openFromJson(const Call&, const QString& description)
{
    const JSONItem json = JSONItem::parse(description);
    const auto member = [&](const char* key) { return json.Lookup(key, QString()).StringValue(); };
    compose(false, [&](WindowSendMailClass& mail) {
        mail.AddData(member("subject"), member("content"));
        mail.AddRecipient(member("recipientemail"), member("recipientname"));
        if (!member("senderemail").isEmpty())
            mail.AddSender(member("senderemail"), member("sendername"));
        if (!member("username").isEmpty() && !member("server").isEmpty())
            mail.AddServerConfig(member("username"), member("server"), member("password"));
        mail.AddFile(member("filebox"), "WindowLink");
        mail.AddLog(member("logtext"));
        for (const QString& key : json.Keys())
            if (text::same(key.left(4), "file"))
                if (const QString path = json.Value(key).StringValue(); !path.isEmpty())
                    mail.AddFile(FolderItem(path));
    });
}

QStringList sms(const QString& prompt, const QString& sender, const QString& title, const QString& message)
{
    const auto dialog = makeWindow<WindowSms>();
    dialog->Prompt(prompt, sender, title, message);
    dialog->ShowModal();
    return {dialog->ReturnSender, dialog->ReturnMessage};
}

} // namespace

void offerMail(WindowContext& context)
{
    context.offer("EmailOpen", openPlain);
    context.offer("EmailOpen", openToLinked);
    context.offer("EmailOpen", openWithServer);
    context.offerInLink("EmailOpen", openFromJson);
    context.bind("SendSms", [](const QString& prompt, const QString& sender, const QString& title) {
        return sms(prompt, sender, title, {});
    });
    context.bind("SendSms", sms);
}

} // namespace script
