// The errands in the rooms where a user builds rather than enters: the fields of layout mode, the script manager with
// its code editor, and the compose window, which a script opens and which sends through the test mail server.
#include "abuse/monkey.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/code/script_field.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "support/base/smtp_server.h"
#include "support/layout_editing.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/mail/send_mail_window.h"
#include "windows/script/manager_window/script_manager_window.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMimeData>
#include <QWidget>

namespace {

// A call that opens the compose window, filled for the test mail server, with the files of a file box or none.
QString mailCode(const QString& fileBox)
{
    // An unset variable gives an empty string, so the call is still written, only without that
    // value.
    const auto variable = [](const char* name) { return qEnvironmentVariable(name); };
    // The user name fills both places of %1, in the sender's address and in the login. All four
    // values go into one call of arg(), which replaces them in a single pass; a password that
    // contains "%4" is thus left as it is, where chained calls would put the file box into it.
    return QString(R"(EmailOpen("Course", "Dear all, see you", "%1@localhost", "Course Office", "anna@example.org", )"
                   R"("Anna", "%2", "%1", "%3", "%4", "sent"))")
               .arg(variable("KALVORA_TEST_SMTP_USER"), variable("KALVORA_TEST_SMTP_HOST"),
                    variable("KALVORA_TEST_SMTP_PASSWORD"), fileBox) +
           '\n';
}

// The log of a round shows the code written, but not the mail server's password.
QString hidingThePassword(QString code)
{
    // Code from mailCode() carries the password, so it must pass through here before it goes to
    // say(). The test for an empty password is needed because QString::replace() finds an empty
    // text at every position: "ab" would come out with a mask before, between and after its
    // letters.
    const QString password = qEnvironmentVariable("KALVORA_TEST_SMTP_PASSWORD");
    return password.isEmpty() ? code : code.replace(password, "********");
}

// Sound code, broken code, code that fails as it runs, and code that opens the compose window.
QStringList someCode()
{
    // Built at each call, since mailCode() reads the environment. Two of the twelve pieces open
    // the compose window. Others fail in different ways: numbers(5) lies outside an array declared
    // with 2, one If lacks its End If, and one string is never closed.
    return {"MsgBox \"Hello\"\n",
            "Dim total As Integer = 2\nIf total > 1 Then\n\tMsgBox Str(total)\nEnd If\n",
            "Dim i As Integer\nFor i = 1 To 3\n\tSetText(\"imTF_adr_City\", \"Bern\" + Str(i))\nNext\n",
            "Dim numbers(2) As Integer\nnumbers(5) = 1\n",
            "c = 3\n",
            "If True Then\nMsgBox \"never closed\"\n",
            "Dim s As String = GetText(\"imTF_adr_LastName\")\nMsgBox s.Uppercase\n",
            "Function f(x As Integer) As Integer\nReturn x * 2\nEnd Function\nMsgBox Str(f(21))\n",
            "\"unclosed string\n",
            "Dim d As Double = 1 / 0\nMsgBox Str(d)\n",
            mailCode("imFB_adr_Attachments"),
            mailCode("")};
}

// What a user might have copied elsewhere: code, prose, invisible characters, a long line, and styled text.
std::unique_ptr<QMimeData> someClipboard(Dice& dice)
{
    // The second text mixes three kinds of line end, CR LF, a lone CR and a lone LF. The last one
    // is empty, so a paste may also bring nothing.
    static const QStringList texts = {"MsgBox \"pasted\"",
                                      "line one\r\nline two\rline three\n",
                                      "zero\u200Bwidth\u00A0space\u2028separator",
                                      "\tindented\n\t\tdeeper",
                                      QString(5000, 'x'),
                                      "Ärger ß 😀 \"quoted\" // comment",
                                      ""};
    auto data = std::make_unique<QMimeData>();
    const QString text = dice.among(texts);
    data->setText(text);
    // The styled forms are added beside the plain text and rolled separately, so about 6 in 100
    // clipboards carry all three. The HTML repeats the plain text, while the RTF holds words of
    // its own, which shows in the result if the editor takes that form.
    if (dice.percent(30))
        data->setHtml("<p><b>" + text.toHtmlEscaped() + "</b> <i>styled</i></p>");
    if (dice.percent(20))
        data->setData("text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\b bold\\b0  plain\\par}");
    return data;
}

// At any depth, inside containers too.
template <class Control>
std::vector<Ref<Control>> usableControlsOf(const DesktopWindow& window)
{
    // findChildren() descends through all levels, which is how controls inside containers are
    // reached.
    std::vector<Ref<Control>> found;
    for (const QWidget* widget : window.shell()->findChildren<QWidget*>()) {
        DesktopControl* control = DesktopControl::fromWidget(widget);
        // A control may be found through a widget that is not its own main one. Comparing the two
        // keeps it from being listed once for each of its inner widgets.
        if (!control || control->widget() != widget || !control->isShown() || !control->isUsable())
            continue;
        if (auto match = refTo(control).template as<Control>())
            found.push_back(std::move(match));
    }
    return found;
}

template <class Control>
bool isUsable(const Ref<Control>& control)
{
    // An empty Ref counts as unusable, so callers can hand over a member of a window without
    // testing it first.
    return control && control->isShown() && control->isUsable();
}

} // namespace

