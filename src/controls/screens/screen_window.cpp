/*
 * Makes the field controls and overlays of a window, remembers the fields in creation order, and
 * finds them again by name, class or handle. createField() appends to m_fields, and the lookups
 * walk that list, passing over fields that are closed or gone. The lookups first call
 * buildDeferredScreens(), so that the first look at a window fills it. The newest window of each
 * kind is kept in a file-wide weak reference, from which main(), link() and named() answer.
 */
#include "controls/screens/screen_window.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/resubmit.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/file_box.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/fields/preview_field.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/field.h"
#include "controls/screens/layout_editing.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"

namespace {

// Weak, so that being listed here does not keep a window alive.
WeakRef<ScreenWindow> mainWindow;
WeakRef<ScreenWindow> linkWindow;

template <class Control>
Ref<FieldControl> create(ScreenWindow& window, const QString& setName)
{
    // A container is not added to the window here: the returned reference alone holds it, so the
    // caller must keep it until it is embedded. Other controls are added at once, hidden.
    if constexpr (std::is_base_of_v<imContainerControl, Control>) {
        const auto container = makeRef<Control>();
        container->SetName(setName);
        return container;
    } else {
        return window.add<Control>({.name = setName, .visible = false});
    }
}

struct ControlType {
    const char* word;
    const char* setName;
    Ref<FieldControl> (*create)(ScreenWindow&, const QString&);
};

// Words are compared without regard to case. Two words may share a class, as "text" and "number"
// do, so the class does not tell which word made a field.
constexpr ControlType kControlTypes[] = {
    {"text", "imTextField1", create<imTextField>},
    {"number", "imTextField1", create<imTextField>},
    {"caption", "imLabel1", create<imLabel>},
    {"textarea", "imTextArea1", create<imTextArea>},
    {"picture", "imCanvas1", create<imCanvas>},
    {"date", "imDateControl1", create<imDateControl>},
    {"checkbox", "imCheckBox1", create<imCheckBox>},
    {"radiobutton", "imRadioButton1", create<imRadioButton>},
    {"combobox", "imComboBox1", create<imComboBox>},
    {"popup", "imPopupMenu1", create<imPopupMenu>},
    {"listbox", "imListbox1", create<imListbox>},
    {"filebox", "imFilebox1", create<imFilebox>},
    {"quicklook", "imQuicklook1", create<imQuicklook>},
    {"scriptbutton", "imScriptButton1", create<imScriptButton>},
    {"separator", "imSeparator1", create<imSeparator>},
    {"roundrectangle", "imRoundRectangle1", create<imRoundRectangle>},
    {"groupbox", "imGroupBox1", create<imGroupBox>},
    {"tabpanel", "imTabPanel1", create<imTabPanel>},
    {"panelbox", "imPanelBox", create<imPanelBox>},
    {"resubmit", "imResubmit", create<imResubmit>},
};

// A window can be closed while something still holds it, so being alive is not enough.
Ref<ScreenWindow> ifOpen(const WeakRef<ScreenWindow>& window)
{
    return window && !window->isClosed() ? window.lock() : nullptr;
}

Ref<FieldControl> ifOpen(const WeakRef<FieldControl>& field)
{
    const auto alive = field.lock();
    return alive && !alive->control().isClosed() ? alive : nullptr;
}

} // namespace

// A later window of the same kind takes the place of the earlier one, even if that is still open.
ScreenWindow::ScreenWindow(Kind kind, const Design& design) : DesktopWindow(design), m_kind(kind)
{
    (isMain() ? mainWindow : linkWindow) = refTo(this);
}

Ref<ScreenWindow> ScreenWindow::main()
{
    return ifOpen(mainWindow);
}

Ref<ScreenWindow> ScreenWindow::link()
{
    return ifOpen(linkWindow);
}

