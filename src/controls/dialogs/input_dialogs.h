// The windows that ask for text. Each serves one question:
//
//     const auto dialog = makeWindow<WindowInputDialog>();
//     dialog->Prompt("Name of the course:", "New course");
//     dialog->ShowModal();
//     use(dialog->ReturnString);
//
// Results are empty unless OK closed the window. Escape does not close it.
#pragma once

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/window/window.h"

// Cancel at the bottom left and OK at the bottom right.
class InputWindow : public DesktopWindow {
public:
    bool HasCanceled = false;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonOK;

protected:
    using DesktopWindow::DesktopWindow;

    // Called after the fields are made, so that Tab reaches those first.
    void addButtons();
    // Takes over the input when OK is pressed. False keeps the window open.
    virtual bool accept() = 0;
};

// Asks for one line, which comes back trimmed.
class LineInputWindow : public InputWindow {
public:
    void Prompt(const QString& message, const QString& title);

    // For names of databases and files: only A to Z, a to z, digits and "_" are taken, however they get into the field.
    bool LegalCharsOnly = false;
    QString ReturnString;
    Ref<DesktopLabel> Label1;
    Ref<DesktopTextField> TextField1;

protected:
    LineInputWindow(Types type, QSize size, int promptTop, QPoint fieldOrigin);
    bool accept() override;
};

class WindowInputDialog : public LineInputWindow {
public:
    WindowInputDialog();
};

class WindowInputSheet : public LineInputWindow {
public:
    WindowInputSheet();
};

// ReturnString is a JSON array of the name and the encryption key, both trimmed.
class WindowInputSheetWithEncryption : public LineInputWindow {
public:
    WindowInputSheetWithEncryption();

    Ref<DesktopTextField> tfEncryption;

protected:
    bool accept() override;
};

// Asks for a new encryption key once more, masked, before anything is encrypted with it: a key that a lost or a wrong
// letter has changed cannot be recovered, and what it locks would be lost with it. True only when the second is the
// same, trimmed; where it differs, that is told. False too where the user cancels.
bool newKeyTypedAgain(const QString& key);

// Edits a text of several lines. An empty text is a valid answer, so the close button counts as Cancel.
class WindowInputTextArea : public InputWindow {
public:
    WindowInputTextArea();
    void Prompt(const QString& text, const QString& title);

    QString ReturnString;
    Ref<DesktopTextArea> TextArea1;

protected:
    bool accept() override;
    void onClosing() override;

private:
    bool m_accepted = false;
};

// Collects the sender and the text of a short message; it sends nothing.
class WindowSms : public InputWindow {
public:
    WindowSms();
    void Prompt(const QString& prompt, const QString& sender, const QString& title, const QString& message);

    QString ReturnSender;
    QString ReturnMessage;
    Ref<DesktopLabel> Label1;
    Ref<DesktopTextField> TextField1;
    Ref<DesktopTextArea> TextArea1;

protected:
    bool accept() override;
};