// Adds fields from the toolbox, deletes selected ones and changes their properties in the list beside the screen.
void Monkey::changeLayout(const Window& window)
{
    // 10 percent go to a new field by the keyboard, 25 to one dragged from the toolbox, 20 to
    // deleting and 45 to properties.
    const int roll = m_dice.below(100);
    if (roll < 10) {
        say("errand: new field by the keyboard");
        Driver::press(Qt::Key_Tab, m_dice.percent(20) ? Qt::ShiftModifier : Qt::NoModifier);
        // Between 0 and 7 steps, mostly downwards, so that different entries are reached before
        // Return or Space.
        for (int step = m_dice.below(8); step > 0; --step)
            Driver::press(m_dice.percent(70) ? Qt::Key_Down : Qt::Key_Up);
        Driver::press(m_dice.percent(50) ? Qt::Key_Return : Qt::Key_Space);
    } else if (roll < 35) {
        for (const auto& toolbox : usableControlsOf<DesktopListBox>(*window)) {
            // Other list boxes of the window are passed over by name, and an empty toolbox has no
            // row to draw.
            if (toolbox->designedName() != "imListboxImControls" || toolbox->RowCount() == 0)
                continue;
            const int row = m_dice.below(toolbox->RowCount());
            const Spot to = someSpot(window, 0);
            say("errand: new field " + toolbox->RowTagAt(row).toString() + " on " + to.control->designedName());
            drags::dragAndDrop(lists::cell(Target(Ref<DesktopControl>(toolbox)), row, 1), to);
            // One new field a turn. Stopping here also avoids going on with a list of controls
            // gathered before the drop.
            break;
        }
    } else if (roll < 55) {
        say("errand: delete the selected fields");
        Driver::press(m_dice.percent(80) ? Qt::Key_Delete : Qt::Key_Backspace);
    } else {
        for (const auto& properties : usableControlsOf<imSettingsListbox>(*window)) {
            if (properties->RowCount() == 0)
                continue;
            const int row = m_dice.below(properties->RowCount());
            say(QString("errand: change the property in row %1 of %2").arg(row).arg(properties->CurrentImName));
            lists::clickCell(Target(Ref<DesktopControl>(properties)), row, 1);
            if (m_dice.percent(70)) {
                // The old value is selected so that the new one replaces it. In the other 30
                // percent the row is only clicked and its value stays.
                Driver::press(Qt::Key_A, Qt::ControlModifier);
                // Return ends the entry in 80 percent of the cases, Tab in the rest, so both ways
                // out of the field are used.
                Driver::type(someText() + (m_dice.percent(80) ? "\n" : "\t"));
            }
            break;
        }
    }
    // Reached from every branch, so workOnLayout() goes on with its gestures only after the editor
    // has settled.
    support::settleLayoutEditor();
}

