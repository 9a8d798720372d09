// The interface of a control that tells its own role, as one that the program draws, and of each part that it draws,
// as the assistive tools read them.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/controls/control.h"

#include <vector>

class DrawnAccessible : public ControlAccessible {
public:
    explicit DrawnAccessible(QWidget* widget) : ControlAccessible(widget) {}

    std::vector<AccessiblePart> parts() const;
    int partCount() const override { return int(parts().size()); }

    QAccessible::Role role() const override;
    // A control that is its one part, as a button that stays pressed in, is described as that part.
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

protected:
    QAccessibleInterface* makePart(int index) const override;
    int focusedPart() const override;
    bool readsWidgetsInside() const override;

private:
    bool isButton() const;
};
