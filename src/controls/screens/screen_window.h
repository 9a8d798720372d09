// The base of the two windows that carry designed screens. It makes, keeps and finds their field controls and overlays,
// and gives the fields their common behaviour: a click starts editing, a change marks the window. A subclass supplies
// screenRoot() and overrides those hooks that concern it; imUI::imDetailScreens then fills it.
//
// Key releases in fields need no hook: they travel up through the data box to the window by themselves.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/ui/window/window.h"

#include <QHash>

class LayoutOverlay;
class imCanvas;
class imCheckBox;
class imComboBox;
class imContainerOverlay;
class imDateControl;
class imFilebox;
class imGroupBox;
class imLabel;
class imListbox;
class imOverlay;
class imPagePanel;
class imPopupMenu;
class imQuicklook;
class imRadioButton;
class imScriptButton;
class imTextArea;
class imTextField;

class ScreenWindow : public DesktopWindow {
public:
    enum class Kind { main, link };

    // The newest window of each kind; nil once it is closed.
    static Ref<ScreenWindow> main();
    static Ref<ScreenWindow> link();
    // By "WindowMain" or "WindowLink"; nil for any other name.
    static Ref<ScreenWindow> named(const QString& windowName);

    bool isMain() const { return m_kind == Kind::main; }
    // Edit or insert mode for the main window, link mode for the link window.
    bool isBeingEdited() const;
    // On the main window: the link window is shown and filled. Until then its lists and combo boxes stay silent.
    bool imWindowLinkIsVisible = false;

    // The page panel whose pages are the screens: PagePanelTop inside the data box, or imPagePanelLink.
    virtual Ref<imPagePanel> screenRoot() const = 0;
    // The page of screenRoot() on which a control lies, however deeply it is nested; -1 if on none.
    int pageOf(const DesktopControl& control) const;

    // The login builds the link window's screens only once something needs them: the first look at its fields, its
    // overlays or its screens' sizes. Until then the window has none of its fields.
    void deferScreens(bool deferred) { m_screensDeferred = deferred; }
    bool screensAreDeferred() const { return m_screensDeferred; }
    // Builds the screens that were deferred, from the layout as it is now; does nothing if none were.
    void buildDeferredScreens() const;

    // A new, hidden control for a word of the column ControlType, named as its set ("imTextField1"). Throws
    // UnsupportedFormatException for an unknown word. A container lives only by the result until it is embedded.
    Ref<FieldControl> createField(const QString& controlType);
    // Hidden, over the field's control.
    Ref<LayoutOverlay> createOverlay(const Ref<imUI::imField>& field);

    // Those that are open, containers included, in the order of their creation. With `modul` ("address",
    // "link_adr_evt"), only those of that screen.
    std::vector<Ref<FieldControl>> fields(const QString& modul = {}) const;
    template <class Control>
    std::vector<Ref<Control>> fieldsOf(const QString& modul = {}) const
    {
        std::vector<Ref<Control>> found;
        for (const auto& field : fields(modul))
            if (auto match = field.template as<Control>())
                found.push_back(std::move(match));
        return found;
    }
    std::vector<Ref<imOverlay>> overlays(const QString& modul = {}) const;
    std::vector<Ref<imContainerOverlay>> containerOverlays() const;

    // The first field of that class with that screen name, ignoring case, or nil. Fast enough to call for every field.
    // find("imTF_adr_City") takes any class; find<imPanelBox>(name) and the like stand for the rarer lookups.
    template <class Control = FieldControl>
    Ref<Control> find(const QString& name) const
    {
        return findField(name, [](FieldControl* field) { return dynamic_cast<Control*>(field) != nullptr; })
            .template as<Control>();
    }
    Ref<imCheckBox> imCB(const QString& name) const;
    Ref<imComboBox> imCO(const QString& name) const;
    Ref<imCanvas> imCV(const QString& name) const;
    Ref<imDateControl> imDC(const QString& name) const;
    Ref<imFilebox> imFB(const QString& name) const;
    Ref<imGroupBox> imGB(const QString& name) const;
    Ref<imListbox> imLB(const QString& name) const;
    Ref<imPopupMenu> imPO(const QString& name) const;
    Ref<imQuicklook> imQL(const QString& name) const;
    Ref<imRadioButton> imRB(const QString& name) const;
    Ref<imScriptButton> imSB(const QString& name) const;
    Ref<imLabel> imST(const QString& name) const;
    Ref<imTextArea> imTA(const QString& name) const;
    Ref<imTextField> imTF(const QString& name) const;
    // A number by which scripts keep hold of a text field, -1 if there is none; and the field again, or nil. A handle
    // beyond the window's fields throws OutOfBoundsException.
    qint64 imTFh(const QString& name) const;
    Ref<imTextField> textFieldByHandle(qint64 handle) const;
    // The one field of that screen with exactly that name; nil if there is none or several.
    Ref<imUI::imField> imLayoutResolveField(const QString& name, const QString& modul) const;

