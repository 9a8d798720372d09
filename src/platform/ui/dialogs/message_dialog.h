// Modal messages and questions. Texts are plain, and CR breaks a line. Timers keep running while they are shown.
#pragma once

#include <QString>

struct MessageDialogButton {
    QString Caption = {};
    bool Visible = false;
    // Return presses the default button and Escape the cancel button; a dialog need have neither. Without a cancel
    // button Escape closes the dialog, as its close box does.
    bool Default = false;
    bool Cancel = false;
};

class MessageDialog {
public:
    enum class IconTypes { None = -1, Note = 0, Caution = 1, Stop = 2, Question = 3 };
    // Closing the window counts as the button marked Cancel, and without one as Dismissed. So does Ctrl+Q, the
    // application's Quit, which the application then carries out, once the caller has gone on.
    enum class Result { Action, Alternate, Cancel, Dismissed };

    Result ShowModal() const;

    QString Title;
    QString Message;
    QString Explanation;
    IconTypes IconType = IconTypes::None;
    MessageDialogButton ActionButton = {"OK", true, true, false};
    MessageDialogButton AlternateActionButton = {"Don't Save", false, false, false};
    MessageDialogButton CancelButton = {"Cancel", false, false, true};
};

void MessageBox(const QString& text);

enum MessageBoxAnswer {
    kAnswerOK = 1,
    kAnswerCancel,
    kAnswerAbort,
    kAnswerRetry,
    kAnswerIgnore,
    kAnswerYes,
    kAnswerNo
};

// `flags` is the sum of the buttons (0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No, 5 Retry
// Cancel), the icon (16 stop, 32 question, 48 caution, 64 note) and the default button (256 second, 512 third).
// Closing the window gives the most cautious answer.
MessageBoxAnswer MessageBox(const QString& text, int flags, const QString& title = {});
