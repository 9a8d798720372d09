// The rows of combo boxes and pop-up menus, the pages of panel boxes, and the focus.
#include "controls/containers/panel_box.h"
#include "controls/fields/choice_fields.h"
#include "controls/screens/overlay.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "windows/script/functions/topics.h"

namespace script {

namespace {

// An empty name gives an empty Ref without any report; only a name that was given and not found is
// reported.
Ref<imComboBox> comboBox(const Call& call, const QString& name)
{
    return name.isEmpty() ? Ref<imComboBox>() : findFieldOrReport<imComboBox>(call, "Combobox", name);
}

// Only in the link window is a missing combo box reported for a single row.
Ref<imComboBox> comboBoxForOneRow(const Call& call, const QString& name)
{
    return call.isMain() && call.window() ? findField<imComboBox>(call, name) : comboBox(call, name);
}

void addComboRow(const Call& call, const QString& name, const QString& text)
{
    if (const auto box = comboBoxForOneRow(call, name))
        box->AddRow(text);
}

// Offered under the same script name as addComboRow(), which takes no tag. An empty text adds
// nothing here, while addComboRow() passes it on and adds a row.
void addTaggedComboRow(const Call& call, const QString& name, const QString& text, const QString& tag)
{
    if (text.isEmpty())
        return;
    if (const auto box = comboBoxForOneRow(call, name))
        box->AddRow(text, tag);
}

void addComboRows(const Call& call, const QString& name, const QStringList& texts)
{
    if (!hasText(texts))
        return;
    if (const auto box = comboBox(call, name))
        box->AddAllRows(texts);
}

void deleteComboRows(const Call& call, const QString& name)
{
    if (name.isEmpty())
        return;
    if (const auto box = findField<imComboBox>(call, name))
        box->RemoveAllRows();
    else
        call.log("NilObjectException! ComboBox not found : " + name);
}

// Also selects the row that has the combo box's text.
QString comboTag(const Call& call, const QString& name)
{
    // A missing box and a box with blank text both end in an empty result, before the selection is
    // touched.
    const auto box = comboBox(call, name);
    const QString shown = box ? box->Text().trimmed() : QString();
    if (shown.isEmpty())
        return {};
    const int row = box->FindListItem(shown);
    // Read first: selecting runs the field's own script, which may change the rows.
    const QString tag = row < 0 ? QString() : box->RowTagAt(row).toString();
    // Also reached when no row matches: the negative index is then passed on, and the returned tag
    // is empty.
    box->SetSelectedRowIndex(row);
    return tag;
}

void addPopupRow(const Call& call, const QString& name, const QString& text)
{
    if (const auto menu = findField<imPopupMenu>(call, name))
        menu->AddRow(text);
}

void deletePopupRows(const Call& call, const QString& name)
{
    if (const auto menu = findField<imPopupMenu>(call, name))
        menu->RemoveAllRows();
}

QString panelCaption(const Call& call, const QString& name)
{
    return name.isEmpty() ? QString() : requireField<imPanelBox>(call, name)->GetPanelName();
}

// Gives the index of the selected page, or a negative number for a failure: -2 for a blank name,
// -1 where the window has no such panel box.
qint64 panelNumber(const Call& call, const QString& name)
{
    constexpr qint64 kNoName = -2;
    if (name.trimmed().isEmpty())
        return kNoName;
    const auto box = call.window()->find<imPanelBox>(name);
    return box ? box->PagePanel1->SelectedPanelIndex() : -1;
}

// An empty name or a negative index is ignored without looking for the box, so the -1 or -2 of
// panelNumber() can be passed back here without effect.
void setPanel(const Call& call, const QString& name, int index)
{
    if (!name.isEmpty() && index >= 0)
        requireField<imPanelBox>(call, name)->SetPanelTab(index);
}

// The order decides where names coincide: a field comes before the window's own overlays, and
// those before the overlays of its containers. An empty Ref means that none has the name.
Ref<DesktopControl> fieldOrOverlay(const ScreenWindow& window, const QString& name)
{
    if (const auto field = window.find(name))
        return refTo(&field->control());
    for (const auto& overlay : window.overlays())
        if (text::same(overlay->imName, name))
            return overlay;
    for (const auto& overlay : window.containerOverlays())
        if (text::same(overlay->imName, name))
            return overlay;
    return {};
}

void setFocus(const Call& call, const QString& name)
{
    constexpr int kPrefixLength = 4;
    static const QStringList kPrefixes = {"imTF", "imTA", "imCB", "imCO", "imCV", "imDC", "imGB",
                                          "imLB", "imOC", "imOV", "imPA", "imPO", "imRB", "imRE",
                                          "imRR", "imSB", "imSE", "imST", "imTP"};
    // Names that do not start with a known prefix are dropped without a report. The prefix alone
    // is not enough: "imTF" has four characters and is dropped, "imTF1" goes on to the search.
    if (name.size() <= kPrefixLength || !text::isOneOf(name.left(kPrefixLength), kPrefixes))
        return;
    const auto window = call.window();
    // A call without a window takes the same way as a name that is not found, and is reported as a
    // missing control.
    if (const auto control = window ? fieldOrOverlay(*window, name) : Ref<DesktopControl>())
        control->SetFocus();
    else
        call.reportMissing("Control", name, call.isMain() ? arbStrings::Not_found() : QString("Not found :"));
}

} // namespace

void offerControls(WindowContext& context)
{
    // Both functions share one name and differ in their parameters: a box and a text, or a box, a
    // text and a tag.
    context.offer("ComboBoxAddRow", addComboRow);
    context.offer("ComboBoxAddRow", addTaggedComboRow);
    context.offer("ComboBoxAddRows", addComboRows);
    context.offer("ComboBoxDeleteAllRows", deleteComboRows);
    context.offer("ComboBoxGetRowTag", comboTag);
    context.offer("PopupAddRow", addPopupRow);
    context.offer("PopupDeleteAllRows", deletePopupRows);
    context.offer("GetPanel", panelCaption);
    context.offer("GetPanelNum", panelNumber);
    context.offer("SetPanel", setPanel);
    context.offer("SetFocus", setFocus);
}

} // namespace script
