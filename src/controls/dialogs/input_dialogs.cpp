/*
 * Builds the windows that ask for text and hands back what was typed. Each constructor makes its
 * fields and then calls addButtons, whose OK button calls the virtual accept; accept copies the
 * fields into the result strings, and the window closes only if it returns true. Cancel closes
 * without accept, so the results stay empty. The windows for one line share their field, prompt
 * and check through LineInputWindow, and newKeyTypedAgain runs one of them from start to end.
 */
#include "controls/dialogs/input_dialogs.h"

#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/formats/json.h"
#include "platform/ui/input/keyboard.h"

namespace {

constexpr int kMargin = 20;
constexpr QSize kButtonSize(120, 20);
constexpr int kMaxSmsSender = 11;
// What a prompt shows until its caller gives it a question.
const QString kUntitled = QStringLiteral("Untitled");

// The limit to ASCII is needed because isLetterOrNumber is also true of letters such as "ä":
// "course_1" is legal, "Käse" is not.
bool isLegalInName(QChar character)
{
    return character.unicode() < 0x80 && (character.isLetterOrNumber() || character == '_');
}

// An empty name is legal, as all_of is true of no characters; a caller that needs a name must
// check for that itself.
bool isLegalName(const QString& name)
{
    return std::all_of(name.begin(), name.end(), isLegalInName);
}

// Codes below the space are control keys, such as Tab and Return, which put no illegal letter into
// a name. Delete is not among them and is tested by itself.
bool isEditingKey(const QString& key)
{
    return Keys::code(key) < ' ' || key == Keys::Delete;
}

} // namespace

void InputWindow::addButtons()
{
    const int top = Height() - kMargin - kButtonSize.height();
    // In a window of 434 by 120, OK lies at 294, 80 and Cancel at 20, 80.
    const QPoint right(Width() - kMargin - kButtonSize.width(), top);
    PushButtonCancel =
        add<DesktopButton>({"PushButtonCancel", {QPoint(kMargin, top), kButtonSize}, Lock::LB, arbStrings::Cancel()});
    PushButtonOK = add<DesktopButton>({"PushButtonOK", {right, kButtonSize}, Lock::RB, arbStrings::OK()});
    PushButtonOK->SetDefault(true);
    PushButtonOK->Pressed.connect([this] {
        // Asked at the time of the press, so the accept of the derived window runs.
        if (accept())
            Close();
    });
    PushButtonCancel->Pressed.connect([this] {
        HasCanceled = true;
        Close();
    });
}

LineInputWindow::LineInputWindow(Types type, QSize size, int promptTop, QPoint fieldOrigin)
    : InputWindow({.size = size, .type = type})
{
    // The field reaches to the right margin wherever it starts: from 175 in a window 534 wide it
    // is 514 - 175 = 339 wide.
    const int right = size.width() - kMargin;
    Label1 = add<DesktopLabel>({"Label1", {kMargin, promptTop, right - kMargin, 20}, Lock::LT, kUntitled});
    TextField1 = add<DesktopTextField>({"TextField1", {fieldOrigin, QSize(right - fieldOrigin.x(), 22)}});
    // The prompt above the field is what it asks for.
    TextField1->SetAccessibleLabel(*Label1);
    // LegalCharsOnly is read at each key, so a caller may set it after the window is made. True
    // holds the key back from the field.
    TextField1->KeyDown.connect(
        [this](const QString& key) { return LegalCharsOnly && !isEditingKey(key) && !isLegalName(key); });
}

void LineInputWindow::Prompt(const QString& message, const QString& title)
{
    SetTitle(title);
    Label1->SetText(message);
    // A sheet or a script's prompt may show no title: the desktop's assistive tools then call it by what it asks.
    SetAccessibleMessage(message);
}

bool LineInputWindow::accept()
{
    const auto line = TextField1->Text().trimmed();
    // Text can also get in without typing, as by pasting, so the whole line is tested again here.
    // On failure ReturnString stays as it was and the window stays open.
    if (LegalCharsOnly && !isLegalName(line)) {
        im::imMessageBox(imStrings::imInputIllegalCharacters());
        TextField1->SetFocus();
        return false;
    }
    ReturnString = line;
    return true;
}

WindowInputDialog::WindowInputDialog() : LineInputWindow(Types::MovableModal, {434, 120}, 14, {20, 46})
{
    SetTitle(kUntitled);
    addButtons();
}

WindowInputSheet::WindowInputSheet() : LineInputWindow(Types::Sheet, {434, 152}, 46, {20, 78})
{
    addButtons();
}

