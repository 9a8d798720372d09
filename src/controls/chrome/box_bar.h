// The thin title bar of a box: a centred caption, with an icon before it and a drop-down triangle behind it if wanted.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <QColor>

class imBoxBar : public DesktopCanvas {
public:
    // What the last paint drew, in the bar's coordinates; a point on an edge lies outside.
    struct ClickableElement {
        qint64 Top = 0;
        qint64 Left = 0;
        qint64 Bottom = 0;
        qint64 Right = 0;
        // "Caption: " and the caption, "Action" or "Icon", cut to 50 bytes.
        QString Name;

        bool contains(int x, int y) const { return Left < x && x < Right && Top < y && y < Bottom; }
    };

    imBoxBar();

    // Changing these does not repaint.
    QString BoxBarCaption;
    int BoxBarCaptionTextSize = 10;
    QColor BoxBarColorFonts = Qt::black;
    QColor BoxBarColorLineBottom{0x80, 0x80, 0x80};
    QColor BoxBarColorLineTop{0x80, 0x80, 0x80};
    bool BoxBarHasBottomBorder = false;
    bool BoxBarHasTopBorder = false;
    Ref<Picture> BoxBarIconPic;
    // The drop-down triangle is the bar's action picture.
    bool hasDropDownTriangle = false;

    // Where the mouse was on the screen at the last press.
    int LastX = 0;
    int LastY = 0;

    // A plain press, once for every element under it, with the element's bottom left corner; before MouseDown.
    Event<void(int x, int y, const QString& name, int left, int bottom)> Clicked;
    // At every release, before MouseUp: how far the mouse moved on the screen since the press.
    Event<void(int dx, int dy)> imBoxBarDrag;

    const std::vector<ClickableElement>& elements() const { return BoxBarElements; }

    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;
    void onMouseUp(int x, int y) override;

    // With its drop-down triangle, a button that the tools press as a click on the triangle does; else the box's title.
    AccessibleRole accessibleRole() const override
    {
        return hasDropDownTriangle ? AccessibleRole::PushButton : AccessibleRole::StaticText;
    }
    void pressAccessiblePart(int) override;

protected:
    QString ownAccessibleName() const override { return BoxBarCaption; }

private:
    void addElement(const QString& name, const QRect& drawn);

    // Where the last paint put the elements: the caption, then the triangle, then the icon.
    std::vector<ClickableElement> BoxBarElements;
};
