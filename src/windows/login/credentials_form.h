// The login window's user name and password. For a local database the password is its encryption key.
#pragma once

#include "platform/ui/window/container.h"

class DesktopCheckBox;
class DesktopLabel;
class DesktopTextField;

class imPassword : public DesktopContainer {
public:
    imPassword();

    // "Password" or "Encryption Key".
    void setSecretCaption(const QString& caption);

    Ref<DesktopTextField> imTF_UserName;
    Ref<DesktopTextField> imTF_Password;
    Ref<DesktopCheckBox> CheckBoxSavePassword;

    Event<void()> TextChange;

private:
    // `showWord` begins the toggle's tip while masked: the toggle and a change of the secret's caption each have their
    // own, which a translation may word apart.
    void mask(bool masked, const QString& showWord);

    Ref<DesktopLabel> LabelPassword;
    Ref<DesktopLabel> LabelTogglePW;
};
