// How the fields of a window react together: starting an edit, marking the window, keys and the wheel.
#include "controls/containers/panel_box.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/file_box.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "platform/base/text.h"
#include "platform/ui/input/edit_gate.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"

namespace {

enum Reaction {
    kEditsOnMain = 1, // a press starts editing
    kEditsOnLink = 2,
    kEdits = kEditsOnMain | kEditsOnLink,
    kFocusesOnPress = 4,
    kRemembersFocus = 8,  // as the place where editing starts next time
    kRemembersPress = 16, // for those that a click does not focus by itself
    kRemembers = kRemembersFocus | kRemembersPress,
    kSwallowsEscape = 32, // whose release cancels the edit
    kTakesTyping = 64,
};

bool reacts(const FieldControl& field, Reaction reaction)
{
    static const QHash<QString, int> reactions{
        {"text", kEdits | kTakesTyping | kFocusesOnPress | kRemembersFocus | kSwallowsEscape},
        {"textarea", kEdits | kTakesTyping | kFocusesOnPress | kRemembersFocus | kSwallowsEscape},
        {"combobox", kEdits | kTakesTyping | kRemembers | kSwallowsEscape},
        {"popup", kEdits | kTakesTyping | kRemembers | kSwallowsEscape},
        {"checkbox", kEdits | kTakesTyping | kRemembers | kSwallowsEscape},
        {"radiobutton", kEdits | kTakesTyping | kRemembers},
        {"date", kEdits | kTakesTyping | kRemembers},
        {"picture", kEditsOnMain | kRemembers},
        {"listbox", kEditsOnLink | kRemembersFocus},
        {"scriptbutton", kRemembersFocus},
        {"filebox", kEdits | kRemembersFocus},
        {"quicklook", kEdits},
    };
    return reactions.value(field.controlType()) & reaction;
}

// Typing starts the edit as a press does, or else changes nothing: what is typed while browsing would never be stored.
bool refusesKey(ScreenWindow& window, const QString& key)
{
    const bool changesValue = key.front().isPrint() || key == Keys::Backspace || key == Keys::Delete;
    if (!changesValue || !imUI::isBrowsing() || Keyboard::ControlKey() || Keyboard::AltKey())
        return false;
    // The release of "+" starts a new record.
    if (key != "+")
        window.startEditing();
    return imUI::isBrowsing();
}

} // namespace

// The handlers belong to controls of this window and end with them, so they may refer to both directly.
void ScreenWindow::connectField(FieldControl& field)
{
    connectPresses(field);
    connectChanges(field);
    // Pasting and the like start the edit as typing does.
    if (reacts(field, kTakesTyping)) {
        editGate::install(field.control(), [this] {
            if (imUI::isBrowsing())
                startEditing();
            return isBeingEdited();
        });
    }
    if (auto* area = dynamic_cast<imTextArea*>(&field))
        area->KeyDown.connect([this, area](const QString& key) { return handleTextAreaKey(*area, key); });
    if (isMain())
        connectMainWindowEvents(field);
}

void ScreenWindow::connectPresses(FieldControl& field)
{
    if (!reacts(field, isMain() ? kEditsOnMain : kEditsOnLink))
        return;
    field.control().MouseDown.connect([this, &field](int x, int y) {
        // Looking at an attachment is no edit.
        const auto* files = dynamic_cast<imFilebox*>(&field);
        if (isMain() && files && files->RowFromXY(x, y) >= 0)
            return false;
        imHandleMouseDown();
        if (isMain() && reacts(field, kRemembersPress))
            imStoreLastEditFocusFieldName(field.imName);
        if (!isBeingEdited())
            return false;
        // The others keep the keys where they were, unless the edit left them nowhere: with the catcher of the
        // browsing keys, or in a box that the edit disabled.
        if (reacts(field, kFocusesOnPress) || !keysAreOnAField())
            field.control().SetFocus();
        // One that takes no keys, as a greyed field, hands them on to where an edit begins.
        if (!keysAreOnAField())
            focusWhereEditingBegins();
        return false;
    });
}

bool ScreenWindow::keysAreOnAField() const
{
    const auto focus = Focus();
    return focus && focus->isUsable() && focus->isShown() && dynamic_cast<const FieldControl*>(focus.get());
}

