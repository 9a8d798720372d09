// The colours and fonts of the fields on designed screens, and the room that those screens need. They hold for the
// whole program and are never stored with a field.
#pragma once

#include <QColor>
#include <QString>

namespace imUI {

// Backgrounds while browsing and while editing, and the text on them.
inline QColor imTextFieldEnabledColor{236, 243, 254};
inline QColor imTextFieldEditingColor{255, 255, 255};
inline QColor imTextFieldDisabledColor{235, 235, 235};
inline QColor imTextFieldFontColor{0, 0, 0};
inline QColor imDataBoxPictureFrameColor{153, 153, 153};
// Even and odd rows of nearly every list.
inline QColor imDataBoxListBoxRowColor{236, 243, 254};
inline QColor imDataBoxListBoxRowOddColor{255, 255, 255};

inline QString imFontCaptionMac = QStringLiteral("System");
inline QString imFontFieldsMac = QStringLiteral("System");
inline QString imFontListMac = QStringLiteral("System");
inline int imFontSizeMacCaptions = 12;
inline int imFontSizeMacFields = 12;
inline int imFontSizeMacLists = 12;
// How much lower than the top of its frame the text of the drawn toolbar's search box begins.
inline constexpr int imSearchFieldCorrectionMac = 2;

inline constexpr int imTabBarHeight = 20;

// Building the screens raises these to hold every visible field.
inline int imWindowLinkMinWidth = 100;
inline int imWindowLinkMinHeight = 100;
// The size of the data box's page panel. Outside layout mode the setters also resize it.
int imDataBoxPanelWidth();
int imDataBoxPanelHeight();
void SetimDataBoxPanelWidth(int width);
void SetimDataBoxPanelHeight(int height);

} // namespace imUI