    // Hooks of both windows.

    // The user has clicked a field or dropped a picture while browsing: start to edit what is shown, if that is
    // allowed.
    virtual void startEditing() {}
    // A file from outside needs a record. Main window: a new info record, if that module is on. Link window: the link
    // of the two selected records, if there are two.
    virtual void startEditingForImport() {}
    // The first change of a field during an edit has just set Changed.
    virtual void fieldsBecameChanged() {}
    // Tab in a text area while browsing: the focus moves on from that tab position, on the screen that is shown.
    virtual void focusNextField(int /*tabPosition*/) const {}
    // A press began an edit on a field that takes no keys, and the keys rest on no field: they go where an edit begun
    // by its command puts them.
    virtual void focusWhereEditingBegins() {}

    // Hooks of layout mode, which both windows hand to the layout editor.

    // A control type of the toolbox was dropped on `page` of the screens' page panel (`containerName` empty), of a
    // panel box or of a group box (`containerName` its screen name).
    virtual void dropToolboxEntry(DragItem&, int /*action*/, int /*page*/, const QString& /*containerName*/) {}
    // A press on the bare area of a group box, or of a panel box beside its tabs or below them, whose overlay is hidden
    // because the fields inside such containers are being selected: the container itself is selected again.
    virtual void layoutContainerPressed(FieldControl& /*container*/) {}

    // Hooks of the main window.

    // For the data box's imResetDetailWidths, imRegisterDetailWidthField and imHandleScrollBars.
    virtual void screensWillBeBuilt() {}
    virtual void fieldWasPlaced(const Ref<imUI::imField>&) {}
    virtual void screensWereBuilt() {}
    // Where editing is to start next time.
    virtual void imStoreLastEditFocusFieldName(const QString&) {}
    // The focus to where it rests while no field is to hold it: the key catcher, out of sight, which gives the keys to
    // the data box.
    virtual void restFocus() {}
    // The data box's visible scroll bars, and its imMouseWheel.
    virtual Qt::Orientations screenScrollBars() const { return {}; }
    // How far the screens are scrolled: the point of the designed screen that shows at the top left of its area.
    virtual QPoint screenScrollOffset() const { return {}; }
    virtual void scrollScreen(int /*deltaX*/, int /*deltaY*/) {}
    // Records and folders dragged over text fields and group boxes, to be treated as over the data box itself:
    // imLink's imDragEnterValidate, the link line, imDragExit, and imDoDropLink for a drag that is linking.
    virtual bool refusesLinkDrag(DragItem&, int /*action*/) { return false; }
    virtual void linkDragMoved(DragItem&) {}
    virtual void linkDragLeft(DragItem&, int /*action*/) {}
    virtual bool dropLink(DragItem&, int /*action*/) { return false; }

    // Ctrl+Page Up and Ctrl+Page Down from a field beside the pages of a screen, as below them, turn those pages.
    bool onKeyDown(const QString& key) override;
    // In layout mode the keyboard's menu key opens the menu of a selected field.
    Ref<DesktopControl> contextualMenuControl() const override;
    // In layout mode Undo and Redo step through the layout's history, unless the control with the focus takes them.
    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    ScreenWindow(Kind kind, const Design& design);

private:
    using FieldTest = bool (*)(FieldControl*);

    Ref<FieldControl> findField(const QString& name, FieldTest isWanted) const;
    void connectField(FieldControl& field);
    void connectPresses(FieldControl& field);
    void connectChanges(FieldControl& field);
    void connectMainWindowEvents(FieldControl& field);
    void imHandleMouseDown();
    // The keys are with a field of this window that takes them.
    bool keysAreOnAField() const;
    void noteChange();
    bool handleTextAreaKey(const imTextArea& area, const QString& key) const;
    bool handleTextAreaWheel(int deltaX, int deltaY);

    Kind m_kind;
    mutable bool m_screensDeferred = false;
    // A field keeps its place for good, which is what makes it a handle.
    std::vector<WeakRef<FieldControl>> m_fields;
    // What was found before, by name. Names can change, so an entry is only a first guess.
    mutable QHash<QString, WeakRef<FieldControl>> m_found;
};
