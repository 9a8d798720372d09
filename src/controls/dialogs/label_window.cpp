/*
 * Makes a sheet whose text area, used to measure wrapping, has no border and no vertical
 * scrollbar.
 */
#include "controls/dialogs/label_window.h"

#include "core/texts/texts.h"

WindowLabel::WindowLabel()
    : DesktopWindow(
          {.title = arbStrings::Label_Printing(), .size = {554, 327}, .type = Types::Sheet, .hasMinimizeButton = true})
{
    TextArea1->SetHasBorder(false);
    TextArea1->SetHasVerticalScrollbar(false);
}