WindowInputSheetWithEncryption::WindowInputSheetWithEncryption()
    : LineInputWindow(Types::Sheet, {534, 220}, 54, {175, 86})
{
    // Here the fields have labels beside them, which name them.
    const auto filename =
        add<DesktopLabel>({"LabelFilename", {20, 87, 143, 20}, Lock::LT, imStringsLogin::fldLabelDBText2()});
    // Replaces the label that the base constructor gave the field.
    TextField1->SetAccessibleLabel(*filename);
    TextField1->SetHint(arbStrings::enter_a_filename_without());
    const auto key =
        add<DesktopLabel>({"LabelEncryptKey", {20, 120, 143, 20}, Lock::LT, imStrings::imWindowLoginEncryptKey()});
    tfEncryption = add<DesktopTextField>({"tfEncryption", {175, 120, 339, 22}});
    tfEncryption->SetAccessibleLabel(*key);
    tfEncryption->SetPassword(true);
    tfEncryption->SetHint(arbStrings::leave_empty_for_no_encry());
    tfEncryption->SetTooltip(arbStrings::Enter_a_passphrase_or_le());
    addButtons();
}

bool WindowInputSheetWithEncryption::accept()
{
    // The base must run first: it checks the name and puts it, trimmed, into ReturnString, which
    // the array then takes in and replaces. An empty key is kept as an empty second entry, so the
    // array has two entries either way.
    if (!LineInputWindow::accept())
        return false;
    auto answer = JSONItem::array();
    answer.Add(ReturnString);
    answer.Add(tfEncryption->Text().trimmed());
    ReturnString = answer.ToString();
    return true;
}

bool newKeyTypedAgain(const QString& key)
{
    const auto dialog = makeWindow<WindowInputDialog>();
    dialog->TextField1->SetPassword(true);
    dialog->Prompt(imStrings::imEncryptionKeyAgain(), arbStrings::Enter_encryption_key());
    dialog->ShowModal();
    // Tested before the comparison, so that a user who cancels is not told that the keys differ.
    if (dialog->HasCanceled)
        return false;
    // The dialog has trimmed its line, so the first key is trimmed as well: " abc " and "abc"
    // count as the same.
    if (dialog->ReturnString == key.trimmed())
        return true;
    im::imMessageBox(imStrings::imEncryptionKeysDiffer());
    return false;
}

WindowInputTextArea::WindowInputTextArea() : InputWindow({.size = {354, 296}, .type = Types::MovableModal})
{
    SetTitle(kUntitled);
    // Takes the upper 244 of 296 and leaves the rest to the buttons, whose top is at 256.
    TextArea1 = add<DesktopTextArea>({"TextArea1", {0, 0, 354, 244}});
    addButtons();
}

void WindowInputTextArea::Prompt(const QString& text, const QString& title)
{
    SetTitle(title);
    // The window holds its text alone, and its title tells what it is.
    TextArea1->SetAccessibleName(title);
    TextArea1->SetText(text);
}

bool WindowInputTextArea::accept()
{
    // Unlike the single lines, the text comes back untrimmed.
    ReturnString = TextArea1->Text();
    m_accepted = true;
    return true;
}

void WindowInputTextArea::onClosing()
{
    // Set for every way of closing: only accept sets m_accepted, so all but OK count as cancelled.
    HasCanceled = !m_accepted;
    InputWindow::onClosing();
}

WindowSms::WindowSms()
    : InputWindow({.size = {400, 250}, .type = Types::MovableModal, .resizeable = true, .minimumSize = {400, 250}})
{
    SetTitle(kUntitled);
    Label1 = add<DesktopLabel>({"Label1", {20, 14, 360, 20}, Lock::LTR, kUntitled});
    TextField1 = add<DesktopTextField>({"TextField1", {20, 49, 360, 22}, Lock::LTR});
    TextField1->SetMaximumCharactersAllowed(kMaxSmsSender);
    TextField1->SetAccessibleLabel(*Label1);
    TextArea1 = add<DesktopTextArea>({"TextArea1", {20, 83, 360, 93}, Lock::All});
    TextArea1->SetAccessibleName(arbStrings::Mail_Message());
    addButtons();
    // Only possible after addButtons, which makes the button.
    PushButtonOK->SetCaption(imStrings::WindowSmsSend());
}

void WindowSms::Prompt(const QString& prompt, const QString& sender, const QString& title, const QString& message)
{
    SetTitle(title);
    Label1->SetText(prompt);
    SetAccessibleMessage(prompt);
    TextField1->SetText(sender);
    TextArea1->SetText(message);
}

// Never refuses: an empty sender or message is taken too, and is left for the caller to check.
bool WindowSms::accept()
{
    ReturnSender = TextField1->Text().trimmed();
    ReturnMessage = TextArea1->Text().trimmed();
    return true;
}
