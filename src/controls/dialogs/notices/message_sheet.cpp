/*
 * Shows a message in a read-only text area above a check box and an OK button. The constructor
 * builds the controls and ties the box to one of the support settings; Prompt() then fills in the
 * text for each use, and the OK button leaves its mark in ReturnString before it closes the sheet.
 */
#include "controls/dialogs/notices/message_sheet.h"

#include "controls/dialogs/setting_check_box.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "platform/ui/ui.h"

#include <QRegularExpression>

WindowDialogSheet::WindowDialogSheet() : DesktopWindow({.size = {434, 230}, .type = Types::Sheet})
{
    m_message = add<DesktopTextArea>({"TextArea1", {20, 29, 394, 149}, Lock::All});
    m_message->SetReadOnly(true);
    m_message->SetAccessibleName(arbStrings::Mail_Message());

    const auto dontShow =
        add<DesktopCheckBox>({"DontShowWarning", {20, 190, 262, 20}, Lock::LB, imStrings::imFileBoxShowWarning()});
    saveOnChange(*dontShow, &imSupport::ShowFileBoxWarning, Tick::switchesOff);

    const auto ok = add<DesktopButton>({"PushButtonOK", {294, 190, 120, 20}, Lock::RB, arbStrings::OK()});
    ok->SetDefault(true);
    ok->Pressed.connect([this] {
        ReturnString = "OK";
        Close();
    });
}

void WindowDialogSheet::Prompt(const QString& message)
{
    m_message->SetText(message);
    // The sheet has no title: the desktop's assistive tools call it by the warning's first paragraph, and the rest
    // describes it.
    static const QRegularExpression blankLine("\r\n\r\n|\n\n|\r\r");
    const QRegularExpressionMatch separator = blankLine.match(message);
    SetAccessibleName((separator.hasMatch() ? message.first(separator.capturedStart()) : message).simplified());
    // An empty description replaces one left by an earlier prompt; "A\n\nB" gives the name "A" and
    // the description "B".
    SetAccessibleDescription(separator.hasMatch() ? message.sliced(separator.capturedEnd()).simplified() : QString());
    System::Beep();
}