Ref<ScreenWindow> ScreenWindow::named(const QString& windowName)
{
    return text::same(windowName, kMainWindowName)   ? main()
           : text::same(windowName, kLinkWindowName) ? link()
                                                     : nullptr;
}

bool ScreenWindow::isBeingEdited() const
{
    return isMain() ? imUI::isEditingRecord() : imUI::isEditingLink();
}

// Climbs from the control to the ancestor that lies directly on the root, whose panel index is the
// page. A text field in a group box on page 2 gives 2, since the box is that ancestor. The root
// itself gives -1.
int ScreenWindow::pageOf(const DesktopControl& control) const
{
    const Ref<DesktopControl> root = screenRoot();
    for (const auto& enclosing : control.withAncestors())
        if (enclosing->Parent() == root)
            return enclosing->PanelIndex();
    return -1;
}

// Const, since lookups call it; the flag is mutable for that reason. On a closed window the flag
// is cleared too, but nothing is built.
void ScreenWindow::buildDeferredScreens() const
{
    // The build looks up the fields it has made so far, which must not start it again.
    if (!std::exchange(m_screensDeferred, false) || isClosed())
        return;
    imUI::imDetailScreens().imCreateDeferredScreen(isMain() ? kMainWindowName : kLinkWindowName);
}

Ref<FieldControl> ScreenWindow::createField(const QString& controlType)
{
    const auto type = std::ranges::find_if(
        kControlTypes, [&](const ControlType& known) { return text::same(known.word, controlType); });
    if (type == std::end(kControlTypes))
        throw UnsupportedFormatException(imStrings::imLayoutUnknownControlType().replace("{type}", controlType));
    const auto field = type->create(*this, type->setName);
    // Only ever appended to, as the position is the field's handle. The reference is weak, so the
    // list does not keep the field alive.
    m_fields.push_back(field);
    connectField(*field);
    return field;
}

Ref<LayoutOverlay> ScreenWindow::createOverlay(const Ref<imUI::imField>& field)
{
    Ref<LayoutOverlay> overlay;
    // The control's class decides, not its type word, so field->obj must be set before this is
    // called.
    if (field->obj.lock().as<imContainerControl>())
        overlay = add<imContainerOverlay>({.name = "imContainerOverlay1", .visible = false});
    else
        overlay = add<imOverlay>({.name = "imOverlay1", .visible = false});
    overlay->cover(field);
    return overlay;
}

std::vector<Ref<FieldControl>> ScreenWindow::fields(const QString& modul) const
{
    buildDeferredScreens();
    std::vector<Ref<FieldControl>> found;
    // Closed fields are passed over but keep their entries. The result holds strong references, so
    // a caller can go through it while fields are being closed.
    for (const auto& entry : m_fields)
        if (auto field = ifOpen(entry); field && (modul.isEmpty() || text::same(field->imModul, modul)))
            found.push_back(std::move(field));
    return found;
}

std::vector<Ref<imOverlay>> ScreenWindow::overlays(const QString& modul) const
{
    buildDeferredScreens();
    auto found = controlsOf<imOverlay>();
    if (!modul.isEmpty())
        std::erase_if(found, [&](const auto& overlay) { return !text::same(overlay->imModul, modul); });
    return found;
}

std::vector<Ref<imContainerOverlay>> ScreenWindow::containerOverlays() const
{
    buildDeferredScreens();
    return controlsOf<imContainerOverlay>();
}

Ref<DesktopControl> ScreenWindow::contextualMenuControl() const
{
    // A selected overlay goes before the control that the base class would choose.
    if (LayoutEditing::current)
        if (auto selected = LayoutEditing::current->selectedOverlay(*this))
            return selected;
    return DesktopWindow::contextualMenuControl();
}

bool ScreenWindow::canEdit(EditCommand command) const
{
    // Other commands are refused here; this window's own editing is the layout history alone.
    const bool isStep = command == EditCommand::Undo || command == EditCommand::Redo;
    return isStep && LayoutEditing::current && LayoutEditing::current->historyCanStep(command == EditCommand::Redo);
}

