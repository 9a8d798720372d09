// A control type of the toolbox dropped on a screen in layout mode becomes a new field there, in one step of the
// history: its row in the layout memory, its control as a new member of the window's set of that type, and its
// overlay, selected alone. The field is named after the type, the screen and the control's number in its set
// ("imTF_adr_Field3", "imCV_lnk_p03_Field5", "imPanelBox2"), and a data field gets a column of its own ("DBField3"),
// both unique in the layout memory ignoring case, as columns and lookups are. The module table gets that column only
// when the layout is saved.
//
// Four places take such drops: the page panel of the main window's screens, that of the link window, a panel box
// (which takes no panel box) and a group box. Each makes one drop object and calls imDropObject.
#pragma once

#include "platform/base/ref.h"

#include <QString>

class DragItem;
class FieldControl;

namespace imUI {
class imField;
}

class imDropLayoutObject {
public:
    // `panelIndex` is the page the field goes on; `containerName` the screen name of the panel box or group box
    // dropped on, empty for the screen itself; `windowName` "WindowMain" or "WindowLink". The drop position of the
    // drag, which counts from the control that took the drop, becomes the new field's X and Y.
    imDropLayoutObject(const DragItem& item, int action, int panelIndex, const QString& windowName,
                       const QString& containerName);

    // Creates the field of the dragged control type; nothing for another text, or while the history is busy.
    void imDropObject();

    // Not used by any row of the layout memory, ignoring case: the name itself, else with 1, 2, 3 .. appended. A new
    // GUID for an empty name, or when the layout memory cannot be read.
    static QString GetUniqueFieldName(const QString& proposed);
    static QString GetUniqueDBFieldName(const QString& proposed);

    // The control type's class name ("imTextField").
    QString typeWord;
    int PanelIndex = 0;
    QString PanelName;
    QString pWinName;
    int X = 0;
    int Y = 0;
    // The field made by imDropObject; nil if none was.
    Ref<imUI::imField> created;

    // What sets one control type apart.
    struct Kind;

private:
    void create(const Kind& kind);
    bool containerRefuses(const Kind& kind) const;
};

namespace imScreenEditor {

// The rule of imDropLayoutObject::GetUniqueDBFieldName, for the text field's property sheet.
QString GetUniqueDBFieldName(const QString& proposed);

// The keyboard's way to a drop from the toolbox, as one step of the history: a new field of that control type
// ("imTextField") on the screen that is designed, where the keyboard works. Inside the one selected group box or panel
// box when that takes the type, else just below the one selected field in its container where that can be seen, else
// below the fields on the page shown (at the top left of what is seen when there is no room); a container that refuses
// the type leaves it to the screen. The new field comes selected alone, with the keyboard focus, so that the arrow keys
// place it. False if nothing was made.
bool addFromToolbox(const QString& typeWord);

} // namespace imScreenEditor
