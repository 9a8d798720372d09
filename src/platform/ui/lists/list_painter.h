// Paints the visible part of a list box once, raising its paint events. Their handlers may change the list, so nothing
// of a row is kept across them.
#pragma once

#include <QPainter>
#include <QPalette>

#include <vector>

class DesktopListBox;
class Graphics;
class ListView;

class ListPainter {
public:
    ListPainter(DesktopListBox& box, ListView& view);

    void paint(const QRect& dirty);

private:
    void paintCell(int row, int column, const QRect& cell);
    QColor paintBackground(int row, int column, const QRect& cell);
    void paintContent(int row, int column, const QRect& cell, const QColor& textColor);
    void paintAhead(int row, int column, const QRect& cell, const QColor& textColor);
    void paintCheckBox(int row, int column, const QRect& area);
    void paintText(Graphics& g, int row, int column, int left);
    void paintGridLines(int row, int column, const QRect& cell);
    void paintDots();
    void paintHeader();
    void paintHeading(int column);
    void paintReorderGap();
    void useListFont(Graphics& g) const;
    bool exists(int row, int column) const;

    DesktopListBox& m_box;
    ListView& m_view;
    QPainter m_painter;
    QPalette m_palette;
    // The dotted lines of the cells, drawn in runs along a column or a row once every cell is painted, where the device
    // has whole pixels for each of the list's and nothing of a cell reaches into another (0 where they are drawn in
    // place).
    int m_wholeScale = 0;
    struct Dots {
        QPoint from;
        bool down = false;
        int length = 0;
        QRgb color = 0;
    };
    std::vector<Dots> m_dots;
};
