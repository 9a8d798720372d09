// What the interface of every control of ours tells the desktop's assistive tools alike, whatever the control draws:
// its name and description as the control gives them, its focus and whether it can be used as the control has them,
// and the label that names it. The parts that a control draws, as a toolbar's buttons or a list's cells, are its
// children, before the widgets inside it; their interfaces are made when first asked for and kept.
#pragma once

#include <QAccessibleWidget>

#include <map>

class DesktopControl;

class ControlAccessible : public QAccessibleWidget {
public:
    explicit ControlAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client);
    ~ControlAccessible() override;

    // Null once the control is gone.
    DesktopControl* control() const;
    virtual int partCount() const { return 0; }
    // The interface of a part, made when first asked for; null past the last.
    QAccessibleInterface* part(int index) const;
    // Whether the control cannot be seen while its window shows: hidden, as in a pane or a view not shown, or squeezed
    // to nothing. The window's own hiding does not count, as it hides and shows again to take another arrangement.
    bool isOutOfSight() const;
    // The index of a part whose interface was made here; -1 for any other.
    int partIndexOf(const QAccessibleInterface* part) const;
    // The place among the control's children of the part at that index, as an event of the part names it; -1 where
    // the part is not among them, though it is there for the tools to ask for otherwise, as a list's cell by its row.
    virtual int childOfPart(int index) const { return index; }

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;

protected:
    // A new interface of the part at that index, which is kept until the parts are forgotten.
    virtual QAccessibleInterface* makePart(int) const { return nullptr; }
    // The part that has the focus while the control has it, or -1 where the control itself has it.
    virtual int focusedPart() const { return -1; }
    // The part at a point on the screen, or -1; one that another holds is found too.
    virtual int partAt(QPoint point) const;
    // Whether the widgets inside the control are read, after its parts; a tree's or a list's scroll bars are not.
    virtual bool readsWidgetsInside() const { return true; }
    // Before a part is looked up: a control whose parts move, as a list's rows, forgets those kept when they have.
    virtual void checkParts() const {}
    void forgetParts() const;

private:
    bool offersWidgetsInside() const;
    int widgetChildCount() const;

    mutable std::map<int, QAccessible::Id> m_parts;
};

// The widgets inside a widget that the tools are offered, as its children after its parts: all that the toolkit offers
// but a canvas hidden that is offered only while shown (DesktopCanvas::SetOfferedToToolsOnlyWhileShown).
namespace accessibility {
bool isOfferedWhileHidden(const QAccessibleInterface& node);
int offeredWidgetCount(const QAccessibleWidget& holder);
QAccessibleInterface* offeredWidget(const QAccessibleWidget& holder, int index);
int offeredWidgetIndex(const QAccessibleWidget& holder, const QAccessibleInterface* child);
} // namespace accessibility

// Adds the relation to the label that names the control, which Qt's own widgets learn only from a label's buddy.
void addLabelRelation(const DesktopControl* control, QAccessible::Relation match,
                      QList<QPair<QAccessibleInterface*, QAccessible::Relation>>& relations);
