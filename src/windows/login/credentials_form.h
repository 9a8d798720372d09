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
    void mask(bool masked);

    Ref<DesktopLabel> LabelPassword;
    Ref<DesktopLabel> LabelTogglePW;
};
