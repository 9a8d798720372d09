// Scrolls the data box's detail screens. The page panel is kept as large as the designed screen, and is moved as a
// whole behind the box's own scroll bars.
#pragma once

#include "platform/base/ref.h"

#include <QRect>

#include <functional>
#include <vector>

class Box;
class DesktopCanvas;
class DesktopPagePanel;
class DesktopScrollbar;

namespace imUI {
class imField;
}

// How thick the scroll bars beside a designed screen are.
inline constexpr int kScreenBarThickness = 16;
// What is left of `room` beside the bars that `content` needs. One bar can make the other necessary.
QSize roomBesideBars(QSize room, QSize content);

class DetailScroller {
public:
    DetailScroller(Box& box, DesktopPagePanel& pages);

    void forgetFields() { m_fields.clear(); }
    // Replaces the field of the same screen and name.
    void registerField(const Ref<imUI::imField>& field);

    // Lays out bars and page panel for the size of the box, the page that is shown and the mode.
    void arrange();
    // The part of the box that the bars leave to the page.
    QRect viewport() const;
    Qt::Orientations visibleBars() const;
    // The values of the bars.
    QPoint scrolled() const;
    void scrollBy(int linesX, int linesY);
    // In pixels, horizontal and vertical. Setting it keeps each within what the bar can reach.
    QPoint scrollPosition() const;
    void setScrollPosition(QPoint position);
    // Told where the page has come to rest after each move, with the values of the bars.
    std::function<void(QPoint scrolled)> pageMoved;

private:
    struct Bar {
        Ref<DesktopCanvas> background;
        Ref<DesktopScrollbar> control;
    };

    Bar addBar(const QString& suffix, QSize shape);
    QSize contentSize(const QString& modul) const;
    void showBar(Bar& bar, const QRect& strip, const QRect& bounds, int visibleExtent, int contentExtent);
    void movePage();

    Box& m_box;
    DesktopPagePanel& m_pages;
    Bar m_vertical;
    Bar m_horizontal;
    std::vector<Ref<imUI::imField>> m_fields;
};
