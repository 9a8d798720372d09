#include "platform/ui/accessibility/accessibility.h"

#include "platform/ui/accessibility/announcement.h"
#include "platform/ui/accessibility/combo_accessible.h"
#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/drawn_accessible.h"
#include "platform/ui/accessibility/event_gate.h"
#include "platform/ui/accessibility/list_accessible.h"
#include "platform/ui/accessibility/page_accessible.h"
#include "platform/ui/accessibility/screen_places.h"
#include "platform/ui/accessibility/text_accessible.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text_input_canvas.h"
#include "platform/ui/controls/window_splitter.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_accessible.h"
#include "platform/ui/viewers/html_viewer.h"
#include "platform/ui/window/window_shell.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <limits>

namespace {

// A window reads as a window by its title: a dialog where it is one or while it holds the input of the others, else a
// frame. Qt's own reads a plain widget at the top as a filler.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        return widget()->windowType() == Qt::Dialog || widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }

    // A pop-up menu open over the window is one of its children. The toolkit leaves menus out of a window's children
    // and pop-ups out of the application's, and a screen reader takes a menu that no parent holds for one that has
    // gone, and says nothing of it.
    int childCount() const override
    {
        return QAccessibleWidget::childCount() + int(menus::popUpsOver(*widget()).size());
    }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QMenu*> shown = menus::popUpsOver(*widget());
        return index - own < shown.size() ? QAccessible::queryAccessibleInterface(shown[index - own]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleWidget::indexOfChild(child);
        const qsizetype menu =
            own < 0 && child ? menus::popUpsOver(*widget()).indexOf(qobject_cast<QMenu*>(child->object())) : -1;
        return menu < 0 ? own : QAccessibleWidget::childCount() + int(menu);
    }
};

// A part inside a control that hands the focus on to the control, as the viewport of a text area does: the control is
// what has the focus and what the tools read it on. Qt's own would have the part claim the focus too, and the tools,
// which look for the innermost node that has it, would read an unnamed filler where the user writes.
class FocusHandedOnAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        state.focusable = false;
        return state;
    }

    QAccessibleInterface* focusChild() const override { return nullptr; }
};

// A plain widget that holds others, as a page panel or its page: read as the toolkit reads it, but for the canvases
// inside that are offered to the tools only while shown.
class HolderAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return accessibility::offeredWidgetCount(*this); }
    QAccessibleInterface* child(int index) const override { return accessibility::offeredWidget(*this, index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return accessibility::offeredWidgetIndex(*this, child);
    }
};

// A control that hands the keys on to a part inside it, as a date field does to its line: the part is what has the
// focus and what the tools read it on. Qt's own would have the control claim the focus too, as the part's holder, and
// the tools would read an unnamed filler as focused beside the line where the user types.
class FocusInsideAccessible : public QAccessibleWidget {
public:
    explicit FocusInsideAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        return state;
    }

    QAccessibleInterface* focusChild() const override
    {
        return widget()->hasFocus() ? QAccessible::queryAccessibleInterface(widget()->focusProxy())
                                    : QAccessibleWidget::focusChild();
    }
};

// A bar between two panes that the keys move, read as the desktop's own panes read theirs: a split pane with its place
// between its owner's edges in percent, which it tells anew as it moves.
class SplitterAccessible : public ControlAccessible, public QAccessibleValueInterface {
public:
    explicit SplitterAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::Splitter) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return ControlAccessible::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        const auto* bar = dynamic_cast<const DesktopWindowSplitter*>(control());
        return bar ? bar->placeInPercent() : 0;
    }
    // The tools read the place; the keys move the bar, with its docking and the limits of the areas beside it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Arrows that step a number shown beside them, read as a spin button with that number as its value where they are a