void ScreenWindow::imHandleMouseDown()
{
    if (imUI::isBrowsing() && !IsContextualClick() && !Keyboard::ControlKey())
        startEditing();
}

void ScreenWindow::connectChanges(FieldControl& field)
{
    const auto note = [this] { noteChange(); };
    if (auto* input = dynamic_cast<DesktopTextControl*>(&field))
        input->TextChanged.connect(note);
    else if (auto* combo = dynamic_cast<imComboBox*>(&field))
        combo->TextChanged.connect(note);
    else if (auto* popup = dynamic_cast<imPopupMenu*>(&field))
        popup->SelectionChanged.connect(note);
    else if (auto* date = dynamic_cast<imDateControl*>(&field))
        date->ValueChanged.connect(note);
    else if (auto* box = dynamic_cast<imCheckBox*>(&field))
        box->ValueChanged.connect(note);
    else if (auto* radio = dynamic_cast<imRadioButton*>(&field))
        radio->ValueChanged.connect(note);
}

void ScreenWindow::noteChange()
{
    if (!isBeingEdited() || Changed())
        return;
    SetChanged(true);
    fieldsBecameChanged();
}

void ScreenWindow::connectMainWindowEvents(FieldControl& field)
{
    DesktopControl& control = field.control();
    if (reacts(field, kRemembersFocus))
        control.FocusReceived.connect([this, &field] { imStoreLastEditFocusFieldName(field.imName); });
    if (reacts(field, kSwallowsEscape))
        control.KeyDown.connect([](const QString& key) { return key == Keys::Escape; });
    if (reacts(field, kTakesTyping))
        control.KeyDown.connect([this](const QString& key) { return refusesKey(*this, key); });

    // Other fields do not use the wheel, which then reaches the data box by itself.
    if (dynamic_cast<imTextArea*>(&field)) {
        control.MouseWheel.connect(
            [this](int, int, int deltaX, int deltaY) { return handleTextAreaWheel(deltaX, deltaY); });
    } else if (dynamic_cast<imListbox*>(&field)) {
        control.MouseWheel.connect([this](int, int, int deltaX, int deltaY) {
            scrollScreen(deltaX, deltaY);
            return false;
        });
    }
}

bool ScreenWindow::onKeyDown(const QString& key)
{
    // A field inside the pages has turned them already; one beside them turns the outermost pages of its screen.
    const auto focus = Focus();
    if (!focus || !Keyboard::ControlKey() || (key != Keys::PageUp && key != Keys::PageDown))
        return DesktopWindow::onKeyDown(key);
    const int screen = pageOf(*focus);
    const auto outermost = [](const imPanelBox& box) {
        const auto enclosing = box.withAncestors();
        return std::none_of(enclosing.begin() + 1, enclosing.end(),
                            [](const Ref<DesktopControl>& each) { return bool(each.as<imPanelBox>()); });
    };
    for (const auto& box : fieldsOf<imPanelBox>())
        if (screen >= 0 && box->isShown() && pageOf(*box) == screen && outermost(*box))
            return box->deliver([&] { return box->onKeyDown(key); });
    return DesktopWindow::onKeyDown(key);
}

bool ScreenWindow::handleTextAreaKey(const imTextArea& area, const QString& key) const
{
    if (key != Keys::Tab || Keyboard::ShiftKey() || !imUI::isBrowsing())
        return false;
    // The screen's next field may lie on a page that is not shown, where it cannot take the focus: Tab then goes on
    // along the window, rather than staying in the text area.
    const auto before = Focus();
    focusNextField(area.TabIndex);
    return Focus() != before;
}

// The screen scrolls in preference to the text, unless Shift is held.
bool ScreenWindow::handleTextAreaWheel(int deltaX, int deltaY)
{
    const Qt::Orientations bars = screenScrollBars();
    const bool forScreen =
        bars.testFlag(Qt::Vertical) ? !Keyboard::ShiftKey() : bars.testFlag(Qt::Horizontal) && deltaX != 0;
    if (forScreen)
        scrollScreen(deltaX, deltaY);
    return forScreen;
}
