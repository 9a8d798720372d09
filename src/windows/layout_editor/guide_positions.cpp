/*
 * Carries guide positions between the window being designed and the stored settings. Saving asks
 * the link window or the current layout surface for its positions, once per orientation, puts them
 * into that window's pair of settings and then writes the settings to the database. Loading hands
 * the whole job to the window itself.
 */
#include "windows/layout_editor/guide_positions.h"

#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/shell/link_window_face.h"

namespace imScreenEditor {
namespace {

QString positions(Qt::Orientation orientation)
{
    if (isDesigningLinkWindow())
        return Main::linkFace()->layoutGuidePositions(orientation);
    return LayoutSurface::current->guidePositions(orientation);
}

} // namespace

void imLayoutGuidesPositionLoad()
{
    if (!imUI::isLayouting())
        return;
    if (isDesigningLinkWindow())
        Main::linkFace()->imLayoutLoadGuides();
    else
        LayoutSurface::current->loadGuides();
}

QString imLayoutGuidesPositionsHorizontal()
{
    return positions(Qt::Horizontal);
}

QString imLayoutGuidesPositionsVertical()
{
    return positions(Qt::Vertical);
}

void imLayoutGuidesPositionSave()
{
    if (!imUI::isLayouting())
        return;
    imGlobalPreferences& prefs = *imDB::imGlobalPrefs;
    // Just the pair of the designed window is assigned; the other window's two settings keep their
    // values.
    const bool isLink = isDesigningLinkWindow();
    (isLink ? prefs.LayoutGuidesWindowLinkHorizontal : prefs.LayoutGuidesWindowMainHorizontal) =
        imLayoutGuidesPositionsHorizontal();
    (isLink ? prefs.LayoutGuidesWindowLinkVertical : prefs.LayoutGuidesWindowMainVertical) =
        imLayoutGuidesPositionsVertical();
    // A failure leaves the stored rows as they were; the program keeps the new positions until it ends.
    prefs.SaveToDB();
    // This comes last because the positions above are read from the window's guides.
    if (isLink)
        Main::linkFace()->removeLayoutGuides();
}

} // namespace imScreenEditor
