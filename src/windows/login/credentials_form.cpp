/*
 * Holds the user name and the secret, with a toggle that shows or hides what is typed. The secret
 * field's own password state is the only record of whether it is masked; mask() sets it and brings
 * glyph, tip and accessible name into line, so it should not be changed elsewhere.
 */
#include "windows/login/credentials_form.h"

#include "controls/helpers/password_toggle.h"
#include "core/texts/texts.h"
#include "platform/system/host.h"
#include "platform/ui/ui.h"

imPassword::imPassword() : DesktopContainer(523, 103)
{
    add<DesktopLabel>({"LabelUsername", {20, 20, 145, 20}, Lock::LT, imStringsLogin::fldLabelUserNameText()});
    LabelPassword = add<DesktopLabel>({"LabelPassword", {20, 46, 145, 20}, Lock::LT});
    imTF_UserName = add<DesktopTextField>({"imTF_UserName", {175, 19, 320, 22}, Lock::LTR});
    imTF_Password = add<DesktopTextField>({"imTF_Password", {175, 45, 320, 22}, Lock::LTR});
    CheckBoxSavePassword =
        add<DesktopCheckBox>({"CheckBoxSavePassword", {175, 71, 175, 20}, Lock::LT, arbStrings::ARB_Save_Password()});
    LabelTogglePW = add<imPasswordToggle>({"LabelTogglePW", {501, 45, 22, 22}, Lock::TR});

    imTF_UserName->SetTooltip(imStringsLogin::fldTextFieldUserNameHelpTag());
    imTF_UserName->SetHint(host::userName());
    CheckBoxSavePassword->SetFontName("SmallSystem");
    for (const auto& field : {imTF_UserName, imTF_Password})
        field->TextChanged.connect([this] { TextChange(); });

    // At the size of the text beside it the glyph is a smudge.
    LabelTogglePW->SetFontSize(16);
    LabelTogglePW->SetMouseCursor(MouseCursor::FingerPointer);
    LabelTogglePW->MouseDown.connect([this](int, int) {
        // Asks for the opposite of the present state.
        mask(!imTF_Password->Password(), arbStrings::Show_3());
        return true;
    });

    // Set before the caption, because setSecretCaption() reads this state to draw the toggle.
    imTF_Password->SetPassword(true);
    setSecretCaption(imStringsLogin::fldLabelPasswordText());
    releaseOnClose(TextChange);
}

void imPassword::setSecretCaption(const QString& caption)
{
    // The label changes first, since mask() builds the tip from its text. The present state is
    // passed on, so a new caption does not uncover a hidden secret.
    LabelPassword->SetText(caption);
    mask(imTF_Password->Password(), arbStrings::Show_2());
}

void imPassword::mask(bool masked, const QString& showWord)
{
    imTF_Password->SetPassword(masked);
    LabelTogglePW->SetText(masked ? "🙈" : "🙊");
    LabelTogglePW->SetTooltip((masked ? showWord : arbStrings::Hide()) + " " + LabelPassword->Text());
    // Unlike the tip, this name keeps `showWord` in both states.
    LabelTogglePW->SetAccessibleName(showWord + " " + LabelPassword->Text());
}