// Writes, compiles, runs, saves, names, picks and starts scripts, mostly by its buttons.
void Monkey::workOnScript(const Ref<WindowScriptClass>& window)
{
    // A button that cannot be used is passed over without a log line, so a turn may end with
    // nothing done.
    const auto pressButton = [&](const Ref<DesktopButton>& button) {
        if (!isUsable(button))
            return;
        say("errand: script manager " + button->designedName());
        Driver::click(button);
    };
    // A branch that also asks for a usable control lets its roll fall through when the control is
    // not usable. With the editor unusable, a roll of 35 passes both writing branches and ends at
    // the precompile button; with the name field unusable, a roll of 90 ends at cancel.
    const int roll = m_dice.below(100);
    if (roll < 30) {
        // Needs no test here, as workOnText() returns by itself when the editor is unusable.
        workOnText(window->ScriptEditor);
    } else if (roll < 45 && isUsable(window->ScriptEditor)) {
        const QString code = m_dice.among(someCode());
        say("errand: write the code " + hidingThePassword(code));
        // The click puts the focus into the editor, since the keys that follow name no target.
        Driver::click(window->ScriptEditor, somePointIn(window->ScriptEditor));
        // Without the selection, in 40 percent of the cases, the code lands in the middle of what
        // is already there, which gives further broken scripts.
        if (m_dice.percent(60))
            Driver::press(Qt::Key_A, Qt::ControlModifier);
        Driver::type(code);
    } else if (roll < 55 && isUsable(window->ScriptEditor)) {
        say("errand: write a mail and run it");
        Driver::click(window->ScriptEditor, somePointIn(window->ScriptEditor));
        // Here the old text is replaced without a roll: remains of another script could keep the
        // mail call from being run.
        Driver::press(Qt::Key_A, Qt::ControlModifier);
        Driver::type(mailCode(m_dice.percent(50) ? "imFB_adr_Attachments" : ""));
        // Once the compose window is open, runErrand() passes it to workOnMail().
        pressButton(window->PushButtonDoScript);
    } else if (roll < 62) {
        pressButton(window->PushButtonDoScriptPrecompile);
    } else if (roll < 72) {
        pressButton(window->PushButtonDoScript);
    } else if (roll < 82) {
        pressButton(window->PushButtonScriptSave);
    } else if (roll < 87) {
        // Deleting gets one roll in five of this branch, about 1 in 100 turns, so scripts pile up
        // for the branch that picks one.
        pressButton(m_dice.percent(80) ? window->PushButtonScriptNew : window->PushButtonScriptDelete);
    } else if (roll < 92 && isUsable(window->coScriptName)) {
        // The row count in the next branch matters because a name can only be picked from a list
        // that has rows.
        say("errand: name the script");
        Driver::type(window->coScriptName, someText());
    } else if (roll < 96 && isUsable(window->coScriptName) && window->coScriptName->RowCount() > 0) {
        const QString name = window->coScriptName->RowTextAt(m_dice.below(window->coScriptName->RowCount()));
        say("errand: pick the script " + name);
        Driver::pick(window->coScriptName, name);
    } else {
        pressButton(window->PushButtonScriptCancel);
    }
}

