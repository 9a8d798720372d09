// Edits the check of a designed text field: the pattern that input must match, and the message shown when it does not.
#pragma once

#include "controls/dialogs/input_dialogs.h"

class WindowEditRegex : public InputWindow {
public:
    explicit WindowEditRegex(const QString& value = {});

    // Empty for no check, else a JSON object with "RegExSearchPattern" and "RegExFailMessage". Only OK changes it.
    QString rValue;
    bool SettingsChanged = false;

protected:
    bool accept() override;

private:
    void showStoredValue();
    QString editedValue() const;

    Ref<DesktopTextArea> m_pattern = add<DesktopTextArea>({"TextAreaValue", {0, 0, 430, 159}, Lock::LTR});
    Ref<DesktopTextArea> m_failMessage = add<DesktopTextArea>({"taRegexFailMsg", {132, 171, 278, 53}, Lock::All});
};
