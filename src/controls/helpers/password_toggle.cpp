#include "controls/helpers/password_toggle.h"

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

void imPasswordToggle::pressAccessiblePart(int)
{
    onMouseDown(0, 0);
}
