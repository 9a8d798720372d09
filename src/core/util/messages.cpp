/*
 * Turns a numeric flag sum into a modal dialog and the pressed button back into a numeric result.
 * The flags split into three fields: the low four bits pick a row of the button table, the next
 * four an icon, and the bits of kNoDefault the default button. The dialog only knows three slots,
 * so the same row that fills them also translates the pressed slot back. The tool tip and printer
 * functions pass straight on to the platform.
 */
#include "core/util/messages.h"

#include "platform/base/thread.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/printer_setup.h"
#include "platform/ui/input/mouse.h"

#include <QRegularExpression>

#include <array>

namespace im {
namespace {

constexpr int kAbsent = 0;

// The results of the buttons in the dialog's three slots, and of the default button for each of the four choices.
struct ButtonSet {
    int action;
    int alternate;
    int cancel;
    std::array<int, 4> defaults;
};

// The defaults are irregular, but scripts rely on them.
constexpr ButtonSet kButtonSets[] = {
    {kOk, kAbsent, kAbsent, {kOk, kOk, kOk, kOk}},
    {kOk, kAbsent, kCancel, {kOk, kCancel, kOk, kOk}},
    {kRetry, kIgnore, kAbort, {kAbort, kRetry, kIgnore, kAbsent}},
    {kYes, kNo, kCancel, {kYes, kCancel, kNo, kAbsent}},
    {kYes, kNo, kAbsent, {kYes, kYes, kAbsent, kAbsent}},
    {kRetry, kAbsent, kCancel, {kRetry, kCancel, kAbsent, kAbsent}},
};
// Used for button set numbers outside the table: a lone OK button, which is the default only when
// no other default is asked for.
constexpr ButtonSet kUnknownButtonSet = {kOk, kAbsent, kAbsent, {kOk, kAbsent, kAbsent, kAbsent}};

// By result.
constexpr const char* kCaptions[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

const ButtonSet& buttonSetOf(qint64 flags)
{
    // The mask leaves 0 to 15 even for negative flags, so only the upper bound needs a check; 6 to
    // 15 have no row.
    const qint64 index = flags & 15;
    return index < std::ssize(kButtonSets) ? kButtonSets[index] : kUnknownButtonSet;
}

MessageDialog::IconTypes iconOf(qint64 flags)
{
    // A sum that matches none of the four icons, such as 80, shows none.
    switch (flags & 240) {
    case kStopIcon: return MessageDialog::IconTypes::Stop;
    case kQuestionIcon: return MessageDialog::IconTypes::Question;
    case kCautionIcon: return MessageDialog::IconTypes::Caution;
    case kNoteIcon: return MessageDialog::IconTypes::Note;
    default: return MessageDialog::IconTypes::None;
    }
}

MessageDialogButton buttonFor(int result, int defaultResult)
{
    // An empty slot must leave before the comparison below: with a default of kAbsent it would
    // otherwise count as the default button.
    if (result == kAbsent)
        return {};
    return {
        .Caption = kCaptions[result], .Visible = true, .Default = result == defaultResult, .Cancel = result == kCancel};
}

} // namespace

MessageDialog imFlagMessageDialog(const QString& text, qint64 flags, const QString& title)
{
    // Only the first match splits the text, so later blank lines stay in the explanation.
    // "Delete?\n\nIt is gone then." gives the message "Delete?" and the explanation "It is gone
    // then."
    static const QRegularExpression blankLine("\r\n\r\n|\n\n|\r\r");
    const QRegularExpressionMatch separator = blankLine.match(text);
    const ButtonSet& buttons = buttonSetOf(flags);
    // The division turns the two bits into an index from 0 to 3. Flags of 291 are 3 + 32 + 256:
    // Yes, No and Cancel, the question icon, and index 1, which makes Cancel the default.
    const int defaultResult = buttons.defaults[(flags & kNoDefault) / kSecondDefault];

    MessageDialog dialog;
    dialog.Title = title;
    dialog.Message = separator.hasMatch() ? text.first(separator.capturedStart()) : text;
    dialog.Explanation = separator.hasMatch() ? text.sliced(separator.capturedEnd()) : QString();
    dialog.IconType = iconOf(flags);
    dialog.ActionButton = buttonFor(buttons.action, defaultResult);
    dialog.AlternateActionButton = buttonFor(buttons.alternate, defaultResult);
    dialog.CancelButton = buttonFor(buttons.cancel, defaultResult);
    return dialog;
}

int imMessageBox(const QString& text)
{
    MessageBox(text);
    return kOk;
}

int imMessageBox(const QString& text, qint64 flags, const std::optional<QString>& title)
{
    const ButtonSet& buttons = buttonSetOf(flags);
    switch (imFlagMessageDialog(text, flags, title.value_or(QString())).ShowModal()) {
    case MessageDialog::Result::Action: return buttons.action;
    case MessageDialog::Result::Alternate: return buttons.alternate;
    case MessageDialog::Result::Cancel: return buttons.cancel;
    case MessageDialog::Result::Dismissed: break;
    }
    // Reached when the dialog is dismissed, even for sets without a Cancel button, so a caller
    // asking with kYesNo must expect a third result.
    return kCancel;
}

void msgMain(const QString& text)
{
    // The text is captured by value because the caller may have returned before the box is shown.
    callOnMainThread([text] { imMessageBox(text); });
}

void ToolTipShow(const QString& text, int x, int y, bool autoHide)
{
    Tooltips::ShowAt(text, x, y, autoHide);
}

void ToolTipHide()
{
    Tooltips::Hide();
}

Ref<Graphics> imShowPrinterDialog(const Ref<PrinterSetup>& setup)
{
    return (setup ? setup : makeRef<PrinterSetup>())->ShowPrinterDialog();
}

} // namespace im
