#include "windows/state/control_enabling.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/fields/preview_field.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/field.h"
#include "controls/state/field_look.h"
#include "platform/base/text.h"
#include "windows/shell/main_window_face.h"

namespace imUI {
namespace {

template <class... Controls>
bool isOneOf(const FieldControl& field)
{
    return (dynamic_cast<const Controls*>(&field) || ...);
}

// The fields that are switched on and off in both windows. Labels, shapes and containers never are.
bool isInput(const FieldControl& field)
{
    return isOneOf<imTextField, imTextArea, imCheckBox, imRadioButton, imScriptButton, imDateControl, imQuicklook,
                   imComboBox, imPopupMenu>(field);
}

// The fields that a module's record switches on, and the prefix with which the name of each class begins.
const std::pair<bool (*)(const FieldControl&), const char*> kNamePrefixes[] = {
    {isOneOf<imTextField>, "imTF_"},   {isOneOf<imTextArea>, "imTA_"},     {isOneOf<imCheckBox>, "imCB_"},
    {isOneOf<imRadioButton>, "imRB_"}, {isOneOf<imScriptButton>, "imSB_"}, {isOneOf<imDateControl>, "imDC_"},
    {isOneOf<imCanvas>, "imCV_"},      {isOneOf<imQuicklook>, "imQL_"},    {isOneOf<imComboBox>, "imCO_"},
    {isOneOf<imPopupMenu>, "imPO_"},
};

// Empty for a field of none of those classes.
QString namePrefixOf(const FieldControl& field)
{
    for (const auto& [is, prefix] : kNamePrefixes)
        if (is(field))
            return prefix;
    return {};
}

bool isNamePrefix(const QString& text)
{
    return std::ranges::any_of(kNamePrefixes, [&](const auto& each) { return text::same(text, each.second); });
}

// The name that the layout editor gives a field tells its class and its module, as "imTF_adr_City", and it keeps them
// when the field is renamed. Where a name tells them, the module's record enables the fields that its name gives to
// the module, on whichever screen of the main window they lie, and a field whose name is that of another class stays
// as it is. A name that tells no module, as in a layout made by hand, leaves the field to the screen it lies on, since
// nothing else could ever enable it.
bool belongsTo(const FieldControl& field, imModul module)
{
    const QString head = field.imName.left(8);
    if (head.size() == 8 && isNamePrefix(head.left(5)) && moduleByCode(head.mid(5)))
        return text::same(head, namePrefixOf(field) + moduleInfo(module).code);
    return text::same(field.imModul, moduleInfo(module).word);
}

void refillChoices(FieldControl& field)
{
    if (auto* comboBox = dynamic_cast<imComboBox*>(&field))
        comboBox->FillComboList();
}

// As its screen field says; a field without one is enabled.
void enableIfEditable(FieldControl& field)
{
    field.control().SetEnabled(!field.FldProperties || field.FldProperties->Enabled);
}

template <class... Controls>
void setBackgrounds(const ScreenWindow& window, const QColor& color)
{
    const auto paint = [&](const auto& fields) {
        for (const auto& field : fields)
            field->SetBackgroundColor(color);
    };
    (paint(window.fieldsOf<Controls>()), ...);
}

void colorFields(const ScreenWindow& window, bool editing)
{
    setBackgrounds<imTextField, imTextArea, imComboBox>(window,
                                                        editing ? imTextFieldEditingColor : imTextFieldEnabledColor);
}

// Once until the link window's fields are disabled again. Every combo box of the window refills its choices, also those
// on the screens of the other kinds.
void imSetControlsLinkEnabled(const ScreenWindow& window, const LinkKind& kind)
{
    if (std::exchange(imCtrlsLinkEnabled.at(size_t(kind.index)), true))
        return;
    for (const auto& field : window.fields()) {
        if ((isInput(*field) || isOneOf<imCanvas, ListField>(*field)) && window.pageOf(field->control()) == kind.index)
            enableIfEditable(*field);
        refillChoices(*field);
    }
}

// Picture fields stay enabled: a picture that is dropped on one starts the editing.
void imSetControlsLinkDisabled(const ScreenWindow& window)
{
    imCtrlsLinkEnabled = {};
    for (const auto& field : window.fields())
        if (isInput(*field) || isOneOf<ListField>(*field))
            field->control().SetEnabled(false);
}

} // namespace

// The main window is gone where a step of an ended session comes late, as a save that waited: there is nothing left
// to enable or to colour.
void imSetEditingColor(imModul module, bool editing)
{
    const auto window = ScreenWindow::main();
    if (!window)
        return;
    colorFields(*window, editing);
    if (!editing)
        return;
    imSetControlsEnabled(module);
    // Each time, as the link window does: the fields of a record shown were enabled while browsing, when a combo box
    // fills no list, and a value saved since is offered at once.
    for (const auto& field : window->fields())
        if (belongsTo(*field, module))
            refillChoices(*field);
}

void imSetEditingLinkColor(const LinkKind& kind, bool editing)
{
    const auto window = ScreenWindow::link();
    if (!window)
        return;
    colorFields(*window, editing);
    if (editing)
        imSetControlsLinkEnabled(*window, kind);
    else
        imSetControlsLinkDisabled(*window);
}

void imDisableOtherBoxesWhileEditOrInsert(imBox box, bool enabled)
{
    if (const auto main = Main::face(); main && box == imBox::dataBox)
        main->enableBoxesBesideData(enabled);
}

// Lists and file boxes are left alone, because clearing a screen of the main window does not disable them.
void imSetControlsEnabled(imModul module)
{
    const auto window = ScreenWindow::main();
    if (!window || std::exchange(imCtrlsEnabled[module], true))
        return;
    for (const auto& field : window->fields())
        if ((isInput(*field) || isOneOf<imCanvas>(*field)) && belongsTo(*field, module))
            enableIfEditable(*field);
}

// Lists and file boxes too: a cell edited or a file removed would be stored with the record.
std::vector<WeakRef<FieldControl>> imHoldEnabledFields(imModul module)
{
    std::vector<WeakRef<FieldControl>> held;
    const auto window = ScreenWindow::main();
    if (!window)
        return held;
    for (const auto& field : window->fields())
        if ((isInput(*field) || isOneOf<imCanvas, ListField>(*field)) && belongsTo(*field, module) &&
            field->control().Enabled()) {
            field->control().SetEnabled(false);
            held.emplace_back(field);
        }
    return held;
}

void imEnableHeldFields(const std::vector<WeakRef<FieldControl>>& fields)
{
    for (const auto& field : fields)
        if (const auto shown = field.lock())
            shown->control().SetEnabled(true);
}

} // namespace imUI
