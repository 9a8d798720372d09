// A field that takes drops and so would otherwise be a hole in the data box for dragged records and folders: it hands
// those on to its window.
#pragma once

#include "controls/fields/field_control.h"

namespace linkDrops {

// Whether the window answers for the field at present: the main window, while the user is browsing.
bool areForWindow(FieldControl& field);
bool refuses(FieldControl& field, DragItem& item, int action);
void moved(FieldControl& field, DragItem& item);
void left(FieldControl& field, DragItem& item, int action);
// True if the drop was a link and has been dealt with.
bool dropped(FieldControl& field, DragItem& item, int action);

} // namespace linkDrops

namespace imUI {

// Whether a dragged text stands for records or folders of the program's own boxes, and is no text to be inserted.
bool imIsDragFromBox(const QString& dragText);

} // namespace imUI

template <class Control>
class LinkDropField : public Field<Control> {
public:
    LinkDropField() { this->AcceptTextDrop(); }

    bool onDragEnter(DragItem& item, int action) override
    {
        return linkDrops::areForWindow(*this) ? linkDrops::refuses(*this, item, action)
                                              : Control::onDragEnter(item, action);
    }

    bool onDragOver(int x, int y, DragItem& item, int action) override
    {
        linkDrops::moved(*this, item);
        return Control::onDragOver(x, y, item, action);
    }

    void onDragExit(DragItem& item, int action) override
    {
        linkDrops::left(*this, item, action);
        Control::onDragExit(item, action);
    }
};
