// The driver's actions for lists, trees, toolbars, drags and printing. Like the rest they send real Qt events, and they
// scroll to the row that they work on.
//
//     lists::clickCell("addresses", 2, 1);
//     drags::dragAndDrop(lists::cell("addresses", 2), trees::node("folders", "Clients"), Qt::ShiftModifier);
#pragma once

#include "support/driver.h"

class FolderItem;

// A point of a control.
struct Spot {
    // The middle.
    Spot(const Target& target);
    Spot(const Target& target, QPoint point);

    Ref<DesktopControl> control;
    QPoint point;
};

namespace lists {

Spot cell(const Target& list, int row, int column = -1); // -1 is the first visible column
void clickCell(const Target& list, int row, int column = -1, Qt::KeyboardModifiers modifiers = {});
void doubleClickCell(const Target& list, int row, int column = -1);
void rightClickCell(const Target& list, int row, int column = -1);
void clickCheckBox(const Target& list, int row, int column);
void clickExpander(const Target& list, int row);
void clickHeader(const Target& list, int column);
void dragDivider(const Target& list, int column, int pixels);
// The bar along the list's bottom edge that scrolls it sideways: whether it shows, and a drag of its handle past its
// right end, which answers whether the list then shows its right end.
bool showsSidewaysBar(const Target& list);
bool dragSidewaysBarToItsEnd(const Target& list);
// Drags the row to the gap above `beforeRow`.
void reorderRow(const Target& list, int row, int beforeRow);

std::vector<std::string> column(const Target& list, int column = 0);
// The first row with a cell of that text; throws if there is none.
int rowWith(const Target& list, const QString& text);
// The colours down the cell, a few pixels in from its left, as the list paints it at that scale, as 1.5.
std::vector<QColor> paintedDown(const Target& list, int row, int column, double scale);
// How often the list's rows were painted while `during` ran.
int paintsOfRows(const Target& list, const std::function<void()>& during);

} // namespace lists

namespace trees {

// The first unfolded node with that text; throws if there is none.
Spot node(const Target& tree, const QString& text);
void clickNode(const Target& tree, const QString& text);
void clickExpander(const Target& tree, const QString& text);
// The unfolded nodes, with two blanks before the text for each level below the top.
std::vector<std::string> rows(const Target& tree);

} // namespace trees

namespace toolbars {

// A toolbar's controls bear their item's identifier as their name.
void clickSegment(const Target& control, int segment);

} // namespace toolbars

namespace drags {

// Presses, moves until the program starts a drag, carries that over `to`, runs `whileOver` and lets go. Answers whether
// the drop was taken, and is false as well when no drag started.
bool dragAndDrop(const Spot& from, const Spot& to, Qt::KeyboardModifiers modifiers = {},
                 const std::function<void()>& whileOver = {});
// Carries the drag over each spot and gives it up.
void dragAndCancel(const Spot& from, const std::vector<Spot>& way);
// Carries the drag over each spot, resting there as long as given, and drops it on the last one. The spots are the
// places where they were when the drag began.
bool dragAlongAndDrop(const Spot& from, const std::vector<Spot>& way, int restMilliseconds);
// The same with a rest for each spot; with `drop` false the drag is given up on the last one.
struct Stop {
    Spot spot;
    int restMilliseconds;
};
bool dragAlong(const Spot& from, const std::vector<Stop>& way, bool drop);
// Drops it on another program, and answers the paths of the files that arrive there.
QStringList dragFilesOut(const Spot& from);
// What another program that the drag passes over is offered, and the text that it gets when it asks for it.
struct OfferedText {
    QStringList formats;
    QString text;
    QByteArray plain;
};
OfferedText dragTextOut(const Spot& from);

// From another program.
bool dropFiles(const Spot& to, const QStringList& paths);
bool dropText(const Spot& to, const QString& text);
// Data of one MIME type.
bool dropData(const Spot& to, const QString& type, const QByteArray& data);

} // namespace drags

// While it lives, the page set-up and print dialogs are accepted (or cancelled) unseen, and jobs go to a PDF file.
class PrintToFile {
public:
    PrintToFile();
    PrintToFile(const PrintToFile&) = delete;
    ~PrintToFile();

    bool accepts = true;
    int dialogsShown = 0;

    const QString& path() const { return m_path; }
    // The text of each page of the last job.
    std::vector<std::string> pages() const;
    // The height of the text on each page, in points.
    std::vector<double> textHeights() const;

private:
    QString m_path;
};
