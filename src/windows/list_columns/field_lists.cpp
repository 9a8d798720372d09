/*
 * Fields reach the chosen list by two paths, and both end in choose(), which keeps a field from
 * being chosen twice. A drag turns the tags of the selected rows into text, and onDropObject turns
 * that text back into fields; the arrow button hands the tags over directly. The tag on a row is
 * the field itself, while the cells are only what the user reads. Heads of branches carry a tag as
 * well, so code that collects fields has to leave them out.
 */
#include "windows/list_columns/field_lists.h"

#include "controls/containers/splitter.h"
#include "controls/state/field_look.h"
#include "core/modules.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/window/control_host.h"
#include "platform/ui/window/window.h"
#include "windows/list_columns/column_store.h"

namespace {

// A dragged field is these values, joined. The link side comes last, and only a field of a tree has it.
constexpr QString imRowTag::*kDraggedValues[] = {&imRowTag::ModulName,   &imRowTag::DBTableName, &imRowTag::DBFieldType,
                                                 &imRowTag::ControlType, &imRowTag::Text,        &imRowTag::ID,
                                                 &imRowTag::LinkText,    &imRowTag::IsLink};
constexpr char kSeparator[] = "%%";
// Within a value, so that no value can hold or form a separator.
constexpr char kPercentSign[] = "%25";

// IsLink stands last in the table, so leaving out the side just shortens the count: 8 values with
// it, 7 without.
qsizetype draggedValueCount(bool withSide)
{
    return std::ssize(kDraggedValues) - (withSide ? 0 : 1);
}

QString dragTextOf(const imRowTag& field, bool withSide)
{
    QStringList values;
    for (qsizetype i = 0; i < draggedValueCount(withSide); ++i)
        values << QString(field.*kDraggedValues[i]).replace('%', kPercentSign);
    return values.join(kSeparator);
}

// Undoes dragTextOf. A value of 50% travels as 50%25, which cannot be split at %%, and is turned
// back only after the split. Values past the expected count are ignored, so a text of 8 also suits
// a list that wants 7, while 7 are too few for one that wants 8.
std::optional<imRowTag> fieldOf(const QString& dragText, bool withSide)
{
    QStringList values = dragText.split(kSeparator);
    if (values.size() < draggedValueCount(withSide))
        return std::nullopt;
    imRowTag field;
    for (qsizetype i = 0; i < draggedValueCount(withSide); ++i)
        field.*kDraggedValues[i] = values[i].replace(kPercentSign, "%");
    return field;
}

void setListLook(imListbox& list)
{
    list.SetFontName(imUI::imFontListMac);
    list.SetFontSize(imUI::imFontSizeMacLists);
    list.SetHasHeader(true);
    list.IsSortable = false;
    list.RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
}

} // namespace

OfferedFieldList::OfferedFieldList()
{
    setListLook(*this);
    SetColumnCount(2);
    SetColumnWidths("60%,*");
    SetInitialValue(arbStrings::Database_Field_Caption());
    AllowResizableColumns = true;
    AllowRowDragging = true;
}

void OfferedFieldList::addFields(const QString& modul, const QString& side)
{
    const ModuleInfo* module = moduleByWord(modul);
    // A word that is no module's is itself passed on as the name of the table.
    const QString table = !offersOwnTablesOnly ? QString() : module ? module->table : modul;
    for (const imRowTag& field : listColumns::offeredFields(windowClass, modul, side, table)) {
        AddRow({field.Text, field.LinkText});
        SetRowTagAt(LastAddedRowIndex(), makeRef<imRowTag>(field));
    }
}

void OfferedFieldList::addBranch(const QString& heading, const QString& modul, const QString& side)
{
    AllowExpandableRows = true;
    AddExpandableRow(heading);
    // This tag is no field: it holds only what onRowExpanded needs to fill the branch.
    SetRowTagAt(LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ModulName = modul, .IsLink = side}));
}

std::vector<imRowTag> OfferedFieldList::selectedFields() const
{
    std::vector<imRowTag> fields;
    for (const int row : selectedRows())
        if (!RowExpandableAt(row))
            fields.push_back(*rowTag<imRowTag>(row));
    return fields;
}