// Types, selects, restyles, undoes and redoes, cuts, copies and pastes in the code editor.
void Monkey::workOnText(const Ref<RichScriptField>& editor)
{
    if (!isUsable(editor))
        return;
    // Without the focus the keys below would go elsewhere, so the click is then a must; with it,
    // only 30 percent move the cursor first.
    if (!editor->HasFocus() || m_dice.percent(30)) {
        const QPoint at = somePointIn(editor);
        say(QString("errand: text: click at %1,%2").arg(at.x()).arg(at.y()));
        Driver::click(editor, at, m_dice.percent(20) ? Qt::ShiftModifier : Qt::NoModifier);
    }
    using namespace Qt;
    const int roll = m_dice.below(100);
    if (roll < 25) {
        const QString text = m_dice.percent(50) ? m_dice.among(someCode()) : someText();
        say("errand: text: type " + hidingThePassword(text));
        // The ending is drawn after the log line and does not appear there, which matters when a
        // run is followed by its log.
        Driver::type(text + m_dice.among(QStringList{"", "\n", "\t", "\b"}));
    } else if (roll < 40) {
        constexpr Key kMoves[] = {Key_Left, Key_Right, Key_Up, Key_Down, Key_Home, Key_End, Key_PageUp, Key_PageDown};
        // Shift is held in every case, so each move extends the selection; Ctrl joins it in 30
        // percent.
        const auto modifiers = ShiftModifier | (m_dice.percent(30) ? ControlModifier : NoModifier);
        say("errand: text: select");
        for (int steps = m_dice.between(1, 6); steps > 0; --steps)
            Driver::press(m_dice.among(kMoves), modifiers);
    } else if (roll < 50) {
        const QPoint from = somePointIn(editor);
        say(QString("errand: text: drag from %1,%2").arg(from.x()).arg(from.y()));
        Driver::drag(editor, from, somePointIn(editor), someModifiers());
    } else if (roll < 65) {
        const bool redo = m_dice.percent(35);
        say(redo ? "errand: text: redo" : "errand: text: undo");
        // Up to five steps without asking how many the editor has, so the ends of its history are
        // run into as well.
        for (int steps = m_dice.between(1, 5); steps > 0; --steps)
            Driver::press(Key_Z, redo ? ControlModifier | ShiftModifier : ControlModifier);
    } else if (roll < 80) {
        // In the other half the clipboard keeps what an earlier turn or a copy left there. The
        // clipboard takes ownership of the data, hence the release().
        if (m_dice.percent(50))
            QApplication::clipboard()->setMimeData(someClipboard(m_dice).release());
        // Key_V stands twice, so half the rolls paste, and copy and cut share the rest.
        const Key key = m_dice.among(std::vector{Key_C, Key_X, Key_V, Key_V});
        say("errand: text: " + QKeySequence(ControlModifier | key).toString());
        Driver::press(key, ControlModifier);
    } else {
        // The size of the letters, and what the editor shows beside them.
        Window window = refTo(DesktopWindow::containing(editor->widget()));
        const auto scripts = window.as<WindowScriptClass>();
        // The size arrows and check boxes belong to the script manager; an editor in another
        // window has none to click.
        if (!scripts)
            return;
        if (m_dice.percent(60) && isUsable(scripts->UpDownFont)) {
            const auto arrows = scripts->UpDownFont;
            // Aims at the middle of the width and close to the upper or lower edge, to reach
            // either arrow: with a height of 22, y is 2 or 19.
            const QPoint at{arrows->Width() / 2, m_dice.percent(50) ? 2 : arrows->Height() - 3};
            say("errand: text: font size arrow");
            // The same arrow is clicked up to eight times, so the size moves steadily one way and
            // may reach its limit.
            for (int steps = m_dice.between(1, 8); steps > 0; --steps)
                Driver::click(arrows, at);
        } else {
            // Also reached when the size arrows are unusable, whatever the roll was.
            const auto box = m_dice.among(
                std::vector{scripts->ShowInvisiblesCheckbox, scripts->LineNumberCheckbox, scripts->SoftwrapCheckbox});
            if (isUsable(box)) {
                say("errand: text: " + box->designedName());
                Driver::click(box);
            }
        }
    }
}

