// Where the desktop's assistive tools are told that things are. They ask in the screen's pixels, and take the answers
// for pixels: a magnifier follows the focus there, a screen reader's review of the mouse asks what is under it. The
// toolkit's bridge to them answers in its own points, which a scale other than 1 makes differ from the pixels: at
// double size everything was told at half its place and half its size.
//
// So the platform takes the bridge's place on the tools' bus, once the bridge is there and whenever it comes there
// anew, and answers the questions of places itself, as the bridge does but in the pixels of the window's screen,
// counted from where the window system has the window (its points are rounded: a window at an odd pixel lies half a
// point off):
// the extents, position and size of a node and whether it contains a point, the node at a point, and a text's
// character and range extents and its offset at a point, a point that a tool gives being taken back into points.
// It answers the questions that ask for a text of a node too, with the text no longer than the bound of told_text.h.
// Every other question, and every question of places at scale 1 but the node at a point, goes to the bridge as it
// came.
#pragma once

#include <QPoint>

class QAccessibleInterface;

namespace accessibility {

// The node that the node holds at the point on the screen, in points, as far down as the tree goes: the one of what
// lies on top there, which a click reaches; none where the node holds nothing there.
QAccessibleInterface* nodeAt(QAccessibleInterface& node, QPoint point);

// Watches for the bridge on the tools' bus and takes its place there; once is enough, and more does nothing.
void answerPlacesInPixels();

} // namespace accessibility
