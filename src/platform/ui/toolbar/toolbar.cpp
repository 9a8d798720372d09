/*
 * Keeps a window's toolbar items, the order that the user chose for them and the link to the strip
 * that shows them. The toolbar owns its items; they point back to it, and it points to the strip,
 * by weak references, so a change made while there is no strip is only remembered. A new label or
 * order ends in layOut, a new enabled state in repaint. The arrangement is read from an INI file
 * once, in the constructor, and setArrangement updates both copies.
 */
#include "platform/ui/toolbar/toolbar.h"

#include "platform/base/files/folder_item.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "platform/ui/toolbar/toolbar_strip.h"
#include "platform/ui/window/window.h"

#include <QCoreApplication>
#include <QSettings>
#include <QWidget>

namespace {

QSettings storedArrangements()
{
    // Every caller gets a QSettings of its own, which writes pending changes to the file when it
    // is destroyed at the end of the calling expression.
    const FolderItem folder = SpecialFolder::Configuration().Child(QCoreApplication::applicationName());
    return {folder.Child("toolbars.ini").NativePath(), QSettings::IniFormat};
}

} // namespace

// Members are initialised in the order of their declaration, and this relies on it: PaletteLabel
// copies the label before m_label moves it away, and m_view is filled before m_firstWidth reads
// it.
ToolbarItem::ToolbarItem(Toolbar& toolbar, QString identifier, QString label, Ref<DesktopControl> view)
    : PaletteLabel(label), m_toolbar(weakRefTo(&toolbar)), m_identifier(std::move(identifier)),
      m_label(std::move(label)), m_view(std::move(view)), m_firstWidth(m_view ? m_view->Width() : 0)
{
    // The label under the view is its caption.
    if (m_view)
        m_view->SetAccessibleName(m_label);
}

int ToolbarItem::preferredWidth() const
{
    // A view that may be narrowed reports the width it came with, so that its present, perhaps
    // smaller, width is not taken for the wanted one. Other views report what they have now.
    return MinimumWidth > 0 ? m_firstWidth : m_view->Width();
}

void ToolbarItem::SetLabel(const QString& label)
{
    // The same label again moves nothing and paints nothing anew.
    if (label == m_label)
        return;
    m_label = label;
    if (m_view)
        m_view->SetAccessibleName(label);
    if (const auto toolbar = m_toolbar.lock())
        toolbar->layOut();
}

bool ToolbarItem::Enabled() const
{
    // Ask only items that have a view; the flexible space has none.
    return m_view->Enabled();
}

void ToolbarItem::SetEnabled(bool enabled)
{
    if (enabled == Enabled())
        return;
    m_view->SetEnabled(enabled);
    // The label takes the colour of the view's state; the items keep their places.
    if (const auto toolbar = m_toolbar.lock())
        toolbar->repaint(*this);
}

Toolbar::Toolbar(QString identifier) : m_identifier(std::move(identifier))
{
    // One text, because an empty list would read back as nothing stored.
    if (const QVariant stored = storedArrangements().value(m_identifier); stored.isValid()) {
        // "a||b|a" becomes a, b. An empty text gives an empty list that still counts as the user's
        // choice, unlike no value at all, which stands for the default.
        m_arrangement = stored.toString().split(u'|', Qt::SkipEmptyParts);
        m_arrangement->removeDuplicates();
    }
}

Toolbar::~Toolbar() = default;

Ref<ToolbarItem> Toolbar::addItem(const QString& identifier, const QString& label, const Ref<DesktopControl>& view)
{
    return m_items.emplace_back(makeRef<ToolbarItem>(*this, identifier, label, view));
}

void Toolbar::addFlexibleSpace()
{
    addItem(kFlexibleSpace, {}, nullptr);
}

Ref<ToolbarItem> Toolbar::item(const QString& identifier) const
{
    // Flexible spaces share one identifier, so for them this finds the first.
    const auto found = std::ranges::find(m_items, identifier, [](const auto& each) { return each->ItemIdentifier(); });
    return found == m_items.end() ? nullptr : *found;
}

void Toolbar::attachTo(const Ref<DesktopWindow>& window)
{
    const QRect above(0, -ToolbarStrip::kHeight, window->Width(), ToolbarStrip::kHeight);
    const auto strip = window->add<ToolbarStrip>({"toolbar", above, Lock::LTR}, *this);
    // Set before the calls to SetVisible and layOut below, which reach the strip through it.
    // SetVisible then passes on a choice made before there was a strip.
    m_strip = strip;
    strip->widget()->setFixedHeight(ToolbarStrip::kHeight);
    window->setToolbarWidget(strip->widget());
    SetVisible(m_visible);
    layOut();
}

void Toolbar::SetVisible(bool visible)
{
    m_visible = visible;
    if (const auto strip = m_strip.lock())
        strip->SetVisible(visible);
}

void Toolbar::layOut()
{
    if (const auto strip = m_strip.lock())
        strip->layOut();
}

void Toolbar::repaint(const ToolbarItem& item)
{
    if (const auto strip = m_strip.lock()) {
        strip->chooseTabStop();
        strip->refreshLabelOf(item);
    }
}

QStringList Toolbar::defaultArrangement() const
{
    QStringList identifiers;
    for (const auto& each : m_items)
        if (each->InDefaultSet)
            identifiers << each->ItemIdentifier();
    return identifiers;
}

QStringList Toolbar::arrangement() const
{
    return m_arrangement.value_or(defaultArrangement());
}

void Toolbar::setArrangement(const QStringList& identifiers)
{
    // The default is not stored, so that it goes on including items that only some users are offered.
    if (identifiers == defaultArrangement()) {
        m_arrangement.reset();
        storedArrangements().remove(m_identifier);
    } else {
        m_arrangement = identifiers;
        // The bar separates the identifiers, so none of them may contain one: save and open are
        // stored as "save|open".
        storedArrangements().setValue(m_identifier, identifiers.join(u'|'));
    }
    layOut();
}

bool Toolbar::isItemVisible(const QString& identifier) const
{
    const auto found = item(identifier);
    return m_strip && m_visible && found && found->View() && found->View()->Visible();
}
