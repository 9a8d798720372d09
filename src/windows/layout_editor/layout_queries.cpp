/*
 * Takes a snapshot of one screen's overlays, indexes their fields by folded name, and answers each
 * question by climbing from a field to its container through that index. The free functions that
 * take a field or a name build a LayoutScreen for a single answer and drop it; a caller with many
 * questions keeps its own. The set of overlays and the index stay as they were at construction,
 * while visibility, page number and parent name are read from the live fields at each call.
 */
#include "windows/layout_editor/layout_queries.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "core/modules.h"
#include "platform/base/text.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/shell/link_window_face.h"

namespace imScreenEditor {
namespace {

bool isLink(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName);
}

bool isRootName(const QString& name)
{
    return text::same(name, kMainRootName) || text::same(name, kLinkRootName);
}

Ref<ScreenWindow> windowNamed(const QString& windowName)
{
    return isLink(windowName) ? ScreenWindow::link() : ScreenWindow::main();
}

// The page of `field`'s container on which `field` must lie to be seen; no test for a group box and the like.
std::optional<int> pageShownBy(const imUI::imField& parent)
{
    const auto control = parent.obj.lock();
    // A panel box keeps its pages in an inner page panel, so the index is asked there; a tab panel
    // answers for itself.
    if (const auto box = control.as<imPanelBox>())
        return box->PagePanel1->SelectedPanelIndex();
    if (const auto tabs = control.as<imTabPanel>())
        return tabs->SelectedPanelIndex();
    return std::nullopt;
}

} // namespace

Ref<imPagePanel> imLayoutRoot(const QString& windowName)
{
    const auto window = windowNamed(windowName);
    return window ? window->screenRoot() : nullptr;
}

std::vector<Ref<imOverlay>> imLayoutOverlays(const QString& windowName, const QString& modul)
{
    const auto window = windowNamed(windowName);
    // The module test is for the main window alone: on the link window `modul` is a link table
    // such as "link_adr_evt", which is no module word.
    if (!window || (!isLink(windowName) && !moduleByWord(modul)))
        return {};
    // The drag preview is no field's overlay.
    auto overlays = window->overlays(isLink(windowName) ? QString() : modul);
    std::erase_if(overlays, [](const auto& overlay) { return overlay->imName == kDragPreviewName; });
    return overlays;
}

std::vector<Ref<imContainerOverlay>> imLayoutContainerOverlays(const QString& windowName)
{
    const auto window = windowNamed(windowName);
    return window ? window->containerOverlays() : std::vector<Ref<imContainerOverlay>>();
}

Ref<imUI::imField> imLayoutFindField(const QString& name, const QString& windowName, const QString& modul)
{
    return LayoutScreen(windowName, modul).findField(name);
}

int imLayoutDepth(const Ref<imUI::imField>& field, const QString& excluded)
{
    return field ? LayoutScreen(field->WindowName, field->imModul).depth(field, excluded) : -1;
}

bool imLayoutVisible(const Ref<imUI::imField>& field)
{
    return field && LayoutScreen(field->WindowName, field->imModul).visible(field);
}

bool imLayoutDescendant(const Ref<imUI::imField>& field, const QString& containerName)
{
    return field && LayoutScreen(field->WindowName, field->imModul).descendant(field, containerName);
}

LayoutScreen::LayoutScreen(const QString& windowName, const QString& modul)
    : m_windowName(windowName), m_modul(modul), m_overlays(imLayoutOverlays(windowName, modul)),
      m_containerOverlays(imLayoutContainerOverlays(windowName))
{
    // The first field noted under a name keeps it, so the order of the two loops below decides
    // that an ordinary field hides a panel box of the same name.
    const auto note = [this](const Ref<imUI::imField>& field) {
        if (const QString key = text::key(field->ScreenFieldName); !m_byName.contains(key))
            m_byName.insert(key, field);
    };
    for (const auto& overlay : m_overlays)
        if (const auto& field = overlay->fld)
            note(field);
    // The window's list holds the panel boxes of all modules; without this test a box of another
    // module could answer to a name on this screen.
    for (const auto& overlay : m_containerOverlays)
        if (const auto& field = overlay->fld; field && text::same(field->imModul, modul))
            note(field);
}

Ref<imUI::imField> LayoutScreen::findField(const QString& name) const
{
    return m_byName.value(text::key(name));
}

Ref<imUI::imField> LayoutScreen::parentOf(const imUI::imField& field) const
{
    return isRootName(field.ParentName) ? nullptr : findField(field.ParentName);
}

int LayoutScreen::depth(const Ref<imUI::imField>& field, const QString& excluded) const
{
    TextSet met;
    int levels = 0;
    for (Ref<imUI::imField> current = field; current; current = findField(current->ParentName)) {
        // A field "a" in a group "g" on the root counts 1 at "a" and 2 at "g", and returns 2; with
        // "g" excluded, the second round returns -1.
        if (text::same(current->ScreenFieldName, excluded) || !met.insert(current->ScreenFieldName).second)
            return -1;
        ++levels;
        if (isRootName(current->ParentName))
            return levels;
    }
    return -1;
}

bool LayoutScreen::visible(const Ref<imUI::imField>& field) const
{
    // Must come first: a chain that passes reaches a root name without looping, and the loop below
    // relies on that, as it keeps no set of names met.
    if (depth(field, {}) < 0)
        return false;
    for (Ref<imUI::imField> current = field; current;) {
        if (!current->Visible)
            return false;
        if (isRootName(current->ParentName)) {
            // The outermost field has no containing field to ask, so its page is compared with the
            // one the window's root shows.
            const auto root = imLayoutRoot(current->WindowName);
            return root && current->PanelIndex == root->SelectedPanelIndex();
        }
        const auto parent = findField(current->ParentName);
        if (parent) {
            // With page 0 of a tab panel shown, a field whose PanelIndex is 1 is hidden; a
            // container without pages skips the test.
            if (const auto page = pageShownBy(*parent); page && current->PanelIndex != *page)
                return false;
        }
        current = parent;
    }
    return true;
}

bool LayoutScreen::descendant(const Ref<imUI::imField>& field, const QString& containerName) const
{
    TextSet met;
    for (Ref<imUI::imField> current = field; current; current = findField(current->ParentName)) {
        // The parent's name is compared before it is looked up, so a root name works as
        // `containerName` too, although it leads to no field.
        if (text::same(current->ParentName, containerName))
            return true;
        if (!met.insert(current->ScreenFieldName).second)
            return false;
    }
    return false;
}

DesignedScreen designedScreen()
{
    const auto main = ScreenWindow::main();
    // Also guards the last line, since the hooked surface throws when there is no main window.
    if (!main)
        return {};
    if (main->imWindowLinkIsVisible && Main::linkFace())
        return {Main::linkFace(), kLinkWindowName, Main::linkFace()->imLinkGetActiveModulName()};
    return {main, kMainWindowName, LayoutSurface::current->shownScreen()};
}

} // namespace imScreenEditor