// Drags the whole selection, one drag item for each field, and not just the row under the pointer.
// A list with branches adds the link side to the text, which the receiving list reads only if it
// has a second column.
bool OfferedFieldList::onDragRow(DragItem& drag, int row)
{
    constexpr int kIconSize = 24;
    if (RowExpandableAt(row))
        return false;
    drag.SetDragPicture(pictures::named("ico_List", kIconSize));
    for (const imRowTag& field : selectedFields()) {
        drag.AddItem(0, 0, kIconSize, kIconSize);
        drag.SetText(dragTextOf(field, AllowExpandableRows));
    }
    return true;
}

void OfferedFieldList::onRowExpanded(int row)
{
    const auto head = rowTag<imRowTag>(row);
    addFields(head->ModulName, head->IsLink);
}

void OfferedFieldList::onDoublePressed()
{
    if (const int row = SelectedRowIndex(); row != NoSelection && RowExpandableAt(row))
        SetRowExpandedAt(row, !RowExpandedAt(row));
}

ChosenFieldList::ChosenFieldList()
{
    setListLook(*this);
}

void ChosenFieldList::append(const imRowTag& field)
{
    AddRow(showsSide() ? QStringList{field.LinkText, field.IsLink} : QStringList{field.LinkText});
    SetRowTagAt(LastAddedRowIndex(), makeRef<imRowTag>(field));
}

bool ChosenFieldList::choose(const imRowTag& field)
{
    if (imSearchListRowTagID(field.ID, field.IsLink))
        return false;
    append(field);
    // Only the cell gets the substitute; the tag keeps its empty LinkText, so the tags still show
    // that the field has no caption.
    if (field.LinkText.isEmpty())
        SetCellTextAt(LastAddedRowIndex(), 0, field.Text);
    return true;
}

QStringList ChosenFieldList::removeSelected()
{
    const auto rows = selectedRows();
    QStringList removed;
    // From the bottom up, because removing a row moves up those below it: with rows 1 and 3
    // selected, taking out 1 first would turn 3 into 2. Prepending gives the texts back in the
    // order in which they stood.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        removed.prepend(CellTextAt(*row, 0));
        RemoveRowAt(*row);
    }
    return removed;
}

void ChosenFieldList::onDropObject(DragItem& drag, int)
{
    do {
        // In a do loop, continue goes on to the NextItem test, so an item without text is passed
        // over and the loop still ends.
        if (!drag.TextAvailable())
            continue;
        // Text without a separator is no field, and it ends the whole drop without a message.
        if (!drag.Text().contains(kSeparator))
            return;
        if (const auto field = fieldOf(drag.Text(), showsSide()))
            choose(*field);
        else
            im::imMessageBox(arbStrings::Not_a_valid_text_to_drop());
    } while (drag.NextItem());
}

void addArrowButtons(const Ref<imSplitter>& splitter, QPoint at, OfferedFieldList& offered, ChosenFieldList& chosen)
{
    const auto addButton = [&](const QString& name, const QString& picture, int offset, const QString& spoken) {
        const auto button = splitter->Owner()->add<DesktopBevelButton>(
            {.name = name, .bounds = {at.x(), at.y() + offset, 34, 34}, .parent = splitter});
        button->SetIcon(pictures::named(picture));
        // The button shows an arrow alone.
        button->SetAccessibleName(spoken);
        button->SetMouseCursor(MouseCursor::StandardPointer);
        // Tab goes from the offered fields to the buttons and on to the chosen ones, as they stand.
        button->TabIndex = splitter->TabIndex;
        return button;
    };
    // What the arrows moved is seen in the lists beside them, and is told to the desktop's assistive tools, which stay
    // on the button.
    const auto tell = [&chosen](QString text, const QStringList& fields) {
        if (const auto window = chosen.Window(); window && !fields.isEmpty())
            window->Announce(text.replace("{fields}", fields.join(", ")));
    };
    addButton("imBevelButtonToRight", "imArrowRight_32x32", 0, arbStrings::Add())
        ->Pressed.connect([&offered, &chosen, tell] {
            QStringList added;
            // A field that was chosen already is not told again, and if none was added nothing is
            // announced.
            for (const imRowTag& field : offered.selectedFields())
                if (chosen.choose(field))
                    added.append(chosen.CellTextAt(chosen.LastAddedRowIndex(), 0));
            tell(imStrings::imAnnounceFieldsChosen(), added);
        });
    addButton("imBevelButtonToLeft", "imArrowLeft_32x32", 46, arbStrings::Remove())->Pressed.connect([&chosen, tell] {
        tell(imStrings::imAnnounceFieldsRemoved(), chosen.removeSelected());
    });
}