// stop of their own and have one; the keys and the arrows step it, the tools read it.
class ArrowsAccessible : public DrawnAccessible, public QAccessibleValueInterface {
public:
    using DrawnAccessible::DrawnAccessible;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && value())
            return static_cast<QAccessibleValueInterface*>(this);
        return DrawnAccessible::interface_cast(type);
    }

    QVariant currentValue() const override { return value().value_or(0); }
    void setCurrentValue(const QVariant&) override {}
    // The arrows know no limits of what they step.
    QVariant maximumValue() const override { return std::numeric_limits<double>::max(); }
    QVariant minimumValue() const override { return std::numeric_limits<double>::lowest(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    std::optional<double> value() const
    {
        const auto* arrows = dynamic_cast<const DesktopUpDownArrows*>(control());
        return arrows && arrows->accessibleRole() == AccessibleRole::SpinButton ? arrows->AccessibleValue()
                                                                                : std::nullopt;
    }
};

// A canvas kept from the tools, which they pass by as one not shown, nor taking room: what lies at a point is what lies
// above it there.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QRect rect() const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

const char* const kParagraph = "readAsParagraph";

// A label read as a paragraph: its text is its name.
class ParagraphAccessible : public QAccessibleWidget {
public:
    explicit ParagraphAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Paragraph) {}

    QString text(QAccessible::Text t) const override
    {
        auto* label = qobject_cast<QLabel*>(widget());
        if (t == QAccessible::Name && label)
            return label->text();
        return QAccessibleWidget::text(t);
    }
};

bool handsFocusToAnAncestor(const QWidget& widget)
{
    const QWidget* proxy = widget.focusProxy();
    return proxy && proxy != &widget && proxy->isAncestorOf(&widget);
}

bool handsFocusToAPartInside(const QWidget& widget)
{
    const QWidget* proxy = widget.focusProxy();
    return proxy && proxy != &widget && widget.isAncestorOf(proxy);
}

// Asked before Qt's own factory for every widget and every item of a menu: the drawn controls get interfaces that tell
// of what they draw, the fields, text areas and items of menus ours, every other widget Qt's own.
QAccessibleInterface* makeInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return menus::makeItemReader(object);
    if (QAccessibleInterface* notification = accessibility::makeAnnouncementReader(widget))
        return notification;
    if (auto* shell = dynamic_cast<WindowShell*>(widget); shell && shell->isWindow())
        return new WindowAccessible(shell);
    if (widget->property(kParagraph).toBool())
        return new ParagraphAccessible(widget);
    DesktopControl* control = widget ? DesktopControl::fromWidget(widget) : nullptr;
    if (control && control->widget() != widget && handsFocusToAnAncestor(*widget))
        return new FocusHandedOnAccessible(widget);
    if (qobject_cast<QLineEdit*>(widget))
        return new LineEditAccessible(widget);
    if (qobject_cast<QPlainTextEdit*>(widget))
        return new TextAreaAccessible(widget);
    if (!control && qobject_cast<QComboBox*>(widget))
        return new ComboAccessible(widget);
    const bool plain = widget->metaObject() == &QWidget::staticMetaObject;
    if ((!control || control->widget() != widget) && plain)
        return new HolderAccessible(widget);
    if (!control || control->widget() != widget)
        return menus::makeItemReader(object);
    if (dynamic_cast<DesktopListBox*>(control))
        return new ListAccessible(widget);
    if (dynamic_cast<DesktopTextInputCanvas*>(control))
        return new TextInputAccessible(widget);
    if (dynamic_cast<DesktopHTMLViewer*>(control))
        return new PageAccessible(widget);
    if (dynamic_cast<DesktopWindowSplitter*>(control))
        return new SplitterAccessible(widget);
    if (dynamic_cast<DesktopUpDownArrows*>(control))
        return new ArrowsAccessible(widget);
    if (qobject_cast<QComboBox*>(widget) && dynamic_cast<DesktopPopupMenu*>(control))
        return new ComboAccessible(widget);
    if (const auto* canvas = dynamic_cast<DesktopCanvas*>(control); canvas && canvas->hiddenFromTools())
        return new HiddenAccessible(widget);
    if (control->accessibleRole() == AccessibleRole::Default && handsFocusToAPartInside(*widget))
        return new FocusInsideAccessible(widget);
    if (control->accessibleRole() == AccessibleRole::Default)
        return plain ? new HolderAccessible(widget) : menus::makeItemReader(object);
    return new DrawnAccessible(widget);
}

} // namespace

