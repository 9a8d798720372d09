// The colours, sizes and switches of the user interface. They hold for one run of the program; what is not const can be
// changed by the login, a stored window arrangement or the preferences.
#pragma once

#include "core/modules.h"

#include <algorithm>

namespace imUI {

// Title bars, tab bars and button bars.
inline constexpr QColor BoxBarStartColor{130, 130, 130};
inline constexpr QColor BoxBarEndColor{217, 217, 217};
inline constexpr QColor imTabBarBackColor{206, 206, 206};
inline constexpr QColor imTabBarBackColorInverse{255, 255, 255};
inline QColor imBoxButtonsBorderTopColor{209, 215, 226};
inline QColor imBoxButtonsBorderBottomColor{209, 215, 226};
inline constexpr int imBoxButtonHeight = 24;
inline constexpr int imStatusBarHeight = 22;

// What is disabled lies under imColorDisabledFront, seen through the mask's grey.
inline QColor imColorDisabledFront{0, 0, 0};
inline QColor imColorDisabledMask{128, 128, 128};
inline constexpr QColor imDimmerColor{76, 76, 76};
inline constexpr int imDimmerTransparency = 40;

// Windows.
inline constexpr QColor imWindowLinkingBackgroundColor{236, 243, 254};
inline constexpr QColor imWindowLoginBackgroundColor{236, 243, 254};
inline QColor imWindowMainBackgroundColor{204, 204, 204};
// How long a fade between two views takes, in seconds; the setter keeps it from 0 to 2.
inline double imFadeTransitionDuration = 0.5;
void SetimFadeTransitionDuration(double seconds);
inline int imWindowMainMinWidth = 700;
inline int imWindowMainMinHeight = 500;

// The data box.
inline constexpr QColor imDataboxBackgroundColor{43, 139, 242, 105};
inline constexpr QColor imCvScrollbarBackgroundColor{255, 255, 255};
inline constexpr QColor imLineCanvasColor{255, 0, 0};
inline constexpr int imLineCanvasPenWidth = 1;
inline constexpr QSize kDefaultDataBoxMinimum{790, 440};
inline int imDataBoxMinWidth = kDefaultDataBoxMinimum.width();
inline int imDataBoxMinHeight = kDefaultDataBoxMinimum.height();

// The other boxes.
inline QColor imLinkedDataBoxListBoxRowColor{236, 243, 254};
inline QColor imLinkedDataBoxListBoxRowOddColor{255, 255, 255};
inline QColor imPanelBoxFrameColor{209, 215, 226};
inline QColor imLinkBoxListBoxRowEvenColor{209, 215, 226};
inline QColor imLinkBoxListBoxRowColor{209, 215, 226};
inline QColor imTreeViewBackColor{209, 215, 226};
inline QColor imTreeViewNodeEvenColor{209, 215, 226};
inline QColor imTreeViewNodeOddColor{209, 215, 226};
inline QColor imTreeViewLinkedFoldersBackColor{236, 243, 254};
inline QColor imTreeViewLinkedFoldersNodeEvenColor{236, 243, 254};
inline QColor imTreeViewLinkedFoldersNodeOddColor{236, 243, 254};
inline constexpr QColor imTreeViewNotAttributedKeyColor{255, 0, 0};
inline constexpr QColor imTreeViewParentNodeColor{114, 120, 127};
inline constexpr bool imTreeViewParentNodeBold = true;
inline constexpr int imTreeView1Width = 260;
inline constexpr int imTreeView2Width = 260;
inline constexpr int imLinkedDataBoxHeight = 240;

// The dotted line of a linking drag.
inline constexpr QColor imDotLineDrawerColorDataBox{0, 255, 0};
inline constexpr QColor imDotLineDrawerColorInvalidDrop{255, 0, 0};
inline constexpr QColor imDotLineDrawerColorTreeBox{0, 128, 255};

// Splitters and colour schemes. Scheme 0 is none.
inline QColor imSplitterColor{0, 128, 255};
inline QColor imOSXHighlightedONColor{167, 167, 167};
inline QColor imOSXHighlightedOFFColor{216, 216, 216};
inline int imSplitterWidth = 1;
inline int imSplitterHeight = 1;
inline int imColorSchemeIdx = 0;
inline constexpr int imNumColorSchemes = 11;

// Layout mode.
inline constexpr QColor imLayoutGuidesColor{0, 128, 255};
// The columns beside the designed screen: the toolbox and the property list.
inline constexpr int imLayoutToolboxWidth = 150;
inline constexpr int imLayoutPropertiesWidth = 350;
// In a window too narrow for both beside a screen of some size (at a large display scale) the property list gives up
// width, down to what its rows need, so that the screen keeps room to be designed. Narrower still, as 640 points of a
// small screen at double size, the list shortens its names and narrows to what its values need, until the screen has
// the room of a few fields side by side.
inline int imLayoutPropertiesWidthIn(int windowWidth)
{
    constexpr int kLeastProperties = 260;
    constexpr int kLeastScreen = 400;
    constexpr int kNarrowProperties = 200;
    constexpr int kLeastScreenBesideNarrow = 300;
    const int beside = windowWidth - imLayoutToolboxWidth;
    const int whole = std::clamp(beside - kLeastScreen, kLeastProperties, imLayoutPropertiesWidth);
    return std::min(whole, std::max(beside - kLeastScreenBesideNarrow, kNarrowProperties));
}
inline bool imLayoutShowGridlines = false;
inline bool imLayoutShowRuler = true;
// The sizes of new fields, and how far below the pointer a field dropped on the main window lands.
inline constexpr int imTextFieldWidth = 210;
inline constexpr int imTextFieldHeight = 22;
inline constexpr int imTextAreaWidth = 100;
inline constexpr int imTextAreaHeight = 100;
inline constexpr int imLabelWidth = 100;
inline constexpr int imLabelHeight = 20;
inline constexpr int imPanelBoxWidth = 300;
inline constexpr int imPanelBoxHeight = 200;
inline constexpr int imDropLayoutYOffset = 20;
// The rubber band of a selection is filled, not only framed.
inline constexpr bool imLayoutLassoHasContents = true;

// The login.
inline constexpr int imPrefixLimitLength = 10;
inline bool imIsEnabledModifyLayout = true;
// The modules that the user has the right to.
inline PerModule<bool> imIsEnabled{{true}};
// Whether the database offers the module and the user may use it. Addresses always are.
bool isAvailable(imModul module);

} // namespace imUI
