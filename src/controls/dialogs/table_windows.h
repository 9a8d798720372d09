// Windows that show rows of a query in a read-only list.
#pragma once

#include "platform/ui/controls/label.h"
#include "platform/ui/window/window.h"

class DesktopListBox;
class RowSet;

// Any result, every value as text. Any number of viewers may be open. The desktop's assistive tools read the table by
// the heading above it, and by the window's title while the heading is empty.
class WindowRecordsetViewer : public DesktopWindow {
public:
    // Reads from the current row to the end. Nil gives an empty list.
    explicit WindowRecordsetViewer(const Ref<RowSet>& rows);

    Ref<DesktopLabel> lblTitle = add<DesktopLabel>({"lblTitle", {20, 20, 914, 20}, Lock::LTR});
    Ref<DesktopListBox> lbRecordset;

private:
    void nameTable();
};

// The settings of the connection, and what the server says about itself when the window opens.
// Shared: implicitInstance<WindowInfo>().
class WindowInfo : public DesktopWindow {
public:
    WindowInfo();

private:
    void addConnectionFields();
};
