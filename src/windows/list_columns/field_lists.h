// The two lists between which fields are moved, by dragging or with arrow buttons. Every row has an imRowTag.
#pragma once

#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"

class imSplitter;

// The fields on offer: those of one module, or a tree with a branch for each table.
class OfferedFieldList : public imListbox {
public:
    OfferedFieldList();

    // The class of the window that holds the list, which names it in the log.
    QString windowClass;
    // A list's columns come from its own table: a module's, or the link table. A search looks into code tables too.
    bool offersOwnTablesOnly = false;

    void addFields(const QString& modul, const QString& side = {});
    // It is filled with the fields of `modul` whenever it is opened.
    void addBranch(const QString& heading, const QString& modul, const QString& side);
    // Without the heads of branches.
    std::vector<imRowTag> selectedFields() const;

    bool onDragRow(DragItem& drag, int row) override;
    void onRowExpanded(int row) override;
    void onDoublePressed() override;
};

// The fields that were chosen, each once. With a second column it shows their link side, and tells them apart by it.
class ChosenFieldList : public imListbox {
public:
    ChosenFieldList();

    void append(const imRowTag& field);
    // Appends it under its caption, or else its column's name; or selects its row if it is chosen already. Whether
    // it was appended.
    bool choose(const imRowTag& field);
    // The texts of the rows removed.
    QStringList removeSelected();

    void onDropObject(DragItem& drag, int action) override;

private:
    bool showsSide() const { return ColumnCount() > 1; }
};

// Puts the two buttons on the splitter between the lists, the upper one at that point of the window.
void addArrowButtons(const Ref<imSplitter>& splitter, QPoint at, OfferedFieldList& offered, ChosenFieldList& chosen);
