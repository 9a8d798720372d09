#include "controls/chrome/box_bar.h"

#include "controls/chrome/painting.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/mouse.h"

namespace {

constexpr QSize kTriangleSize(14, 9);
constexpr int kIconGap = 5;
constexpr int kTriangleGap = 3;

void imDropDownTriangle(Graphics& g, QPoint origin)
{
    QPainterPath triangle;
    triangle.addPolygon(QPolygon({{2, 2}, {12, 2}, {7, 8}}).translated(origin));
    g.FillPath(triangle);
}

} // namespace

imBoxBar::imBoxBar()
{
    releaseOnClose(Clicked);
}

void imBoxBar::onPaint(Graphics& g)
{
    const auto centred = [this](int left, QSize size) { return QRect({left, (Height() - size.height()) / 2}, size); };
    imUI::BoxTitleBar(g, {0, 0, Width(), Height()});

    g.SetFontSize(BoxBarCaptionTextSize);
    g.SetDrawingColor(BoxBarColorFonts);
    const QSize textSize(int(g.TextWidth(BoxBarCaption)), int(g.TextHeight()));
    const QRect caption = centred(std::max((Width() - textSize.width()) / 2, 0), textSize);
    g.DrawText(BoxBarCaption, caption.left(), caption.top() + g.FontAscent());
    BoxBarElements = {caption};

    if (hasDropDownTriangle) {
        BoxBarElements.push_back(centred(caption.left() + caption.width() + kTriangleGap, kTriangleSize));
        imDropDownTriangle(g, BoxBarElements.back().topLeft());
    }
    if (const auto icon = BoxBarIconPic) {
        BoxBarElements.push_back(centred(caption.left() - icon->Width() - kIconGap, {icon->Width(), icon->Height()}));
        g.DrawPicture(icon, BoxBarElements.back().left(), BoxBarElements.back().top());
    }
    DesktopCanvas::onPaint(g);
}

bool imBoxBar::onMouseDown(int x, int y)
{
    if (IsContextualClick())
        return false;
    const auto hit = std::ranges::find_if(BoxBarElements, [&](const QRect& element) { return element.contains(x, y); });
    if (hit != BoxBarElements.end())
        Clicked(hit->left(), hit->top() + hit->height());
    DesktopCanvas::onMouseDown(x, y);
    return true;
}
