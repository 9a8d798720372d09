// Talking to the user: messages, questions, speech, the clipboard and progress windows.
#include "controls/dialogs/choice_dialogs.h"
#include "controls/dialogs/input_dialogs.h"
#include "controls/dialogs/progress_windows.h"
#include "core/util/messages.h"
#include "platform/system/sound.h"
#include "platform/ui/app/application.h"
#include "platform/ui/graphics/clipboard.h"
#include "windows/script/functions/topics.h"

namespace script {

namespace {

int titledMessage(const QString& text, qint64 flags, const QString& title)
{
    return im::imMessageBox(text, flags, title);
}

QString decision(const QString& text, const QString& title, const QString& ok, const QString& alternative,
                 const QString& cancel)
{
    const auto dialog = makeWindow<WindowDialog3Buttons>();
    dialog->Prompt(text, title, ok, alternative, cancel);
    // Returns only once the dialog is closed, so ButtonPushed has to be read after it. The local
    // reference keeps the dialog in existence until then.
    dialog->ShowModal();
    return dialog->ButtonPushed;
}

// The proposal is put into the field before the dialog opens, so that the user finds it there;
// GetInput without a third argument comes here with an empty one.
QString input(const QString& prompt, const QString& title, const QString& proposal)
{
    const auto dialog = makeWindow<WindowInputDialog>();
    dialog->TextField1->SetText(proposal);
    dialog->Prompt(prompt, title);
    dialog->ShowModal();
    return dialog->ReturnString;
}

void setClipboard(const QString& text)
{
    Clipboard().SetText(text);
}

// The window stays until the script closes it, even after the run. A window that cannot be made is told by -2 alone,
// since a script's progress is no reason to stop it.
qint64 showProgress(const Call& call, qint64 maximum, const QString& text)
{
    constexpr qint64 kNoWindow = -2;
    try {
        const auto window = makeWindow<WindowProgress>();
        window->ProgressBar1->SetMaximumValue(maximum);
        window->lblText->SetText(text);
        // The button is both disabled and hidden, so this window offers no button to press while
        // the script works.
        window->PushButton1->SetEnabled(false);
        window->PushButton1->SetVisible(false);
        window->showAtOnce();
        // The handle is what the script passes to setProgress() and closeProgress(), which look
        // the window up in the same imProgressBars.
        return newHandle(call.context.imProgressBars, window);
    } catch (const RuntimeException&) {
        return kNoWindow;
    }
}

void setProgress(const Call& call, qint64 handle, qint64 value)
{
    const auto window = byHandle(call.context.imProgressBars, handle);
    // An unknown handle is ignored. That includes the -2 of a failed showProgress() as long as no
    // window is stored under it, so a script need not test for it.
    if (!window)
        return;
    // Lets waiting events be handled during a long script. This has to come before the test below,
    // since one of those events may close the window.
    DesktopApplication::DoEvents();
    // The script, the user or an event just handled may have closed it.
    if (window->isClosed())
        return;
    window->ProgressBar1->SetValue(value);
    // The maximum stands first: value 50 of 200 shows as "200 | 50".
    window->lblCounter->SetText(QString("%1 | %2").arg(window->ProgressBar1->MaximumValue()).arg(value));
    window->Refresh(true);
}

void closeProgress(const Call& call, qint64 handle)
{
    if (const auto window = byHandle(call.context.imProgressBars, handle))
        window->Close();
}

} // namespace

void offerDialogs(WindowContext& context)
{
    // The three forms of MsgBox differ in their parameters; this one, with the text alone, gives
    // the script no result.
    context.bind("MsgBox", [](const QString& text) { im::imMessageBox(text); });
    context.bind("MsgBox", [](const QString& text, qint64 flags) { return im::imMessageBox(text, flags); });
    context.bind("MsgBox", titledMessage);
    context.bind("GetDecision", decision);
    context.bind("GetInput", [](const QString& prompt, const QString& title) { return input(prompt, title, {}); });
    context.bind("GetInput", input);
    context.bind("Say", sound::speak);
    context.bind("SetClipboardText", setClipboard);
    // Scripts of the link window get only the functions bound above; the rest is for the main
    // window.
    if (!context.isMain())
        return;

    context.bind("ClipboardTo", setClipboard);
    context.bind("ClipboardFrom", [] { return Clipboard().Text(); });
    context.offer("ProgressDialogShow", showProgress);
    context.offer("ProgressDialogSetText", setProgress);
    context.offer("ProgressDialogClose", closeProgress);
}

} // namespace script
