// Where a field dragged in layout mode would land: which container is under the pointer, whether the field fits there
// with 7 points to spare on every side, and the geometry that the container offers its children. Group boxes, the page
// that a panel box shows and the window's screen itself (the root) receive fields; a tab panel does not.
//
// All rectangles and points are in window coordinates, the frame of the overlays' and fields' Left and Top.
#pragma once

#include "platform/base/ref.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class DesktopControl;
class ScreenWindow;

namespace imUI {
class imField;
}

namespace imScreenEditor {

class LayoutScreen;

// The space that a dropped field must leave to the edges of every container around it.
inline constexpr int kDropMargin = 7;

// The part of a window's screen that can be seen: the data box below its module tabs and beside its scroll bars, or the
// link window's page panel. Empty if the window is not open.
QRect imLayoutViewport(const QString& windowName);

// What a container offers the fields inside it.
struct ParentGeometry {
    // Where its children can be seen.
    QRect content;
    // The point from which their stored X and Y count.
    QPoint origin;
    // What their controls and overlays take as Parent: a group box, a panel box's page panel, the root page panel.
    Ref<DesktopControl> parentControl;
    // The page they go on: the page shown by a panel box or the root, the group box's own page.
    int page = 0;
};

// Of a group box, a panel box that shows a page, or (with a nil container) the root of `screen`. Nothing for a tab
// panel or a panel box that shows none of its pages. `moving` is the field whose stored X and Y would count from the
// origin; the origin is the one that the screen builder uses (imUI::storedOrigin).
std::optional<ParentGeometry> imLayoutParentGeometry(const LayoutScreen& screen, const Ref<imUI::imField>& container,
                                                     const imUI::imField& moving);

// The point lies in the content of the field (if it is a container) and of every container around it, and the field is
// visible on the pages shown.
bool imLayoutPointInAncestors(const LayoutScreen& screen, const Ref<imUI::imField>& field, QPoint point,
                              const imUI::imField& moving);

// The choice for one position of the dragged field.
struct DropTarget {
    // The container chosen; nil for the root.
    Ref<imUI::imField> container;
    // What becomes the field's ParentName: the container's name, or the root name; empty while nothing is under the
    // pointer.
    QString name;
    ParentGeometry geometry;
    // A drop now would be carried out.
    bool valid = false;
    // "Move to: {name}", with " / Panel {page}" for a panel box; or "Invalid target - Esc cancels".
    QString hint;
};

// For `moving`, whose control would stand at `controlLeftTop` with its present size, and the pointer at `pointer`.
// The deepest container under the pointer wins; between containers of the same depth the higher Priority, and then
// the later one (panel boxes come after group boxes). The moving field itself and whatever lies inside it are never a
// target; the tab strip of a panel box is no target at all.
DropTarget imLayoutChooseTarget(const LayoutScreen& screen, const Ref<imUI::imField>& moving, QPoint controlLeftTop,
                                QPoint pointer);

} // namespace imScreenEditor
