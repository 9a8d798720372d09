// Prepared messages for the user to check and send, and the texts of a short message. Until the program sends mail
// itself, the message goes to the desktop's mail program, which takes subject, text, recipients and attachments;
// sender, server and log text wait for the program's own mail window.
#include "controls/dialogs/input_dialogs.h"
#include "controls/fields/file_box.h"
#include "controls/state/edit_state.h"
#include "core/app/main_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/system/desktop.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/main_window.h"
#include "windows/script/functions/topics.h"

namespace script {

namespace {

// What the mail window will be filled with.
class MailDraft {
public:
    void AddData(const QString& subject, const QString& text)
    {
        m_draft.subject = subject;
        m_draft.body = text;
    }
    void AddRecipient(const QString& address, const QString&) { m_recipient = address.trimmed(); }
    void AddSender(const QString&, const QString&) {}
    // The password is neither kept nor shown.
    void AddServerConfig(const QString&, const QString&, const QString&) {}
    void AddLog(const QString&) {}
    void EmailAddTO(const QString& address) { addTo(m_draft.to, address); }
    void EmailAddCC(const QString& address) { addTo(m_draft.cc, address); }
    void EmailAddBCC(const QString& address) { addTo(m_draft.bcc, address); }
    void AddFile(const FolderItem& file)
    {
        if (file.Exists())
            m_draft.attachments.push_back(file);
    }

    // The selected files of the box, or all if none is. Throws NilObjectException if the window has no such box.
    void AddFile(const QString& boxName, const Ref<ScreenWindow>& window)
    {
        if (boxName.isEmpty())
            return;
        const auto box = window ? window->imFB(boxName) : Ref<imFilebox>();
        if (!box)
            throw NilObjectException("There is no file box " + boxName);
        const bool some = box->SelectedRowCount() > 0;
        for (int row = 0; row < box->RowCount(); ++row)
            if (!some || box->RowSelectedAt(row))
                AddFile(box->imResolveFile(row));
    }

    void Show()
    {
        if (!m_recipient.isEmpty())
            m_draft.to.prepend(m_recipient);
        desktop::composeMail(m_draft);
    }

private:
    static void addTo(QStringList& list, const QString& address)
    {
        if (im::IsValidEmail(address.trimmed()))
            list << address.trimmed();
    }

    desktop::MailDraft m_draft;
    QString m_recipient;
};

Ref<ScreenWindow> windowOf(const Call& call)
{
    return call.window();
}

void openPlain(const Call& call, const QString& subject, const QString& text, const QString& address,
               const QString& name, const QString& boxName, const QString& log)
{
    MailDraft mail;
    mail.AddData(subject, text);
    mail.AddRecipient(address, name);
    mail.AddFile(boxName, windowOf(call));
    mail.AddLog(log);
    mail.Show();
}

void openWithServer(const Call& call, const QString& subject, const QString& text, const QString& senderAddress,
                    const QString& senderName, const QString& address, const QString& name, const QString& server,
                    const QString& user, const QString& password, const QString& boxName, const QString& log)
{
    MailDraft mail;
    mail.AddData(subject, text);
    mail.AddRecipient(address, name);
    mail.AddSender(senderAddress, senderName);
    mail.AddServerConfig(user, server, password);
    mail.AddFile(boxName, windowOf(call));
    mail.AddLog(log);
    mail.Show();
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
        im::logError("[" + call.caller().section('.', 0, 0) +
                     ".EmailOpenGetLinkedEmailAddress] ERROR : " + error.Message + ", SQL : " + query);
    }
    return found;
}

// The main window's form, also in the link window: to the addresses linked to the main window's record.
void openToLinked(const Call& call, const QString& subject, const QString& text, const QString& address,
                  const QString& name, const QString& boxName, const QString& log, const QString& mode)
{
    if (imUI::imState->IsLayoutMode())
        return;
    MailDraft mail;
    mail.AddData(subject, text);
    if (address.isEmpty())
        mail.AddRecipient(imDB::SUPRT->MailSenderEmail, imDB::SUPRT->MailSenderName);
    else
        mail.AddRecipient(address, name);
    const auto main = Main::WindowMain;
    mail.AddFile(boxName, main);
    mail.AddLog(log);
    if (main && !main->imWindowLinkIsVisible) {
        const auto& list = main->imLinkedDataBox1->lists[imModul::address];
        if (list && list->RowCount() > 0) {
            const QString ids =
                list->SelectedRowCount() == 0 ? list->imGetAllRecordIDs() : list->imGetSelectedRecordIDs();
            if (!ids.contains(',') && address.isEmpty()) {
                const auto [email, display] = linkedAddress(call, ids);
                mail.AddRecipient(email, display);
            } else {
                const QString kind = mode.toUpper();
                for (const QString& id : ids.split(',')) {
                    const QString email = linkedAddress(call, id).first;
                    if (kind == "TO")
                        mail.EmailAddTO(email);
                    else if (kind == "CC")
                        mail.EmailAddCC(email);
                    else
                        mail.EmailAddBCC(email);
                }
            }
        }
    }
    mail.Show();
}

// The link window's form: a JSON object of texts.
void openFromJson(const Call& call, const QString& description)
{
    const JSONItem json = JSONItem::parse(description);
    const auto member = [&](const char* key) { return json.Lookup(key, QString()).StringValue(); };
    MailDraft mail;
    mail.AddData(member("subject"), member("content"));
    mail.AddRecipient(member("recipientemail"), member("recipientname"));
    if (!member("senderemail").isEmpty())
        mail.AddSender(member("senderemail"), member("sendername"));
    if (!member("username").isEmpty() && !member("server").isEmpty())
        mail.AddServerConfig(member("username"), member("server"), member("password"));
    mail.AddFile(member("filebox"), windowOf(call));
    mail.AddLog(member("logtext"));
    for (const QString& key : json.Keys())
        if (text::same(key.left(4), "file"))
            if (const QString path = json.Value(key).StringValue(); !path.isEmpty())
                mail.AddFile(FolderItem(path));
    mail.Show();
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
