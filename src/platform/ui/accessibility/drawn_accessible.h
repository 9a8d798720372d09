// The interface of a drawn control, and of each part that it draws, as the assistive tools read them.
#pragma once

#include "platform/ui/controls/control.h"

#include <QAccessibleWidget>

#include <vector>

class DrawnAccessible : public QAccessibleWidget {
public:
    explicit DrawnAccessible(QWidget* widget);
    ~DrawnAccessible() override;

    // Null once the control is gone.
    DesktopControl* control() const;
    std::vector<AccessiblePart> parts() const;
    // The interface of a part, made when first asked for; null past the last.
    QAccessibleInterface* part(int index) const;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    bool isButton() const;
    int widgetChildCount() const;

    mutable std::vector<QAccessible::Id> m_parts;
};

// Adds the relation to the label that names the control, which Qt's own widgets learn only from a label's buddy.
void addLabelRelation(const DesktopControl* control, QAccessible::Relation match,
                      QList<QPair<QAccessibleInterface*, QAccessible::Relation>>& relations);
