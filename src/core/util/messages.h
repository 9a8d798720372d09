// Message boxes with numeric flags and results, which scripts use too; the tool tip; the print dialog.
#pragma once

#include "platform/base/ref.h"

#include <QString>

#include <optional>

class Graphics;
class MessageDialog;
class PrinterSetup;

namespace im {

// Flags are the sum of a button set, an icon and a choice of default button. What that choice means depends on the
// button set, and may be no default button at all.
enum MessageFlag {
    kOkOnly = 0,
    kOkCancel = 1,
    kAbortRetryIgnore = 2,
    kYesNoCancel = 3,
    kYesNo = 4,
    kRetryCancel = 5,
    kStopIcon = 16,
    kQuestionIcon = 32,
    kCautionIcon = 48,
    kNoteIcon = 64,
    kSecondDefault = 256,
    kThirdDefault = 512,
    kNoDefault = 768,
};

// A dialog that is closed without a button gives kCancel.
enum MessageResult { kOk = 1, kCancel, kAbort, kRetry, kIgnore, kYes, kNo };

int imMessageBox(const QString& text);
// What follows the first blank line of the text is shown as its explanation.
int imMessageBox(const QString& text, qint64 flags, const std::optional<QString>& title = std::nullopt);
// The dialog that this shows.
MessageDialog imFlagMessageDialog(const QString& text, qint64 flags, const QString& title = {});

// A plain message box from any thread. A worker does not wait for it.
void msgMain(const QString& text);

// At a screen position.
void ToolTipShow(const QString& text, int x, int y, bool autoHide = true);
void ToolTipHide();

// Nil when the user cancels. Without a setup the printer's defaults are offered.
Ref<Graphics> imShowPrinterDialog(const Ref<PrinterSetup>& setup);

} // namespace im
