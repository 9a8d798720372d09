/*
 * Holds the state of a control beside its Qt widget and carries changes over to the widget:
 * visibility, usability, font, cursor, focus and the texts that assistive tools read. Setters such
 * as SetVisible() compare the new value with the stored one and let a real change run a step such
 * as updateVisibility() or applyFont(). The new state is stored before giveUpFocus() is called,
 * for that judges the holder of the focus by it. Closing is a fixed sequence from the Closing
 * event to the release by the owner, and destruction comes separately, once the last reference
 * goes.
 */
#include "platform/ui/controls/control.h"

#include "platform/base/text.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/app/toolkit.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window.h"

#include <QtWidgets>

namespace {

// Never destroyed: controls that a static variable holds outlive every static of this file.
QHash<const QWidget*, DesktopControl*>& controlsByWidget()
{
    static auto* controls = new QHash<const QWidget*, DesktopControl*>;
    return *controls;
}

} // namespace

// The two ends of a labelling: `label` names this control, `labelled` lists those that this one
// names. Both are weak, so that either side may go first.
struct DesktopControl::Accessibility {
    QString name;
    QString description;
    WeakRef<DesktopControl> label;
    // The label names the group that the control is one of, not the control.
    bool labelsGroup = false;
    // May hold entries that have expired: accessiblyLabelled() skips them, and
    // SetAccessibleLabel() clears them out when it adds one.
    std::vector<WeakRef<DesktopControl>> labelled;
};

