// Questions with up to three answers: make the window, call Prompt and ShowModal, then read ButtonPushed.
#pragma once

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/window/window.h"

// Cancel, an alternative and OK in a row at the bottom right. Return presses OK; Escape presses nothing.
class ChoiceWindow : public DesktopWindow {
public:
    static inline const QString kOK = QStringLiteral("ButtonOK");
    static inline const QString kAlternative = QStringLiteral("ButtonAlternative");
    static inline const QString kCancel = QStringLiteral("ButtonCancel");

    // One of the above, or empty if the window was closed without a button.
    QString ButtonPushed;
    bool HasCanceled = false;
    Ref<DesktopButton> PushButtonOK;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonAlternative;

protected:
    explicit ChoiceWindow(const Design& design);

    // An empty caption leaves the button's own. The buttons are sized to fit, and the window grows if they need it.
    void setCaptions(const QString& ok, const QString& alternative, const QString& cancel);

private:
    Ref<DesktopButton> addButton(const QString& name, const QString& caption, const QString& result);
    void layOutButtons();
};

class WindowDialog3Buttons : public ChoiceWindow {
public:
    WindowDialog3Buttons();
    void Prompt(const QString& message, const QString& title, const QString& ok, const QString& alternative,
                const QString& cancel);

    Ref<DesktopLabel> Label1 = add<DesktopLabel>({"Label1", {20, 20, 432, 48}, Lock::All});
};

// A confirmation that the user can switch off for good. The check box saves its setting at once. Escape presses Cancel.
class WindowDialog3ButtonsHideable : public ChoiceWindow {
public:
    WindowDialog3ButtonsHideable();
    // An empty `alternative` hides that button. `settingName` is "DoConfirmKeywordLinking" or "DoConfirmRecordLinking";
    // any other is reported and closes the window.
    void Prompt(const QString& header, const QString& message, const QString& title, const QString& ok,
                const QString& alternative, const QString& cancel, const QString& settingName);

    Ref<DesktopLabel> LabelHeader = add<DesktopLabel>({"LabelHeader", {20, 20, 432, 20}, Lock::LTR});
    Ref<DesktopLabel> Label1 = add<DesktopLabel>({"Label1", {20, 52, 432, 52}, Lock::All});
    Ref<DesktopCheckBox> CheckBoxDoNotShowAgain =
        add<DesktopCheckBox>({"CheckBoxDoNotShowAgain", {20, 116, 432, 20}, Lock::LRB, "Do not ask for confirmation"});
};

// The question before records or links are deleted, with Delete and Cancel. What is deleted cannot be had back, and the
// question may be about a million records: Return keeps them, as Escape does, and only Delete itself, clicked or
// reached by Tab, deletes. True for Delete.
bool confirmsDeleting(const QString& message, const QString& explanation = {});
