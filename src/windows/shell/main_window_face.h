// What the other windows may ask of the main window, by calls and never by its members: where its boxes and dividers
// lie, the status text and the few calls that the login and preferences windows make of it. The main window
// derives from this face and installs itself as its source at start-up (installProgramWindows), so that a window below
// it includes this header and never the main window's own; what only the main window uses (its timers, key catcher,
// commands' object) stays in WindowMainClass.
#pragma once

#include "controls/screens/screen_window.h"
#include "core/modules.h"

#include <QRect>
#include <QSize>

#include <functional>

// The dividers of the main window, named by where they stand: the left and right rows, the left and the right column.
enum class MainSplitter { horizontLeft, verticalLeft, horizontRight, verticalTopRight };

// The boxes of the main window, named by what they show.
enum class MainBox { folders, linkBox, data, linkedFolders, linkedData };

// Where the dividers stood in a stored arrangement of the window, along their ways, and the size of the window then.
struct DividerPlaces {
    QSize window;
    int verticalLeft = 0;
    int verticalTopRight = 0;
    int horizontLeft = 0;
    int horizontRight = 0;
};

namespace imUI {
// The divider that was moved, or the window resized, for lockDataBox.
enum class imRepositionedControl { SplitVerticalLeft, SplitVerticalTopRight, SplitHorizontRight, Window };
// The panes around the data box, in the order of the toolbar's segments.
enum class Pane { tags, linkedTags, linkedData };
} // namespace imUI

class MainWindowFace : public ScreenWindow {
public:
    using ScreenWindow::ScreenWindow;

    // Sets the window up for the session, and shows it.
    virtual void imMainOpen() = 0;
    // Asks the user about a record, link or layout that is being edited, and cancels that if they agree. True if
    // nothing is being edited afterwards.
    virtual bool requestDiscard() = 0;

    // Enables the menu items of the edit cycle, and disables those that need the user to be browsing.
    virtual void imApplyMainDataMenuState() = 0;

    // The face hands out no box: the folder panes, the toolbar and its look, the link box's rows, the measuring of
    // texts, layout mode's data box and the records, lists and sorts of the data box and the linked-data box the rooms
    // reach through FolderPanes (folder_panes.h), ToolStates (toolbar/tool_states.h), LinkBoxRecords
    // (links/link_box/link_box_records.h), TextMeasure (text_measure.h), LayoutSurface
    // (layout_editor/layout_surface.h), ActiveRecords (active_records.h) and LinkedRecords (linked_records.h), and
    // the lists themselves only what fills and reads them as they fill, through ShownLists (model/lists/shown_lists.h);
    // the link window asks for the window it lies over by its hooks; what needs the window only as a window asks
    // ScreenWindow::main().

    // Where the boxes lie. Places boxes and dividers by the window's size and the dividers' positions.
    virtual void positionControls() = 0;
    // Moves the dividers around the data box until it has its minimum size again.
    virtual void lockDataBox(imUI::imRepositionedControl moved) = 0;
    // Whether the pane is wide or high enough to be of use.
    virtual bool isPaneOpen(imUI::Pane pane) const = 0;
    // Each divider as far along its way as it was in the stored window; at either end of the way it docks.
    virtual void placeDividers(const DividerPlaces& stored) = 0;
    virtual QRect dividerBounds(MainSplitter which) const = 0;
    virtual QRect boxBounds(MainBox which) const = 0;
    // The boxes beside the data box, and its tabs, take the mouse and the keys, or not, as while a record is edited.
    virtual void enableBoxesBesideData(bool enabled) = 0;
    // Paints the dividers again, in imSplitterColor.
    virtual void refreshDividers() const = 0;

    // Runs the script stored for the start of a session; what went wrong, or empty.
    virtual QString runStartupScript() = 0;
    // The status bar's text, which names the database and its server unless a save waits for filings meanwhile.
    virtual QString statusText() const = 0;
};

namespace Main {

// The window that Main::WindowMain holds, as its face; nil while there is none.
Ref<MainWindowFace> face();
// Makes the main window of a session, hidden, into Main::WindowMain.
void makeWindow();

// Where face() finds the window and how makeWindow() makes one; installProgramWindows says it.
void setFaceSource(std::function<Ref<MainWindowFace>()> current, std::function<void()> make);

} // namespace Main