namespace accessibility {

Texts& texts()
{
    static Texts shared;
    return shared;
}

QString describedWithLevel(const QString& description, int level)
{
    if (level <= 0)
        return description;
    const QString told = QString(texts().level).replace("{level}", QString::number(level));
    return description.isEmpty() ? told : description + ", " + told;
}

QString describedPart(const AccessiblePart& part)
{
    QString description = describedWithLevel(part.description, part.level);
    if (part.role != AccessibleRole::ToggleButton || !part.checked)
        return description;
    const QString& state = *part.checked ? texts().pressed : texts().notPressed;
    return description.isEmpty() ? state : state + ", " + description;
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        installEventGate();
        answerPlacesInPixels();
        return true;
    }();
    (void)installed;
}

void readAsParagraph(QWidget& label)
{
    // A message may come before any control of ours was made, which installs the factory.
    install();
    label.setProperty(kParagraph, true);
}

bool listening()
{
    return QAccessible::isActive();
}

int qtRole(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Default: return QAccessible::Client;
    case AccessibleRole::PushButton: return QAccessible::Button;
    case AccessibleRole::ToggleButton: return QAccessible::Button;
    case AccessibleRole::RadioButton: return QAccessible::RadioButton;
    case AccessibleRole::Grouping: return QAccessible::Grouping;
    case AccessibleRole::ToolBar: return QAccessible::ToolBar;
    case AccessibleRole::PageTabList: return QAccessible::PageTabList;
    case AccessibleRole::PageTab: return QAccessible::PageTab;
    case AccessibleRole::StaticText: return QAccessible::StaticText;
    case AccessibleRole::Table: return QAccessible::Table;
    case AccessibleRole::Tree: return QAccessible::Tree;
    case AccessibleRole::TreeItem: return QAccessible::TreeItem;
    case AccessibleRole::Text: return QAccessible::EditableText;
    case AccessibleRole::Graphic: return QAccessible::Graphic;
    case AccessibleRole::Separator: return QAccessible::Separator;
    case AccessibleRole::SpinButton: return QAccessible::SpinBox;
    }
    return QAccessible::Client;
}

int listFocusRow(const DesktopListBox& box)
{
    const int current = box.currentRow();
    return current >= 0 && box.RowSelectedAt(current) ? current : box.SelectedRowIndex();
}

int listCellChild(const DesktopListBox& box, int row, int column)
{
    if (!QAccessible::isActive() || row < 0 || row >= box.arrivedRowCount())
        return -1;
    const auto* list = dynamic_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(box.widget()));
    const auto columns = list ? list->shownColumns() : std::vector<int>{};
    if (!list || columns.empty())
        return -1;
    if (column < 0)
        return list->childIndex(row, list->focusedColumn(row));
    const auto shown = std::find(columns.begin(), columns.end(), column);
    return shown == columns.end() ? -1 : list->childIndex(row, int(shown - columns.begin()));
}

void moveListFocusCell(const DesktopListBox& box, int step)
{
    if (!QAccessible::isActive() || !box.HasFocus())
        return;
    auto* list = dynamic_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(box.widget()));
    const int row = listFocusRow(box);
    if (list && row >= 0 && row < box.arrivedRowCount() && list->moveFocusedColumn(row, step))
        box.announceAccessibly(AccessibleChange::Focus, list->childIndex(row, list->focusedColumn(row)));
}

void moveListFocusCellTo(const DesktopListBox& box, int row, int column)
{
    if (!QAccessible::isActive() || !box.HasFocus() || row != listFocusRow(box))
        return;
    auto* list = dynamic_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(box.widget()));
    const auto columns = list ? list->shownColumns() : std::vector<int>{};
    const auto shown = std::find(columns.begin(), columns.end(), column);
    if (shown == columns.end())
        return;
    const int step = int(shown - columns.begin()) - list->focusedColumn(row);
    if (step != 0 && list->moveFocusedColumn(row, step))
        box.announceAccessibly(AccessibleChange::Focus, list->childIndex(row, list->focusedColumn(row)));
}

void announceFocusLater(const DesktopControl& control, std::function<int(const DesktopControl&)> part)
{
    if (!QAccessible::isActive())
        return;
    QMetaObject::invokeMethod(
        control.widget(),
        [widget = control.widget(), part] {
            const DesktopControl* focused = DesktopControl::fromWidget(widget);
            if (focused && focused->widget() == widget && focused->HasFocus())
                if (const int index = part(*focused); index >= 0)
                    focused->announceAccessibly(AccessibleChange::Focus, index);
        },
        Qt::QueuedConnection);
}

} // namespace accessibility

