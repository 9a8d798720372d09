#include "controls/chrome/box_bar.h"

#include "controls/chrome/painting.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/mouse.h"

namespace {

constexpr QSize kTriangleSize(14, 9);
constexpr int kIconGap = 5;
constexpr int kTriangleGap = 3;
constexpr int kNameBytes = 50;

void imDropDownTriangle(Graphics& g, QPoint origin)
{
    QPainterPath triangle;
    triangle.addPolygon(QPolygon({{2, 2}, {12, 2}, {7, 8}}).translated(origin));
    g.FillPath(triangle);
}

// Cut at a character, never inside one.
QString cutToBytes(const QString& text, int bytes)
{
    QString cut = text;
    while (cut.toUtf8().size() > bytes)
        cut.chop(1);
    return cut;
}

} // namespace

imBoxBar::imBoxBar()
{
    releaseOnClose(Clicked);
    releaseOnClose(imBoxBarDrag);
}

void imBoxBar::addElement(const QString& name, const QRect& drawn)
{
    BoxBarElements.push_back({.Top = drawn.top(),
                              .Left = drawn.left(),
                              .Bottom = drawn.top() + drawn.height(),
                              .Right = drawn.left() + drawn.width(),
                              .Name = cutToBytes(name, kNameBytes)});
}

void imBoxBar::onPaint(Graphics& g)
{
    const auto centred = [this](int left, QSize size) { return QRect({left, (Height() - size.height()) / 2}, size); };
    BoxBarElements.clear();
    imUI::BoxTitleBar(g, {0, 0, Width(), Height()});

    g.SetFontSize(BoxBarCaptionTextSize);
    g.SetDrawingColor(BoxBarColorFonts);
    const QSize textSize(int(g.TextWidth(BoxBarCaption)), int(g.TextHeight()));
    const QRect caption = centred(textSize.width() < Width() ? (Width() - textSize.width()) / 2 : 0, textSize);
    g.DrawText(BoxBarCaption, caption.left(), caption.top() + g.FontAscent());
    addElement("Caption: " + BoxBarCaption, caption);

    if (hasDropDownTriangle) {
        const QRect triangle = centred(caption.left() + caption.width() + kTriangleGap, kTriangleSize);
        imDropDownTriangle(g, triangle.topLeft());
        addElement("Action", triangle);
    }
    if (const auto icon = BoxBarIconPic) {
        const QRect drawn = centred(caption.left() - icon->Width() - kIconGap, {icon->Width(), icon->Height()});
        g.DrawPicture(icon, drawn.left(), drawn.top());
        addElement("Icon", drawn);
    }
    if (BoxBarHasTopBorder) {
        g.SetDrawingColor(BoxBarColorLineTop);
        g.DrawLine(0, 0, Width(), 0);
    }
    if (BoxBarHasBottomBorder) {
        g.SetDrawingColor(BoxBarColorLineBottom);
        g.DrawLine(0, Height() - 1, Width(), Height() - 1);
    }
    DesktopCanvas::onPaint(g);
}

bool imBoxBar::onMouseDown(int x, int y)
{
    LastX = System::MouseX();
    LastY = System::MouseY();
    if (!IsContextualClick())
        for (const ClickableElement& element : std::vector(BoxBarElements))
            if (element.contains(x, y))
                Clicked(x, y, element.Name, int(element.Left), int(element.Bottom));
    DesktopCanvas::onMouseDown(x, y);
    // The release must come to the bar whatever the owner answers.
    return true;
}

void imBoxBar::pressAccessiblePart(int)
{
    for (const ClickableElement& element : std::vector(BoxBarElements))
        if (element.Name == "Action") {
            const QPoint middle((element.Left + element.Right) / 2, (element.Top + element.Bottom) / 2);
            Clicked(middle.x(), middle.y(), element.Name, int(element.Left), int(element.Bottom));
        }
}

void imBoxBar::onMouseUp(int x, int y)
{
    imBoxBarDrag(System::MouseX() - LastX, System::MouseY() - LastY);
    DesktopCanvas::onMouseUp(x, y);
}
