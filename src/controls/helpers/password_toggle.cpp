/*
 * Derives the toggle's accessible state from its text, so that whoever changes the glyph also
 * changes and announces the state.
 */
#include "controls/helpers/password_toggle.h"

#include "platform/ui/window/window.h"

imPasswordToggle::imPasswordToggle()
{
    TextChanged.connect([this] { announceAccessibly(AccessibleChange::State); });
}

const QString& imPasswordToggle::maskedGlyph()
{
    static const QString glyph = QStringLiteral("🙈");
    return glyph;
}

std::vector<AccessiblePart> imPasswordToggle::accessibleParts() const
{
    AccessiblePart part;
    part.role = AccessibleRole::ToggleButton;
    part.name = accessibleName();
    part.enabled = isUsable();
    part.checked = showsInClear();
    return {part};
}

void imPasswordToggle::comesIntoViewWith(DesktopControl& field)
{
    // The handler holds weak references, so it keeps neither control alive and does nothing once
    // one of them is gone.
    field.FocusReceived.connect([toggle = weakRefTo(this), shown = weakRefTo(&field)] {
        const auto eye = toggle.lock();
        const auto focused = shown.lock();
        const auto window = focused ? focused->Window() : nullptr;
        if (!eye || !window || !eye->isShown())
            return;
        // The eye's rectangle in the field's own coordinates; united with the field's at (0, 0),
        // it makes the window reveal both together.
        const QRect beside(eye->originInWindow() - focused->originInWindow(), eye->Bounds().size());
        window->revealInContent(*focused, QRect(QPoint(), focused->Bounds().size()) | beside);
    });
}

void imPasswordToggle::pressAccessiblePart(int)
{
    onMouseDown(0, 0);
}
