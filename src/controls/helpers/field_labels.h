// Ties the fields of a window to the labels that stand beside them on the screen, so that the desktop's assistive
// tools read a field by its label's text ("First name") and learn that the label names it. A label names the field on
// whose left it stands in the same row, with no other field between them, or else the field right below it; a field
// that no label names is read by its hint. A label beside one of a group of radio buttons labels the group. A name that
// was set already, or a label already tied, is kept.
#pragma once

#include <vector>

class ControlHost;
class DesktopControl;

namespace imUI {

// Whether the assistive tools name the control by a label: a text field or area, a pop-up or combo box, a date field,
// a list.
bool isLabelledField(const DesktopControl& control);

// Among `controls`, the labels and fields that share a parent and a page.
void tieLabelsToFields(const std::vector<DesktopControl*>& controls);
// The same for all controls of a window or container, and those of the containers on it.
void tieLabelsToFields(const ControlHost& host);

} // namespace imUI
