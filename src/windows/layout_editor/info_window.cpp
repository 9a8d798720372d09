/*
 * Builds a modal window around one text area, places it at the requested point, fills it and shows
 * it until the user closes it.
 */
#include "windows/layout_editor/info_window.h"

#include "controls/dialogs/input_dialogs.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/text/text_controls.h"

namespace imScreenEditor {
namespace {

constexpr QSize kSize(400, 220);
constexpr int kMargin = 20;
constexpr int kButtonRoom = 50;

class InformationWindow : public InputWindow {
public:
    InformationWindow() : InputWindow({.title = arbStrings::Info(), .size = kSize, .type = Types::MovableModal})
    {
        // The area is 360 wide (400 less two margins) and 150 high (220 - 20 - 50), so it ends at
        // 170 and leaves the lowest 50 for the buttons.
        TextAreaValue = add<DesktopTextArea>(
            {"TextAreaValue",
             {kMargin, kMargin, kSize.width() - 2 * kMargin, kSize.height() - kMargin - kButtonRoom},
             Lock::All});
        // The window holds its text alone, and its title tells what it is.
        TextAreaValue->SetAccessibleName(Title());
        addButtons();
    }

    Ref<DesktopTextArea> TextAreaValue;

protected:
    bool accept() override { return true; }
};

} // namespace

void showInformation(const QString& text, QPoint screenPoint)
{
    const auto window = makeWindow<InformationWindow>();
    // Only the position changes; the size stays the window's own.
    window->SetBounds({screenPoint, window->Bounds().size()});
    window->TextAreaValue->SetText(text);
    window->ShowModal();
}

} // namespace imScreenEditor
