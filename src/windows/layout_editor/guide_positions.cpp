#include "windows/layout_editor/guide_positions.h"

#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/layout_guides.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/main_window_face.h"

namespace imScreenEditor {
namespace {

QString positions(Qt::Orientation orientation)
{
    if (isDesigningLinkWindow())
        return Main::linkFace()->layoutGuidePositions(orientation);
    return Main::face()->dataBox()->guides().positions(orientation);
}

} // namespace

void imLayoutGuidesPositionLoad()
{
    if (!imUI::isLayouting())
        return;
    if (isDesigningLinkWindow())
        Main::linkFace()->imLayoutLoadGuides();
    else
        Main::face()->dataBox()->imLayoutLoadGuides();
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
    const bool isLink = isDesigningLinkWindow();
    (isLink ? prefs.LayoutGuidesWindowLinkHorizontal : prefs.LayoutGuidesWindowMainHorizontal) =
        imLayoutGuidesPositionsHorizontal();
    (isLink ? prefs.LayoutGuidesWindowLinkVertical : prefs.LayoutGuidesWindowMainVertical) =
        imLayoutGuidesPositionsVertical();
    // A failure leaves the stored rows as they were; the program keeps the new positions until it ends.
    prefs.SaveToDB();
    if (isLink)
        Main::linkFace()->removeLayoutGuides();
}

} // namespace imScreenEditor
