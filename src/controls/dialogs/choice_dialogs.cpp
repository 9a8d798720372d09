/*
 * Builds modal questions with up to three buttons. The base constructor makes the buttons; each
 * Prompt then fills the labels and hands the captions to setCaptions, which lays the row out again
 * because the widths follow the captions. A pressed button stores its result in ButtonPushed and
 * closes the window, and the caller reads it afterwards. confirmsDeleting stands apart: it asks
 * through the platform's message dialog and needs none of these windows.
 */
#include "controls/dialogs/choice_dialogs.h"

#include "controls/dialogs/setting_check_box.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "core/util/messages.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs/message_dialog.h"

namespace {

constexpr int kMargin = 20, kGap = 10, kButtonHeight = 20, kCaptionPadding = 20;

struct Confirmation {
    const char* settingName;
    bool imSupport::*setting;
    QString (*caption)();
};
// The table holds the function that gives the caption, not the text itself, so the text is fetched
// when a dialog is prompted.
constexpr Confirmation kConfirmations[] = {
    {"DoConfirmKeywordLinking", &imSupport::DoConfirmKeywordLinking,
     imStrings::imDialogHideableDoNotAskAgainForKeywords},
    {"DoConfirmRecordLinking", &imSupport::DoConfirmRecordLinking, imStrings::imDialogHideableDoNotAskAgainForRecords},
};

// Rounds the text's width up so that no fraction of it is cut off. The padding is for both sides
// together: a caption 61.3 wide gives 62 + 20 = 82.
int fittingWidth(const DesktopButton& button)
{
    return qCeil(im::imStringWidth(button.Caption(), "System", 0)) + kCaptionPadding;
}

} // namespace

ChoiceWindow::ChoiceWindow(const Design& design) : DesktopWindow(design)
{
    PushButtonOK = addButton("PushButtonOK", arbStrings::OK(), kOK);
    PushButtonCancel = addButton("PushButtonCancel", arbStrings::Cancel(), kCancel);
    PushButtonAlternative = addButton("PushButtonAlternative", arbStrings::Cancel(), kAlternative);
    PushButtonOK->SetDefault(true);
    layOutButtons();
}

Ref<DesktopButton> ChoiceWindow::addButton(const QString& name, const QString& caption, const QString& result)
{
    // Left and width are 0 for now, as layOutButtons sets both. The top is counted from the
    // window's bottom: 120 - 20 - 20 = 80 in a window 120 high.
    const auto button =
        add<DesktopButton>({name, {0, Height() - kMargin - kButtonHeight, 0, kButtonHeight}, Lock::RB, caption});
    button->Pressed.connect([this, result] {
        // The answer is stored before Close, so that whatever runs on closing can already read it.
        ButtonPushed = result;
        HasCanceled = result == kCancel;
        Close();
    });
    return button;
}

void ChoiceWindow::setCaptions(const QString& ok, const QString& alternative, const QString& cancel)
{
    for (const auto& [button, caption] :
         {std::pair(PushButtonOK, ok), {PushButtonAlternative, alternative}, {PushButtonCancel, cancel}}) {
        if (!caption.isEmpty())
            button->SetCaption(caption);
    }
    // Needed even if every caption was empty, as the caller may have hidden a button since the
    // last layout.
    layOutButtons();
}

void ChoiceWindow::layOutButtons()
{
    std::vector fromTheRight{PushButtonOK, PushButtonAlternative, PushButtonCancel};
    // A hidden button gets neither room nor a gap, so the others move up to the right.
    std::erase_if(fromTheRight, [](const auto& button) { return !button->Visible(); });

    // The loop adds a gap for every button, one more than lies between them, so one is taken off
    // here. Widths of 60, 80 and 70 need 30 + 70 + 90 + 80 = 270, which is two margins, two gaps
    // and the three widths.
    int needed = 2 * kMargin - kGap;
    for (const auto& button : fromTheRight)
        needed += fittingWidth(*button) + kGap;
    // Only ever widens the window: shorter captions later do not shrink it again. It comes before
    // the placing, which starts from the final right edge.
    SetWidth(std::max(Width(), needed));

    int right = Width() - kMargin;
    for (const auto& button : fromTheRight) {
        const int width = fittingWidth(*button);
        button->SetBounds({right - width, button->Top(), width, kButtonHeight});
        // In a window 472 wide, an OK button of 60 spans 392 to 452, and the next button ends at
        // 382.
        right -= width + kGap;
    }
}

WindowDialog3Buttons::WindowDialog3Buttons() : ChoiceWindow({.size = {472, 120}, .type = Types::MovableModal})
{
    Label1->SetMultiline(true);
}

void WindowDialog3Buttons::Prompt(const QString& message, const QString& title, const QString& ok,
                                  const QString& alternative, const QString& cancel)
{
    SetTitle(title);
    Label1->SetText(message);
    // A script may give no title: the desktop's assistive tools then call the window by its message.
    SetAccessibleMessage(message);
    setCaptions(ok, alternative, cancel);
}

WindowDialog3ButtonsHideable::WindowDialog3ButtonsHideable()
    : ChoiceWindow({.size = {472, 188}, .type = Types::MovableModal})
{
    LabelHeader->SetBold(true);
    Label1->SetMultiline(true);
    // A confirmation before linking: Escape answers it as its Cancel button does, and nothing is linked.
    PushButtonCancel->SetCancel(true);
}

void WindowDialog3ButtonsHideable::Prompt(const QString& header, const QString& message, const QString& title,
                                          const QString& ok, const QString& alternative, const QString& cancel,
                                          const QString& settingName)
{
    const auto confirmation = std::ranges::find_if(
        kConfirmations, [&](const Confirmation& each) { return text::same(each.settingName, settingName); });
    const bool isConfirmation = confirmation != std::end(kConfirmations);
    // A name outside the table still passes if the settings know it; only one unknown to both is
    // reported. The early return leaves ButtonPushed empty.
    if (!isConfirmation && !imDB::SUPRT->HasSetting(settingName)) {
        im::imMessageBox("ERROR: Cannot show confirmation dialog!\n\nThere is no property named: " + settingName);
        Close();
        return;
    }
    // Any other setting keeps the box's own caption, and the box writes nothing to it.
    if (isConfirmation) {
        CheckBoxDoNotShowAgain->SetCaption(confirmation->caption());
        saveOnChange(*CheckBoxDoNotShowAgain, confirmation->setting, Tick::switchesOff);
    }

    SetTitle(title);
    LabelHeader->SetText(header);
    Label1->SetText(message);
    SetAccessibleMessage(header + ' ' + message);
    // Must come before setCaptions, whose layout asks each button whether it is visible.
    PushButtonAlternative->SetVisible(!alternative.isEmpty());
    PushButtonAlternative->SetEnabled(!alternative.isEmpty());
    setCaptions(ok, alternative, cancel);
}

bool confirmsDeleting(const QString& message, const QString& explanation)
{
    MessageDialog question;
    question.IconType = MessageDialog::IconTypes::Question;
    question.Message = message;
    question.Explanation = explanation;
    question.ActionButton.Caption = imStrings::imDB_DeleteDialogButtonCaption();
    question.CancelButton.Caption = arbStrings::Cancel();
    question.CancelButton.Visible = question.CancelButton.Default = true;
    question.ActionButton.Default = false;
    // Any result other than Action counts as a no.
    return question.ShowModal() == MessageDialog::Result::Action;
}
