/*
 * Gives a screen field its translated texts and display settings, and carries a changed property
 * into the stored layout and onto the screen. UpdateScreenFields tries the value on a copy of the
 * record, writes it through storeColumn and only then changes the field, its control and its
 * overlay, so a refused or failed change leaves the field as it was. Renaming a container goes
 * through the layout editor instead, because other fields refer to it by name.
 */
#include "controls/screens/field.h"

#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/layout_editing.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

namespace imUI {
namespace {

// The order gives the stored numbers 0 to 3 that Alignment is compared with, so it must not
// change.
enum StoredAlignment { kLeft, kCentre, kRight, kJustified };

// The least distance of a field from each edge of its group box.
constexpr int kGroupBoxMargin = 7;
// Keeps a damaged layout from asking for billions of columns.
constexpr qint64 kMostColumns = 1024;

// Why a typed X or Y does not fit the field's group box; empty if it does.
QString positionProblem(const imField& field, bool horizontal, const QString& value)
{
    const auto group = field.imLayoutParentGroupBox();
    if (!group)
        return "Parent GroupBox or child control not found.";
    const DesktopControl& control = field.obj->control();
    // In a group 200 wide, a control 50 wide has room 150 and may stand from 7 to 143. At a width
    // of 187 the largest position would be 6, below the margin, so no position fits.
    const int room = horizontal ? group->Width() - control.Width() : group->Height() - control.Height();
    const int largest = room - kGroupBoxMargin;
    if (largest < kGroupBoxMargin)
        return "The control is too large for this GroupBox.";
    const QString number = value.trimmed();
    // One leading sign is taken off before the digits are tested: "-5" passes here and is refused
    // by the range below.
    if (!text::isDigits(number.startsWith(u'+') || number.startsWith(u'-') ? number.mid(1) : number))
        return "Enter a whole number.";
    if (const double position = number::val(number); position < kGroupBoxMargin || position > largest)
        return QString("Allowed distance from the GroupBox origin: %1 to %2 logical units.")
            .arg(kGroupBoxMargin)
            .arg(largest);
    return {};
}

} // namespace

QString imField::translated(const QString& name, const QString& stored) const
{
    return imDB::imJSONValue(JSON, name, stored);
}

QString imField::translatedCaption() const
{
    // Getting the stored caption back is taken to mean that the field has no translation of its
    // own; only then are those of the field that this label was made for tried.
    const QString own = translated("Caption", Caption);
    return own != Caption || labelledFieldJSON.isEmpty() ? own
                                                         : imDB::imJSONValue(labelledFieldJSON, "Caption", Caption);
}

TextAlignments imField::textAlignment() const
{
    // Justified text, like any unknown number, comes out as Left here; isJustified tells it apart.
    return Alignment == kCentre  ? TextAlignments::Center
           : Alignment == kRight ? TextAlignments::Right
                                 : TextAlignments::Left;
}

bool imField::isJustified() const
{
    return Alignment == kJustified;
}

int imField::columnCount(int ifUnset) const
{
    // The limit is applied before the cast, so a huge 64-bit value cannot be cut to a wrong int:
    // 5000 gives 1024, while 0 or a negative number gives ifUnset.
    return Value1 >= 1 ? int(std::min(Value1, kMostColumns)) : ifUnset;
}

bool imField::UpdateScreenFields(const QString& column, const QString& value, bool applyLayout)
{
    // May be nil: an ordinary change is then still stored and shown, but a container cannot be
    // renamed.
    LayoutEditing* const editor = LayoutEditing::current.get();
    if (editor && editor->historyBusy())
        return false;
    // The fields inside a container name it as their parent, and follow its new name as one step.
    if (text::same(column, "ScreenFieldName") && obj && obj->childHost()) {
        if (!editor || !editor->renameContainer(*this, value))
            return false;
        editor->commitLayoutMemory();
        return true;
    }
    // Checked only when the change is to move the control, since the limits come from the present
    // sizes of the control and its group box.
    if (applyLayout && text::isOneOf(column, {"X", "Y"}) && text::startsWith(ParentName, "imGB_")) {
        if (const QString problem = positionProblem(*this, text::same(column, "X"), value); !problem.isEmpty()) {
            im::imMessageBox("Position unchanged. " + problem);
            return false;
        }
    }

    // A copy takes the value first, so that the bounds are tested on the whole changed record
    // before anything is written.
    ScreenFieldRecord changed = *this;
    const auto stored = changed.setColumn(column, value);
    if (const QString problem = boundsProblem(changed); !problem.isEmpty()) {
        im::imMessageBox("Position unchanged. " + problem);
        return false;
    }
    // The tests run from left to right, so nothing is written for a value that was not accepted,
    // or for a field without a GUID.
    if (!stored || column.isEmpty() || GUID.isEmpty() || !storeColumn(column, *stored))
        return false;
    // Replaces only the record part of the field. It has to come before showChange, which reads
    // the new values from the field.
    ScreenFieldRecord::operator=(changed);
    showChange(column, applyLayout);
    if (editor) {
        editor->commitLayoutMemory();
        editor->layoutChanged();
    }
    return true;
}

bool imField::storeColumn(const QString& column, const QVariant& value) const
{
    // A column name cannot be bound as a parameter, so it is quoted as an identifier.
    const QString statement = "UPDATE screen_fields SET " + sql::identifier(column) + "=? WHERE GUID=?";
    // The values are bound; the log shows the statement with them written out.
    const QString literal = value.typeId() == QMetaType::QString ? sql::quote(value.toString())
                            : value.typeId() == QMetaType::Bool  ? QString(value.toBool() ? "1" : "0")
                                                                 : value.toString();
    const QString logged = "UPDATE screen_fields SET " + column + "=" + literal + " WHERE GUID=" + sql::quote(GUID);
    try {
        imDB::imTempTables->ExecuteSQL(statement, {value, GUID});
    } catch (const DatabaseException& error) {
        if (LayoutEditing::current)
            LayoutEditing::current->layoutWriteFailed();
        im::logError("[imUI.imField.UpdateScreenFields] imTempTables.ErrorMessage: " + error.Message);
        im::logError("[imUI.imField.UpdateScreenFields] SQL : " + logged);
        im::imMessageBox("ERROR : Cannot save new settings value for field : " + column + im::nl2() + error.Message);
        return false;
    }
    // A change that was made is no fault: its line is kept at the information level.
    im::logFinding("[imUI.imField.UpdateScreenFields] SQL : " + logged);
    // False when no row has this GUID; the caller then leaves the field unchanged, and no message
    // is shown.
    return imDB::imTempTables->ChangedRowCount() > 0;
}

void imField::showChange(const QString& column, bool applyLayout)
{
    const auto control = obj.lock();
    const auto overlay = ov.lock();
    if (!control)
        return;
    if (text::isOneOf(column, {"X", "Y", "Width", "Height"})) {
        // Without applyLayout the new bounds are stored, but the control stays where it is.
        if (!applyLayout)
            return;
        placeControl(*this);
    } else if (text::same(column, "PagePanelIdx")) {
        control->control().SetPanelIndex(PanelIndex);
    } else if (text::same(column, "ScreenFieldName")) {
        imLayoutSetNameMetadata(ScreenFieldName);
    } else {
        control->control().SetTooltip(translatedHelpTag());
        control->applyLook(*this);
        // Any other kind of control keeps the value that it shows when its default changes.
        if (text::same(column, "DefaultValue") && control.as<ListField>())
            control->applyInitialValue(*this);
        // These columns do not move the control, so the overlay need not follow it.
        return;
    }
    if (overlay)
        overlay->followControl();
}

void imField::imLayoutSetNameMetadata(const QString& name)
{
    ScreenFieldName = name;
    // The fields inside a container name it as their parent, and find its control by that name. Any other control
    // keeps the name that it was made with until the screens are built again.
    if (obj && obj->childHost())
        obj->imName = name;
    if (ov)
        ov->imName = LayoutOverlay::nameFor(name);
}

void imField::imLayoutSetParentMetadata(const QString& parentName, int panelIndex)
{
    ParentName = parentName;
    PanelIndex = panelIndex;
    // During a lenient build a field can be moved to another parent before its control is made, so
    // both obj and ov may be nil here.
    if (obj)
        obj->ParentName = parentName;
    if (ov)
        ov->ParentName = parentName;
}

Ref<imGroupBox> imField::imLayoutParentGroupBox() const
{
    // Goes by the control's actual parent, not by ParentName; nil without a control or when that
    // parent is no group box.
    return obj ? obj->control().Parent().as<imGroupBox>() : nullptr;
}

} // namespace imUI
