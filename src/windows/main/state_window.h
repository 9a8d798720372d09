// A diagnostic window that shows, once a second, whether the main window is in list view, edit mode and insert mode.
#pragma once

#include "platform/base/timer.h"
#include "platform/ui/window/window.h"

class DesktopTextField;

class WindowState : public DesktopWindow {
public:
    WindowState();

protected:
    void onClosing() override;

private:
    Ref<DesktopTextField> addRow(int top, const QString& caption, const QString& fieldName);
    void CheckState();

    Ref<DesktopTextField> m_listView = addRow(20, "IsListView", "tfListView");
    Ref<DesktopTextField> m_editMode = addRow(52, "IsEditMode", "tfEditMode");
    Ref<DesktopTextField> m_insertMode = addRow(84, "IsInsertMode", "tfInsertMode");
    Timer m_timer{1000};
};