void ScreenWindow::edit(EditCommand command)
{
    // canEdit() is also what ensures that LayoutEditing::current is not null in the next line.
    if (canEdit(command))
        LayoutEditing::current->historyStep(command == EditCommand::Redo);
}

// Tries the remembered field first and otherwise goes through m_fields in order. A remembered
// field must pass the same test as any other, because it may have been closed or renamed, or be of
// another class than is wanted now. A miss is not remembered, so a name that no field has costs a
// full pass each time.
Ref<FieldControl> ScreenWindow::findField(const QString& name, FieldTest isWanted) const
{
    buildDeferredScreens();
    const auto matches = [&](const Ref<FieldControl>& field) {
        return field && text::same(field->imName, name) && isWanted(field.get());
    };
    if (const auto guess = ifOpen(m_found.value(name)); matches(guess))
        return guess;
    for (const auto& entry : m_fields) {
        if (const auto field = ifOpen(entry); matches(field)) {
            // Kept under the spelling that was asked for, replacing what stood there; another
            // spelling gets its own entry.
            m_found.insert(name, field);
            return field;
        }
    }
    return {};
}

// Each lookup accepts its own class only: imCB() with the name of a text field gives nil.
#define FIELD_LOOKUP(function, Control)                                                                                \
    Ref<Control> ScreenWindow::function(const QString& name) const                                                     \
    {                                                                                                                  \
        return find<Control>(name);                                                                                    \
    }

FIELD_LOOKUP(imCB, imCheckBox)
FIELD_LOOKUP(imCO, imComboBox)
FIELD_LOOKUP(imCV, imCanvas)
FIELD_LOOKUP(imDC, imDateControl)
FIELD_LOOKUP(imFB, imFilebox)
FIELD_LOOKUP(imGB, imGroupBox)
FIELD_LOOKUP(imLB, imListbox)
FIELD_LOOKUP(imPO, imPopupMenu)
FIELD_LOOKUP(imQL, imQuicklook)
FIELD_LOOKUP(imRB, imRadioButton)
FIELD_LOOKUP(imSB, imScriptButton)
FIELD_LOOKUP(imST, imLabel)
FIELD_LOOKUP(imTA, imTextArea)
FIELD_LOOKUP(imTF, imTextField)

qint64 ScreenWindow::imTFh(const QString& name) const
{
    const Ref<FieldControl> field = imTF(name);
    if (!field)
        return -1;
    // Handles count from 1, so the third field made has handle 3. Closed fields are counted too,
    // which keeps the numbers of the others steady.
    return std::ranges::find(m_fields, field, &WeakRef<FieldControl>::lock) - m_fields.begin() + 1;
}

Ref<imTextField> ScreenWindow::textFieldByHandle(qint64 handle) const
{
    // Has to come before the range check: while the screens are deferred the list lacks their
    // fields, and good handles would be refused.
    buildDeferredScreens();
    if (handle > std::ssize(m_fields))
        throwOutOfBounds(handle, std::ssize(m_fields) + 1);
    // With five fields, 5 is the last and 6 has thrown above. 0, or the -1 that imTFh() gives for
    // no field, ends as nil, as does a field that is closed or no text field.
    return handle >= 1 ? ifOpen(m_fields[handle - 1]).as<imTextField>() : nullptr;
}

Ref<imUI::imField> ScreenWindow::imLayoutResolveField(const QString& name, const QString& modul) const
{
    Ref<imUI::imField> found;
    for (const auto& control : fields(modul)) {
        const auto& field = control->FldProperties;
        // The first match finds `found` empty and is stored; a second gets the first back from the
        // exchange, so the name is ambiguous and nil is returned. Unlike find(), this comparison
        // heeds case.
        if (field && field->ScreenFieldName == name && std::exchange(found, field))
            return {};
    }
    return found;
}
