// The box in which the user collects records and folders of any module, to drag them onto others or to open them. It
// paints its rows and explains them on hovering, but adds and removes none.
//
// The owner connects to ListboxLinkBox (CellPressed, DoublePressed, MouseDown, MouseUp, DragRow, DragOver, DropObject).
#pragma once

#include "platform/base/hook.h"
#include "windows/shell/boxes/box.h"

#include <functional>

class DragItem;
class imBoxBar;
class imListbox;

class imLinkBox : public Box {
public:
    static constexpr int kIdColumn = 0;
    static constexpr int kIconColumn = 1;
    static constexpr int kTextColumn = 2;
    // A check box: the item is kept for the next session.
    static constexpr int kKeepColumn = 3;

    // What a row stands for. Its tag is a text: the module's word ("address"), or "folder_" and its code.
    struct Item {
        imModul module;
        bool isFolder;
        QString id;
    };

    // What the box asks of the rooms above it, which say how at start-up (installProgramWindows). A call of one that
    // is not set throws.
    struct Hooks {
        // Whether a drag carries records or a folder to collect.
        Hook<"imLinkBox::isLinkingDrag", bool(const DragItem& drag)> isLinkingDrag;
        // Shows records in the data box, in its list or its detail view.
        Hook<"imLinkBox::openRecords", void(imModul module, const QString& ids, bool asList)> openRecords;
        // Selects the folder in the module's folder tree.
        Hook<"imLinkBox::selectFolder", void(imModul module, qint64 folderID)> selectFolder;
        // Brings the link line of a drag to the pointer, over the box.
        Hook<"imLinkBox::pointLineAtPointer", void()> pointLineAtPointer;
    };
    static void setHooks(Hooks hooks);

    imLinkBox();

    // Nothing for a row that does not exist or has another tag.
    std::optional<Item> itemAt(int row) const;
    // Opens the first selected row: a record in the data box's list or detail view, a folder in the tree box. An item
    // of a module that is not available is ignored.
    void imLoadRecord(bool showDetail);

    Ref<imListbox> ListboxLinkBox;
    Ref<imBoxBar> imBoxBar1;

private:
    void addList();
    void addTitleBar();
    bool paintCell(Graphics& g, int row, int column) const;
    QString hoverText(int row, int column) const;
    void showHoverText(int x, int y) const;
};
