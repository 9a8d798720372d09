// One screen field: its row of screen_fields and its live control. The control owns the field (FldProperties), and the
// window owns the control.
#pragma once

#include "core/db/layout/screen_field_record.h"
#include "platform/base/ref.h"

class FieldControl;
class LayoutOverlay;
class imGroupBox;
enum class TextAlignments;

// The values of the column WindowName, and the ParentName of the fields at the top of each window's screens.
inline const QString kMainWindowName = QStringLiteral("WindowMain");
inline const QString kLinkWindowName = QStringLiteral("WindowLink");
inline const QString kMainRootName = QStringLiteral("imDataBox1");
inline const QString kLinkRootName = QStringLiteral("WindowLink");

namespace imUI {

// The column Length is the member LimitText, whatever it means to the control.
class imField : public ScreenFieldRecord {
public:
    imField() { ListColumnIdx = -1; }
    explicit imField(const ScreenFieldRecord& record) : ScreenFieldRecord(record) {}

    WeakRef<FieldControl> obj;
    WeakRef<LayoutOverlay> ov;
    // Of a label that was made for a field and shows that field's caption: the field's translations. The label shows
    // the field's translated caption in a language for which it has none of its own.
    QString labelledFieldJSON;

    // `name` is the column whose stored text is `stored`; gives the text in the user's language.
    QString translated(const QString& name, const QString& stored) const;
    QString translatedCaption() const;
    QString translatedHelpTag() const { return translated("HelpTag", HelpTag); }
    QString ListInitialContents() const { return translated("DefaultValue", DefaultValue); }
    // Left for a justified field too, which only a text area can show.
    TextAlignments textAlignment() const;
    bool isJustified() const;
    // Of a list or file box.
    int columnCount(int ifUnset) const;

    // Writes one column of the field's row in the session's layout, then shows the change on the control. Only with
    // `applyLayout` do control and overlay follow a position or size, and is a position in a group box checked.
    // False if the value was refused or could not be stored; then nothing has changed.
    bool UpdateScreenFields(const QString& column, const QString& value, bool applyLayout);

    // These change the field, its control and its overlay, and not the stored row.
    void imLayoutSetNameMetadata(const QString& name);
    void imLayoutSetParentMetadata(const QString& parentName, int panelIndex);
    // Nil unless the field lies directly in a group box.
    Ref<imGroupBox> imLayoutParentGroupBox() const;

private:
    bool storeColumn(const QString& column, const QVariant& value) const;
    void showChange(const QString& column, bool applyLayout);
};

} // namespace imUI
