// The eye beside a password field: a label whose glyph, a click away, masks the password or shows it in clear. The
// glyph is the state: "🙈" while the password is masked. The assistive tools read it as a toggle button, pressed in
// while the password shows in clear, and press it as a click does; like a label it takes no focus.
#pragma once

#include "platform/ui/controls/label.h"

class imPasswordToggle : public DesktopLabel {
public:
    imPasswordToggle();

    static const QString& maskedGlyph();
    bool showsInClear() const { return Text() != maskedGlyph(); }

    // The focus on the field brings the eye into view beside it, in a window that scrolls, as on a small screen: it
    // takes no focus of its own that would.
    void comesIntoViewWith(DesktopControl& field);

    AccessibleRole accessibleRole() const override { return AccessibleRole::ToggleButton; }
    std::vector<AccessiblePart> accessibleParts() const override;
    void pressAccessiblePart(int) override;

protected:
    // Named by what pressing it in does, set by its window; the help tag, which tells what a click does next, is the
    // description.
    QString ownAccessibleName() const override { return {}; }
    QString labelText() const override { return {}; }
};