// Points the window at the test mail server, writes, attaches, tests the connection and sends, or gives up.
void Monkey::workOnMail(const Ref<WindowSendMailClass>& window)
{
    // A closed window counts as an end too, and is asked about first. The wait is bounded, so a
    // server that does not answer cannot hold up the run for good.
    const auto awaitTheEnd = [&] {
        Driver::waitUntil(
            [&] { return window->isClosed() || (!window->isSending() && !window->isTestingConnection()); }, 30000);
    };
    // The message is on the first page, the server on the second.
    const auto showPage = [&](int page) {
        // Clicks only if another page is showing. With an unusable tab bar the page stays as it
        // is, which is why callers test their control after this call and not before.
        if (isUsable(window->imTabBar1) && window->imPagePanel1->SelectedPanelIndex() != page)
            Driver::click(window->imTabBar1, window->imTabBar1->tabBounds(page).center());
    };
    const auto pointAtTheServer = [&] {
        // One roll decides port and security together, so that they fit each other: the TLS port
        // goes with row 0 and the STARTTLS port with row 1.
        const bool implicitTLS = m_dice.percent(30);
        const QString port =
            qEnvironmentVariable(implicitTLS ? "KALVORA_TEST_SMTP_TLS_PORT" : "KALVORA_TEST_SMTP_STARTTLS_PORT");
        say("errand: mail: port " + port);
        showPage(1);
        // One time in ten the port is random text, to bring about connections that fail.
        if (isUsable(window->tfPort))
            Driver::type(window->tfPort, m_dice.percent(90) ? port : someText());
        const auto security = window->imPmMailSecurity;
        // Row 1 may be asked for, so a list with fewer than two rows is left alone.
        if (isUsable(security) && security->RowCount() > 1)
            Driver::pick(security, security->RowTextAt(implicitTLS ? 0 : 1));
    };
    // Out of 100 turns, 15 set the server, 25 write in a field, 10 attach a file, 30 send, 8 test
    // the connection, 7 open the recipient list and 5 cancel.
    const int roll = m_dice.below(100);
    if (roll < 15) {
        pointAtTheServer();
    } else if (roll < 40) {
        const auto field =
            m_dice.among(std::vector<Ref<DesktopControl>>{window->Subject, window->mailContent, window->ToEmail,
                                                          window->ToName, window->FromEmail, window->tfReplyTo});
        // All the fields drawn from are on the first page. While the other page is showing they
        // would fail the test below.
        showPage(0);
        if (!isUsable(field))
            return;
        say("errand: mail: write in " + field->designedName());
        Driver::click(field);
        Driver::type(someText());
    } else if (roll < 50) {
        const auto files = window->imListFiles;
        if (!isUsable(files))
            return;
        // May be one of the empty or broken files, or one that the program was asked to save
        // earlier.
        const QString file = someFile();
        say("errand: mail: attach " + file);
        drags::dropFiles({files, somePointIn(files)}, {file});
    } else if (roll < 80) {
        // The remaining tenth sends with the settings as they stand, which an earlier turn may
        // have spoilt with a random port.
        if (m_dice.percent(90))
            pointAtTheServer();
        // Send is offered on the page of the message only.
        showPage(0);
        if (!isUsable(window->pbSend))
            return;
        say("errand: mail: send");
        // The test programs beside this one count what the server delivers while they hold it; a send waits for
        // their hold and keeps it until its outcome, so its message is never counted as theirs.
        const QString deliveries = qEnvironmentVariable("KALVORA_TEST_SMTP_FOLDER");
        // The variable is not read again; its lifetime is what counts. It must exist before the
        // click and lasts to the end of this branch, after the outcome is logged. Without a
        // delivery folder there is nothing to hold.
        const auto hold = deliveries.isEmpty() ? nullptr : support::SMTPServer::holdDeliveries(deliveries);
        Driver::click(window->pbSend);
        awaitTheEnd();
        // The window shows the outcome at its next tick.
        Driver::waitUntil(
            [&] {
                // Neither an empty text nor one that starts with "Uploading" is an outcome yet.
                // The test for a closed window comes first, so that Result is not read once the
                // window has closed.
                return window->isClosed() ||
                       (!window->Result->Text().isEmpty() && !window->Result->Text().startsWith("Uploading"));
            },
            3000);
        say("errand: mail: " + (window->isClosed() ? QString("closed") : window->Result->Text()));
    } else if (roll < 88) {
        if (!isUsable(window->imPbTestMailConnection))
            return;
        say("errand: mail: test the connection");
        Driver::click(window->imPbTestMailConnection);
        // Waits here as well, so that the next turn does not find the test still running.
        awaitTheEnd();
    } else if (roll < 95) {
        if (isUsable(window->pbBCC)) {
            say("errand: mail: recipient list");
            Driver::click(window->pbBCC);
        }
    } else if (isUsable(window->pbCancel)) {
        say("errand: mail: cancel");
        Driver::click(window->pbCancel);
    }
}
