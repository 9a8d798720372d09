// The thin title bar of a box: a centred caption, with an icon before it and a drop-down triangle behind it if wanted.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <QColor>

class imBoxBar : public DesktopCanvas {
public:
    imBoxBar();

    // Changing these does not repaint.
    QString BoxBarCaption;
    int BoxBarCaptionTextSize = 10;
    QColor BoxBarColorFonts = Qt::black;
    Ref<Picture> BoxBarIconPic;
    bool hasDropDownTriangle = false;

    // A plain press on the icon, caption or triangle, with the bottom left corner of that element.
    Event<void(int left, int bottom)> Clicked;

    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;

private:
    // Where the last paint put the elements.
    std::vector<QRect> BoxBarElements;
};