// Default and Justified come out as left too. The result has no vertical part.
Qt::Alignment toQtAlignment(TextAlignments alignment)
{
    switch (alignment) {
    case TextAlignments::Center: return Qt::AlignHCenter;
    case TextAlignments::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

DesktopControl::DesktopControl(QWidget* widget, Behaviour behaviour) : m_widget(widget), m_behaviour(behaviour)
{
    controlsByWidget().insert(widget, this);
    accessibility::install();
    // A new QWidget has a default size of its own, while m_frame starts at 0 by 0; the two must
    // agree.
    widget->resize(0, 0);
    // Only the addresses are kept, so each event must be a member that lives as long as the
    // control. Subclasses add theirs in the same way, as DesktopCanvas does with Paint.
    releaseOnClose(Opening, Closing, MouseDown, MouseDrag, MouseUp, MouseMove, MouseEnter, MouseExit, MouseWheel,
                   KeyDown, KeyUp, FocusReceived, FocusLost, ConstructContextualMenu, ContextualMenuItemSelected,
                   DragEnter, DragOver, DragExit, DropObject);
}

DesktopControl::~DesktopControl()
{
    // Comes first, so that widget code run by the steps below does not find a control that is half
    // destroyed.
    controlsByWidget().remove(m_widget);
    // The widget goes in this body, m_signalContext only after it: a signal sent by the dying
    // widget would otherwise still run a handler.
    QObject::disconnect(m_widget, nullptr, &m_signalContext, nullptr);
    // Qt deletes child widgets along with their parent, yet the controls inside may be held
    // elsewhere and still use theirs; so they leave first.
    while (!m_children.empty())
        m_children.back()->detach();
    detach();
    // A control held by a static variable can outlast the application. Widgets need the
    // application, so this one is then left undeleted.
    if (!qApp)
        return;
    // The controls that this one named go back to their own names.
    if (m_accessibility)
        for (const auto& labelled : m_accessibility->labelled)
            if (auto control = labelled.lock())
                control->showAccessibleName();
    if (s_deliveries > 0)
        m_widget->deleteLater();
    else
        delete m_widget;
}

// A part of a widget, such as the viewport of a scroll area, is not in the map itself; the walk
// goes up to the nearest widget that is.
DesktopControl* DesktopControl::fromWidget(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (DesktopControl* control = controlsByWidget().value(widget))
            return control;
    return nullptr;
}

void DesktopControl::SetName(const QString& name)
{
    m_name = name;
    m_widget->setObjectName(name);
}

Ref<ControlHost> DesktopControl::Owner() const
{
    return refTo(m_owner);
}

Ref<DesktopWindow> DesktopControl::Window() const
{
    return refTo(DesktopWindow::containing(m_widget));
}

// deliver() holds this chain while a handler runs, so that a handler which drops the last other
// reference does not destroy the control beneath itself. A control for which refTo() gives nothing
// is left out, and the walk goes on to its parent.
std::vector<Ref<DesktopControl>> DesktopControl::withAncestors() const
{
    std::vector<Ref<DesktopControl>> chain;
    for (auto* control = const_cast<DesktopControl*>(this); control; control = control->m_parent)
        if (auto alive = refTo(control))
            chain.push_back(std::move(alive));
    return chain;
}

void DesktopControl::SetVisible(bool visible)
{
    if (std::exchange(m_visible, visible) != visible)
        updateVisibility();
}

void DesktopControl::SetPanelIndex(int page)
{
    if (std::exchange(m_panelIndex, page) != page)
        updateVisibility();
}

bool DesktopControl::isShown() const
{
    if (m_closed)
        return false;
    // A window counts as shown whatever its own flag says; any other control without a parent goes
    // by its flag.
    if (!m_parent)
        return m_visible || dynamic_cast<const DesktopWindow*>(this);
    return m_visible && m_parent->showsChild(*this) && m_parent->isShown();
}

void DesktopControl::updateVisibility()
{
    // The postponed step reads the state anew when it runs: a control hidden and shown again
    // within one paint ends up shown, however many steps were queued.
    if (m_closed || deferIfPainting(&DesktopControl::updateVisibility))
        return;
    giveUpFocus();
    // The widget is told the control's own flag and its parent's choice, not isShown(): Qt itself
    // hides and shows what lies inside a widget along with it. A window's own visibility is not
    // touched here.
    if (m_parent)
        m_widget->setVisible(m_visible && m_parent->showsChild(*this));
    else if (m_widget->parentWidget() && !dynamic_cast<DesktopWindow*>(this))
        m_widget->setVisible(m_visible);
}

void DesktopControl::updateChildVisibility()
{
    // Losing the focus runs handlers, which may close children; so that happens before the walk.
    giveUpFocus();
    // By index, with the size read again each time, because updateVisibility() can run handlers
    // that change m_children.
    for (size_t index = 0; index < m_children.size(); ++index)
        m_children[index]->updateVisibility();
}

void DesktopControl::SetEnabled(bool enabled)
{
    if (std::exchange(m_enabled, enabled) == enabled)
        return;
    // Before the widget is disabled, since Qt would then move the focus by itself.
    giveUpFocus();
    updateUsable();
}

bool DesktopControl::isUsable() const
{
    if (!m_enabled || m_closed)
        return false;
    // The question goes to this control, not to the ancestor, so each kind decides which ancestors
    // count. A canvas in a disabled group box stays usable, but not one whose window is disabled;
    // the walk therefore goes on past an ancestor that does not count.
    for (const DesktopControl* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        if (isDisabledBy(*ancestor))
            return false;
    return true;
}

// Qt would disable all that lies inside a disabled widget, overlays included; so each control is told by itself.
void DesktopControl::updateUsable()
{
    showUsable(isUsable());
    // An override of showUsable() must not add or remove children, for this loop holds iterators
    // into m_children.
    for (DesktopControl* child : m_children)
        child->updateUsable();
}

void DesktopControl::showUsable(bool usable)
{
    m_widget->setEnabled(usable);
}

bool DesktopControl::Active() const
{
    const auto window = Window();
    return window && window->isActiveWindow() && isUsable();
}

void DesktopControl::SetTooltip(const QString& text)
{
    if (std::exchange(m_tooltip, text) == text)
        return;
    m_widget->setToolTip(widgets::plainTooltip(text));
    showAccessibleDescription();
    showAccessibleName(); // a button that shows only a picture is named by its help tag
}

void DesktopControl::SetAccessibleName(const QString& text)
{
    if (!m_accessibility)
        m_accessibility = std::make_unique<Accessibility>();
    m_accessibility->name = text;
    showAccessibleName();
}

void DesktopControl::SetAccessibleDescription(const QString& text)
{
    if (!m_accessibility)
        m_accessibility = std::make_unique<Accessibility>();
    m_accessibility->description = text;
    showAccessibleDescription();
}

void DesktopControl::SetAccessibleLabel(DesktopControl& label, Labels labels)
{
    if (&label == this || accessibleLabel() == &label)
        return;
    if (!m_accessibility)
        m_accessibility = std::make_unique<Accessibility>();
    // Read before the new label is stored, or the old one could no longer be found. Its block
    // exists, since becoming a label made it.
    DesktopControl* previous = accessibleLabel();
    m_accessibility->label = weakRefTo(&label);
    m_accessibility->labelsGroup = labels == Labels::Group;
    if (previous) {
        std::erase_if(previous->m_accessibility->labelled,
                      [this](const WeakRef<DesktopControl>& labelled) { return labelled.lock().get() == this; });
        previous->accessibleTextChanged();
    }
    if (!label.m_accessibility)
        label.m_accessibility = std::make_unique<Accessibility>();
    std::erase_if(label.m_accessibility->labelled, [](const WeakRef<DesktopControl>& labelled) { return !labelled; });
    label.m_accessibility->labelled.push_back(weakRefTo(this));
    // Also refreshes the name of this control, which is in the list by now.
    label.accessibleTextChanged();
}

// Null once the label is gone. The pointer keeps nothing alive.
DesktopControl* DesktopControl::accessibleLabel() const
{
    return m_accessibility ? m_accessibility->label.lock().get() : nullptr;
}

// An entry counts only if the control still points back here. The order is that in which the
// controls were given this label.
std::vector<DesktopControl*> DesktopControl::accessiblyLabelled() const
{
    std::vector<DesktopControl*> controls;
    if (m_accessibility)
        for (const auto& labelled : m_accessibility->labelled)
            if (auto control = labelled.lock(); control && control->accessibleLabel() == this)
                controls.push_back(control.get());
    return controls;
}

QString DesktopControl::accessibleName() const
{
    if (m_accessibility && !m_accessibility->name.isEmpty())
        return m_accessibility->name;
    // A label's text counts even when it is empty. Line breaks and runs of spaces shrink to one
    // space: "First\n  name" is read as "First name". A label found here implies that
    // m_accessibility exists.
    if (const auto* label = accessibleLabel(); label && !m_accessibility->labelsGroup)
        return label->labelText().simplified();
    return ownAccessibleName();
}

QString DesktopControl::accessibleDescription() const
{
    return m_accessibility && !m_accessibility->description.isEmpty() ? m_accessibility->description : m_tooltip;
}

void DesktopControl::accessibleTextChanged()
{
    // A button's caption is its own name as well as the text by which it labels others, so both
    // are brought up to date.
    showAccessibleName();
    // A QLabel can have only one buddy, so of several controls the first gets it.
    const auto labelled = accessiblyLabelled();
    for (DesktopControl* control : labelled)
        control->showAccessibleName();
    // Qt's own widgets learn that a label names them from its buddy, which would turn an ampersand of its text into a
    // keyboard shortcut; a text with one leaves the label without.
    if (auto* label = qobject_cast<QLabel*>(m_widget))
        label->setBuddy(labelled.empty() || labelText().contains('&') ? nullptr : labelled.front()->m_widget);
}

// An empty name leaves the widget to name itself, as Qt's own widgets do from what they show.
void DesktopControl::showAccessibleName()
{
    const QString name = accessibleName();
    // Without the comparison, accessibleNameShown() would run for each change of text that leaves
    // the name as it was.
    if (m_widget->accessibleName() != name) {
        m_widget->setAccessibleName(name);
        accessibleNameShown(name);
    }
}

void DesktopControl::showAccessibleDescription()
{
    const QString description = accessibleDescription();
    m_widget->setAccessibleDescription(description);
    accessibleDescriptionShown(description);
}

void DesktopControl::SetMouseCursor(MouseCursor cursor)
{
    if (std::exchange(m_cursor, cursor) == cursor)
        return;
    // None does not hide the pointer: the widget goes back to the cursor of its parent widget.
    if (cursor == MouseCursor::None)
        m_widget->unsetCursor();
    else
        m_widget->setCursor(Cursors::shape(cursor));
}

void DesktopControl::SetFontName(const QString& name)
{
    if (std::exchange(m_font.name, name) != name)
        applyFont();
}

void DesktopControl::SetFontSize(double size)
{
    if (std::exchange(m_font.size, size) != size)
        applyFont();
}

void DesktopControl::SetBold(bool bold)
{
    if (std::exchange(m_font.bold, bold) != bold)
        applyFont();
}

void DesktopControl::SetItalic(bool italic)
{
    if (std::exchange(m_font.italic, italic) != italic)
        applyFont();
}

void DesktopControl::SetUnderline(bool underline)
{
    if (std::exchange(m_font.underline, underline) != underline)
        applyFont();
}

QFont DesktopControl::font() const
{
    return Fonts::make(m_font.name, m_font.size, m_font.bold, m_font.italic, m_font.underline);
}

// The widget has the new font by the time fontChanged() runs, so an override can measure with it.
void DesktopControl::applyFont()
{
    showFont(font());
    fontChanged();
}

void DesktopControl::showFont(const QFont& font)
{
    m_widget->setFont(font);
}

void DesktopControl::SetAllowFocusRing(bool allow)
{
    if (std::exchange(m_allowFocusRing, allow) != allow)
        Refresh();
}

void DesktopControl::SetFocus()
{
    const auto window = Window();
    if (!window || !isShown() || !isUsable() || HasFocus())
        return;
    // Giving the window itself the focus means that none of its controls has it, hence the null.
    window->moveFocusTo(this == window.get() ? nullptr : this, Qt::OtherFocusReason);
}

bool DesktopControl::HasFocus() const
{
    const DesktopWindow* window = DesktopWindow::containing(m_widget);
    return window && window->m_focus.lock().get() == this;
}

// Left to itself, Qt would pass the focus of a control that disappears to the next one, and raise its events.
void DesktopControl::giveUpFocus()
{
    DesktopWindow* window = DesktopWindow::containing(m_widget);
    const auto holder = window ? window->m_focus.lock() : nullptr;
    // The holder need not be this control: when a panel is hidden, a field inside it is no longer
    // shown and loses the focus too.
    if (holder && !(holder->isShown() && holder->isUsable()))
        window->moveFocusTo(nullptr, Qt::OtherFocusReason);
}

// Negative to the left of the control: a pointer at 100 and an origin at 120 give -20.
int DesktopControl::MouseX() const
{
    return System::MouseX() - originOnScreen().x();
}

int DesktopControl::MouseY() const
{
    return System::MouseY() - originOnScreen().y();
}

void DesktopControl::Refresh(bool immediately)
{
    Refresh(m_widget->rect(), immediately);
}

void DesktopControl::Refresh(const QRect& area, bool immediately)
{
    if (m_closed)
        return;
    beforeRefresh();
    // Set only for an immediate refresh outside of painting, as Qt does not allow a repaint within
    // a paint. Further down it also tells which kind of refresh was asked for.
    const auto window = immediately && !toolkit::isPainting() ? Window() : nullptr;
    // A window shown for the first time while this waited has just been painted whole: painting it again is waste.
    bool painted = false;
    const bool shown = window && window->awaitExposure(&painted);
    if (painted)
        return;
    // The repaint paints the children in the area as well, the child in which a scrolling widget paints among them:
    // painting that again would paint the rows of a long list twice.
    if (shown) {
        m_widget->repaint(area);
        return;
    }
    m_widget->update(area);
    // Scrolling widgets paint in a child.
    if (const auto* scroller = qobject_cast<QAbstractScrollArea*>(m_widget))
        window ? scroller->viewport()->repaint() : scroller->viewport()->update();
}

void DesktopControl::DrawInto(Graphics& graphics, int x, int y)
{
    // The image is measured in device pixels: a control of 100 by 20 at a density of 2 gets 200 by
    // 40, which is still drawn as 100 by 20.
    const qreal density = m_widget->devicePixelRatio();
    QImage image(m_widget->size() * density, QImage::Format_ARGB32_Premultiplied);
    // A control without width or height gives a null image.
    if (image.isNull())
        return;
    image.setDevicePixelRatio(density);
    // A new QImage holds undefined pixels, and what the control leaves unpainted must stay
    // transparent.
    image.fill(Qt::transparent);
    m_widget->render(&image, {}, {}, QWidget::DrawChildren);
    graphics.withPainter([&](QPainter& painter) { painter.drawImage(x, y, image); });
}

// True tells the caller to return at once, as the step is queued. Qt drops the queued call if the
// control is destroyed first, and deliver() skips it if the control is closed by then.
bool DesktopControl::deferIfPainting(void (DesktopControl::*step)())
{
    if (toolkit::isPainting())
        QMetaObject::invokeMethod(
            &m_signalContext, [this, step] { deliver([&] { (this->*step)(); }); }, Qt::QueuedConnection);
    return toolkit::isPainting();
}

bool DesktopControl::usesPressOn(const QWidget*) const
{
    return m_behaviour.usesPresses;
}

void DesktopControl::AddMenuHandler(const MenuName& itemName, std::function<bool()> handler)
{
    // A second handler for the same key replaces the first.
    m_menuHandlers[text::key(itemName)] = std::move(handler);
}

bool DesktopControl::hasMenuHandler(const MenuName& itemName) const
{
    return m_menuHandlers.contains(text::key(itemName));
}

bool DesktopControl::runMenuHandler(const MenuName& itemName)
{
    // A copy, for the handler may close the control.
    const auto handler = lookup(m_menuHandlers, text::key(itemName));
    return handler && handler();
}

void DesktopControl::raiseOpening()
{
    // The flag is set before the handlers run, so a call from within one of them does nothing.
    if (!std::exchange(m_opened, true))
        deliver([this] { onOpening(); });
}

void DesktopControl::Close()
{
    // m_closing marks the start and m_closed the end. In between, events are still raised, and a
    // Close() from a Closing handler returns here.
    if (std::exchange(m_closing, true))
        return;
    // Handlers that are running, the control's own among them, go on using it.
    toolkit::keepUntilIdle(lifetime());
    deliver([this] { onClosing(); });
    // The children close while this control is still open, so their Closing handlers can use it.
    closeContents();
    // Makes isShown() and isUsable() false, which is what lets giveUpFocus() take the focus from
    // this control. That has to happen before detach(), because the window is found through the
    // widget.
    m_closed = true;
    giveUpFocus();
    detach();
    for (EventBase* event : m_releasedOnClose)
        event->disconnectAll();
    m_menuHandlers.clear();
    // Cleared before the call, so that the owner is told only once.
    if (ControlHost* owner = std::exchange(m_owner, nullptr))
        owner->release(*this);
}

void DesktopControl::closeContents()
{
    // Each turn must take a child out of m_children, or the loop would not end. Close() does so
    // through detach(), but returns early on a child that is already closing, which is therefore
    // detached directly.
    while (!m_children.empty()) {
        DesktopControl* child = m_children.back();
        if (child->m_closing)
            child->detach(); // its Closing handler is what closes this control
        else
            child->Close();
    }
}
