// What every control of a designed screen has besides being a control: the description of its field, its script and its
// contextual menu. A class gets all that by deriving from Field<ItsPlatformControl>.
//
// Field classes raise the platform's own events (Pressed, SelectionChanged, CellPressed, Opening, FocusLost, ...) and
// declare no second set. They also serve as plain controls on the program's own windows, where FldProperties is nil.
#pragma once

#include "platform/ui/controls/control.h"

class FieldMenu;
class FieldScripts;
class ScreenWindow;
struct ScriptRun;

namespace imUI {
class imField;
}

class FieldControl {
public:
    virtual ~FieldControl();

    // Also the key of the field's stored script.
    QString GUID;
    QString imName;
    QString imModul;
    QString ParentName;
    QString WindowName;
    QString imDBFieldName;
    QString imDBFieldType;
    // Without the connection's prefix.
    QString imDBTableName;
    int ListColumnIdx = -1;
    bool IsListField = false;
    bool IsSearchField = false;
    bool IsShortListText = false;
    bool SysRequired = false;
    bool HasScript = false;
    Ref<imUI::imField> FldProperties;

    // The same object as a control.
    virtual DesktopControl& control() = 0;
    // The word by which layouts and scripts know this kind of control, such as "text".
    virtual QString controlType() const = 0;
    // Nil on a window without designed screens.
    Ref<ScreenWindow> screenWindow();
    // False for a field of the link window while that is hidden, and so is being filled and not used.
    bool isOnOfferedScreen() const;

    // Copies the members above from the field.
    void bind(const Ref<imUI::imField>& field);
    // Shows what is particular to the class: texts, fonts, colours, the meaning of the spare columns. It is called
    // again whenever the layout editor changes a property, so it must leave the value alone and add nothing twice.
    virtual void applyLook(const imUI::imField&) {}
    // Sets what the control shows before any record: initial rows, a radio button's default.
    virtual void applyInitialValue(const imUI::imField&) {}
    // The control that takes the fields which name this one as their parent; nil unless this is a container.
    virtual Ref<DesktopControl> childHost() { return {}; }

    // Both read the stored script anew, and do nothing unless HasScript is set.
    void runScript(const ScriptRun& run);
    void editScript();

protected:
    // By default the items that run and edit the script.
    virtual void buildMenu(FieldMenu& menu);
    // In layout mode the menu belongs to the editor.
    virtual bool hasMenuInLayoutMode() const { return false; }

    // True if the question of the menu is settled, so that the parents are not asked.
    bool fillMenu(DesktopMenuItem& base);

private:
    static FieldScripts& scripts();
};

template <class Control>
class Field : public Control, public FieldControl {
public:
    using Control::Control;

    DesktopControl& control() final { return *this; }
    QString designedName() const override { return imName; }

    bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y) override
    {
        const bool settled = fillMenu(base);
        return Control::onConstructContextualMenu(base, x, y) || settled;
    }
};
