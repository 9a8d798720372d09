// What a control that the program draws tells the desktop's assistive tools about itself and the parts it draws: a
// screen reader reads a toolbar's segments, a tab bar's tabs and a button bar's buttons as the buttons and tabs that
// they look like. Qt's own widgets tell it themselves.
#pragma once

#include <QRect>
#include <QString>

#include <optional>

// The roles that the drawn controls take, and those of Qt's widgets that Qt would read otherwise; Default leaves the
// control to Qt's own accessibility of its widget.
enum class AccessibleRole {
    Default,
    PushButton,
    // A button that stays pressed in, as Qt tells one: a button that can be checked.
    ToggleButton,
    // One of a group of which one is on: Qt would read one that is not exclusive by itself as a check box.
    RadioButton,
    Grouping,
    ToolBar,
    PageTabList,
    PageTab,
    StaticText,
    Table,
    Tree,
    TreeItem,
    Text,
    // A picture that the user can change, as the picture field.
    Graphic,
    // A bar that the keys move, between the areas it divides.
    Separator,
    // A number that the keys step up and down, read with its value.
    SpinButton,
};

struct AccessiblePart {
    AccessibleRole role = AccessibleRole::PushButton;
    QString name;
    QString description;
    // In the control's coordinates.
    QRect bounds;
    bool enabled = true;
    bool focused = false;
    bool selected = false;
    // Set for a part that can be on or off, as a toggle button.
    std::optional<bool> checked;
    // Set for a part that opens and closes, as a folder of a tree.
    std::optional<bool> expanded;
    // The level of an item of a tree, 1 at the top; 0 for a part that stands in no tree. The bridge to the tools has
    // no word for the level, nor for which item holds which: the items stand side by side, as rows, and each tells
    // its level with its description. A reader that finds an item's name in the items inside it would read a folder
    // by the first folder in it.
    int level = 0;
};

// What a control tells the tools when it changes.
enum class AccessibleChange {
    Focus,     // the focus went to the part
    Selection, // the part was selected, as a tab or a row
    State,     // it was turned on or off, opened or closed, enabled or disabled
    Check,     // its check mark was set or cleared, as a list's check box
    Name,      // its name changed, as a row's text
    Value,     // its value changed, as a field's text
};