namespace {

// The event of a part is the control's, told the part's place among the control's children; a part that is not among
// them, as a cell of a list's row out of view, tells it by its own interface.
template <class Event, class... Arguments>
void raise(QWidget* widget, int part, Arguments... arguments)
{
    if (part < 0) {
        Event event(widget, arguments...);
        QAccessible::updateAccessibility(&event);
        return;
    }
    auto* control = dynamic_cast<ControlAccessible*>(QAccessible::queryAccessibleInterface(widget));
    const int child = control ? control->childOfPart(part) : part;
    if (child >= 0) {
        Event event(widget, arguments...);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    } else if (QAccessibleInterface* shown = control->part(part)) {
        Event event(shown, arguments...);
        QAccessible::updateAccessibility(&event);
    }
}

// The interface of the control, or of its part.
QAccessibleInterface* readerOf(QWidget* widget, int part)
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    auto* reader = dynamic_cast<ControlAccessible*>(control);
    return part < 0 ? control : reader ? reader->part(part) : nullptr;
}

// A button that stays pressed in, which has the keys, tells whether it is in once it has changed. A screen reader
// speaks the state of a button of no other kind, neither as it changes nor as a new description: the bridge to the
// tools hands over the button where the description should be. Nothing where the press took the keys elsewhere, as
// the list view that a button turns to does.
void tellPressedLater(const DesktopControl& control, int part)
{
    QMetaObject::invokeMethod(
        control.widget(),
        [widget = control.widget(), part] {
            const DesktopControl* pressed = DesktopControl::fromWidget(widget);
            QAccessibleInterface* shown =
                pressed && pressed->widget() == widget && !pressed->isClosed() ? readerOf(widget, part) : nullptr;
            if (!shown || !shown->state().focused || !shown->state().checkable)
                return;
            const auto& texts = accessibility::texts();
            accessibility::announce(widget->window(), shown->state().checked ? texts.pressed : texts.notPressed);
        },
        Qt::QueuedConnection);
}

} // namespace

void DesktopControl::announceAccessibly(AccessibleChange change, int part) const
{
    // Without a listener the toolkit drops the event, and making it would make the interface for nothing.
    if (!QAccessible::isActive() || m_closed)
        return;
    switch (change) {
    case AccessibleChange::Focus: raise<QAccessibleEvent>(m_widget, part, QAccessible::Focus); break;
    case AccessibleChange::Selection:
        raise<QAccessibleEvent>(m_widget, part, part >= 0 ? QAccessible::Selection : QAccessible::SelectionWithin);
        break;
    case AccessibleChange::Name: raise<QAccessibleEvent>(m_widget, part, QAccessible::NameChanged); break;
    case AccessibleChange::Value: raise<QAccessibleValueChangeEvent>(m_widget, part, QVariant()); break;
    case AccessibleChange::Check: {
        QAccessible::State checked;
        checked.checked = true;
        raise<QAccessibleStateChangeEvent>(m_widget, part, checked);
        break;
    }
    case AccessibleChange::State: {
        // The bridge to the tools tells only the first state that an event names, so each goes in an event of its
        // own, and only those that the control or part has: a folder's open and closed is not told as unchecked.
        QAccessibleInterface* shown = readerOf(m_widget, part);
        const QAccessible::State has = shown ? shown->state() : QAccessible::State();
        QAccessible::State checked, selected, expanded, enabled;
        checked.checked = selected.selected = expanded.expanded = expanded.collapsed = enabled.disabled = true;
        for (const auto& [changed, told] : {std::pair{checked, bool(has.checkable)},
                                            {selected, bool(has.selectable)},
                                            {expanded, bool(has.expandable)},
                                            {enabled, true}})
            if (told)
                raise<QAccessibleStateChangeEvent>(m_widget, part, changed);
        if (has.checkable && has.focused && shown->role() == QAccessible::Button)
            tellPressedLater(*this, part);
        break;
    }
    }
}
