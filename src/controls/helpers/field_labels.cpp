#include "controls/helpers/field_labels.h"

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/window/control_host.h"

#include <limits>
#include <map>
#include <tuple>

namespace imUI {
namespace {

// How far a label may stand from the left edge of its field, and above its top.
constexpr int kLargestGapBeside = 80;
constexpr int kLargestGapAbove = 24;
constexpr int kOverlap = 4;

bool sharePlace(const DesktopControl& one, const DesktopControl& other)
{
    return one.Owner() == other.Owner() && one.Parent() == other.Parent() && one.PanelIndex() == other.PanelIndex();
}

bool isLabel(const DesktopControl& control)
{
    // A label that reads as another control, as the eye that shows a password, names no field.
    const auto* label = dynamic_cast<const DesktopLabel*>(&control);
    return label && label->accessibleRole() == AccessibleRole::Default && !label->Text().trimmed().isEmpty();
}

// The horizontal gap from the label's right edge to the field's left edge, if the label stands beside it in its row.
int gapBeside(const QRect& label, const QRect& field)
{
    const int middle = label.center().y();
    if (middle < field.top() || middle > field.top() + std::max(field.height(), label.height()))
        return -1;
    const int gap = field.left() - (label.right() + 1);
    return gap >= -kOverlap && gap <= kLargestGapBeside ? std::max(gap, 0) : -1;
}

int gapAbove(const QRect& label, const QRect& field)
{
    const int gap = field.top() - (label.bottom() + 1);
    const bool overlaps = label.left() >= field.left() - kOverlap && label.left() < field.right();
    return overlaps && gap >= -kOverlap && gap <= kLargestGapAbove ? std::max(gap, 0) : -1;
}

// The parent and page that a control shares with those it may be read beside.
using Place = std::tuple<const ControlHost*, const DesktopControl*, int>;

Place placeOf(const DesktopControl& control)
{
    return {control.Owner().get(), control.Parent().get(), control.PanelIndex()};
}

struct Placed {
    DesktopControl* control;
    QRect bounds;
};

// The labels of a screen by their place, and the bounds of its fields, each taken once: a screen of thousands of
// fields looks through them for every field, where only the labels of its own place can name it.
struct Surroundings {
    Surroundings(const std::vector<DesktopControl*>& labels, const std::vector<DesktopControl*>& fields)
    {
        for (DesktopControl* label : labels)
            labelsAt[placeOf(*label)].push_back({label, label->Bounds()});
        fieldBounds.reserve(fields.size());
        for (const DesktopControl* field : fields)
            fieldBounds.push_back(field->Bounds());
    }

    std::map<Place, std::vector<Placed>> labelsAt;
    std::vector<QRect> fieldBounds;
};

// Whether another field stands in the row between the label and the field, as the city between "Postcode, city" and
// its second field.
bool fieldBetween(const QRect& label, const QRect& field, const std::vector<QRect>& fields)
{
    for (const QRect& box : fields) {
        if (box != field && box.left() >= label.right() && box.right() <= field.left() && box.top() < field.bottom() &&
            box.bottom() > field.top())
            return true;
    }
    return false;
}

// The label beside the field, or else the one above it, that names no other field yet.
DesktopControl* labelOf(const DesktopControl& field, const Surroundings& around, bool beside)
{
    const auto labels = around.labelsAt.find(placeOf(field));
    if (labels == around.labelsAt.end())
        return nullptr;
    const QRect box = field.Bounds();
    DesktopControl* found = nullptr;
    int nearest = std::numeric_limits<int>::max();
    for (const auto& [label, text] : labels->second) {
        if (!label->accessiblyLabelled().empty())
            continue;
        const int gap = beside ? gapBeside(text, box) : gapAbove(text, box);
        if (gap >= 0 && gap < nearest && !(beside && fieldBetween(text, box, around.fieldBounds))) {
            found = label;
            nearest = gap;
        }
    }
    return found;
}

// A label beside one of a group of radio buttons, as "Prefers" beside the first, labels the group: each of the buttons
// that share its place, which keep their captions as their names.
void tieGroupLabels(const Surroundings& around, const std::vector<DesktopControl*>& buttons)
{
    for (DesktopControl* button : buttons) {
        if (button->accessibleLabel())
            continue;
        DesktopControl* label = labelOf(*button, around, true);
        if (!label)
            continue;
        for (DesktopControl* member : buttons)
            if (sharePlace(*member, *button) && !member->accessibleLabel())
                member->SetAccessibleLabel(*label, DesktopControl::Labels::Group);
    }
}

QString hintOf(const DesktopControl& field)
{
    if (const auto* text = dynamic_cast<const DesktopTextControl*>(&field))
        return text->Hint().trimmed();
    return {};
}

} // namespace

bool isLabelledField(const DesktopControl& control)
{
    return dynamic_cast<const DesktopTextControl*>(&control) || dynamic_cast<const DesktopPopupMenu*>(&control) ||
           dynamic_cast<const DesktopDateControl*>(&control) || dynamic_cast<const DesktopListBox*>(&control);
}

void tieLabelsToFields(const std::vector<DesktopControl*>& controls)
{
    std::vector<DesktopControl*> labels;
    std::vector<DesktopControl*> fields;
    std::vector<DesktopControl*> radioButtons;
    for (DesktopControl* control : controls) {
        if (!control)
            continue;
        if (isLabel(*control))
            labels.push_back(control);
        else if (isLabelledField(*control))
            fields.push_back(control);
        else if (dynamic_cast<DesktopRadioButton*>(control))
            radioButtons.push_back(control);
    }
    const Surroundings around(labels, fields);
    // A label names one field, the one beside it before the one below it.
    for (const bool beside : {true, false})
        for (DesktopControl* field : fields)
            if (!field->accessibleLabel())
                if (DesktopControl* label = labelOf(*field, around, beside))
                    field->SetAccessibleLabel(*label);
    tieGroupLabels(around, radioButtons);
    for (DesktopControl* field : fields)
        if (!field->accessibleLabel() && field->accessibleName().isEmpty())
            field->SetAccessibleName(hintOf(*field));
}

void tieLabelsToFields(const ControlHost& host)
{
    const auto owned = host.Controls();
    std::vector<DesktopControl*> controls;
    controls.reserve(owned.size());
    for (const auto& control : owned) {
        controls.push_back(control.get());
        if (const auto inner = control.as<ControlHost>())
            tieLabelsToFields(*inner);
    }
    tieLabelsToFields(controls);
}

} // namespace imUI
