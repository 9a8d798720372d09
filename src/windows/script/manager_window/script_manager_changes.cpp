// Unsaved changes: the form compared with the script as last loaded or saved, the question before they are lost, and
// which of the editor's controls each page offers.
#include "windows/script/manager_window/script_manager_window.h"

#include "controls/chrome/picture_button.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/code/script_field.h"
#include "controls/helpers/record_scroller.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "richtext/document/rich_document.h"
#include "windows/script/manager/script_records.h"

#include <algorithm>

using scriptManager::ScriptRecords;

QString WindowScriptClass::editorText() const
{
    return ScriptEditor->getDoc()->getText();
}

imScriptProperties WindowScriptClass::formRecord() const
{
    imScriptProperties record = m_script;
    record.ScriptCode = editorText();
    record.Description = taDescription->Text();
    // A stored trigger that the control type does not offer stays until the user picks one.
    const int trigger = PopupMenuRunOn->SelectedRowIndex();
    record.RunOn = trigger >= 0 ? trigger : m_script.RunOn;
    record.ControlType = coControlType->Text();
    record.RunWindowName = PopupMenuWindowName->SelectedRowIndex() >= 0 ? PopupMenuWindowName->SelectedRowText() : "";
    record.ScriptName = coScriptName->Text();
    record.ControlName = tfControlName->Text();
    return record;
}

bool WindowScriptClass::imContentHasChanged(bool allFields) const
{
    if (!ScriptEditorIsVisible)
        return false;
    const imScriptProperties form = formRecord();
    // Exact comparisons: a change of letter case alone is an edit that Save must store.
    const bool changed = form.ScriptCode != m_script.ScriptCode || form.Description != m_script.Description ||
                         form.RunOn != m_script.RunOn || form.ControlType != m_script.ControlType ||
                         form.RunWindowName != m_script.RunWindowName;
    if (changed || !allFields)
        return changed;
    return form.ScriptName != m_script.ScriptName || form.ControlName != m_script.ControlName;
}

bool WindowScriptClass::anyHoldsUnsavedChanges()
{
    return std::ranges::any_of(DesktopWindow::all(), [](const Ref<DesktopWindow>& window) {
        const auto manager = window.as<WindowScriptClass>();
        return manager && manager->isBuilt() && !manager->isClosed() && manager->imContentHasChanged(true);
    });
}

bool WindowScriptClass::imScriptChangedCheck(bool allFields)
{
    const int row = coScriptName->SelectedRowIndex();
    return askBeforeLeaving(allFields,
                            row >= 0 && row < int(m_rows.size()) ? std::optional(m_rows[row]) : std::nullopt);
}

MessageDialog::Result WindowScriptClass::askAboutUnsavedScript(const QString& dropCaption)
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.ActionButton = {arbStrings::Save(), true, true, false};
    dialog.AlternateActionButton = {dropCaption, true, false, false};
    dialog.CancelButton = {"Cancel", true, false, true};
    dialog.Message = arbStrings::Do_you_want_to_save_chan_2();
    dialog.Explanation = arbStrings::If_you_dont_save_your();
    return dialog.ShowModal();
}

bool WindowScriptClass::askBeforeLeaving(bool allFields, const std::optional<imScriptProperties>& next)
{
    if (WindowScriptIsClosing)
        return true;
    if (imContentHasChanged(allFields)) {
        switch (askAboutUnsavedScript(arbStrings::Discard())) {
        case MessageDialog::Result::Action:
            // Under its own name, whatever the name box shows now; a save that failed keeps the edits on screen.
            if (!imScriptSave(m_script.ScriptName))
                return false;
            break;
        case MessageDialog::Result::Alternate: break;
        default: return false;
        }
    }
    imListErrorsClear();
    if (next)
        imShow(*next);
    return true;
}

void WindowScriptClass::markChanged(bool full)
{
    if (m_filling)
        return;
    if (full)
        PushButtonScriptSave->SetEnabled(true);
    SetChanged(imContentHasChanged(true));
}

void WindowScriptClass::PopupMenuRunOn_Change()
{
    // The reference keeps the trigger as stored, so that a new trigger alone is a change.
    markChanged(true);
}

void WindowScriptClass::coControlType_Change()
{
    if (m_filling)
        return;
    // The triggers are those of the new type. A row index means another trigger for each type, so the trigger is
    // kept by its name where the new type offers it too, and is "on user demand" otherwise.
    const QString trigger = PopupMenuRunOn->SelectedRowIndex() >= 0 ? PopupMenuRunOn->SelectedRowText() : QString();
    {
        const FillingGuard filling(m_filling);
        PopupMenuRunOn->RemoveAllRows();
        PopupMenuRunOn->AddAllRows(scriptManager::runOnTriggers(coControlType->Text()));
        PopupMenuRunOn->SetSelectedRowIndex(std::max(0, PopupMenuRunOn->indexOfRow(trigger)));
    }
    markChanged(true);
}

void WindowScriptClass::coScriptName_Change()
{
    if (m_filling)
        return;
    const int row = coScriptName->SelectedRowIndex();
    if (row == m_lastListIndex || row < 0 || row >= int(m_rows.size()))
        return;
    if (askBeforeLeaving(false, m_rows[row])) {
        IsNewScript = false;
    } else {
        // Refused: the script on display is still the one the box names.
        const FillingGuard filling(m_filling);
        if (m_lastListIndex >= 0)
            coScriptName->SetSelectedRowIndex(m_lastListIndex);
        else
            coScriptName->SetText(m_script.ScriptName);
    }
    setTitleFromSelection();
}

void WindowScriptClass::pickScriptRow(int row)
{
    if (row >= 0 && row < coScriptName->RowCount())
        coScriptName->SetSelectedRowIndex(row);
}

void WindowScriptClass::selectRowOf(const imScriptProperties& record)
{
    const FillingGuard filling(m_filling);
    const int row = ScriptRecords::indexOfGuid(m_rows, record.GUID);
    if (row >= 0)
        coScriptName->SetSelectedRowIndex(row);
    coScriptName->SetText(record.ScriptName);
    m_lastListIndex = row;
    // A script that is not stored, such as a new one or what is left of a deleted one, is no row of the list: the
    // title and the strip must not go on naming the row shown before it.
    if (row < 0) {
        m_selectedScriptName.clear();
        SetTitle(imGetWindowMenuName());
    }
    imScriptBrowser->Set(row + 1, coScriptName->RowCount());
}

void WindowScriptClass::loadScriptLists()
{
    const FillingGuard filling(m_filling);
    const QString name = coScriptName->Text();
    const QString type = coControlType->Text();
    if (auto rows = ScriptRecords::list()) {
        m_rows = std::move(*rows);
        coScriptName->RemoveAllRows();
        for (const imScriptProperties& row : m_rows)
            coScriptName->AddRow(row.ScriptName);
    }
    if (const auto types = ScriptRecords::controlTypeRows()) {
        coControlType->RemoveAllRows();
        coControlType->AddAllRows(*types);
    }
    coScriptName->SetText(name);
    coControlType->SetText(type);
    m_lastListIndex = -1;
}

void WindowScriptClass::imScriptRunEnable(bool enable, int page)
{
    const std::initializer_list<Ref<DesktopControl>> editorControls = {
        ScriptEditor,         PushButtonDoScript,  PushButtonDoScriptPrecompile,
        PushButtonScriptSave, PushButtonScriptNew, PushButtonScriptDelete,
        LineNumberCheckbox,   tfColorPicker,       SoftwrapCheckbox,
        UpDownFont,           LabelFontSze};
    for (const auto& control : editorControls)
        control->SetEnabled(enable);
    for (const auto& control : editorControls)
        control->SetVisible(enable);
    PushButtonListErrorsClear->SetVisible(enable);
    const bool onHelp = page == Page::help;
    for (const auto& button : {btnPrevious, btnNext}) {
        button->SetEnabled(onHelp);
        button->SetVisible(onHelp);
    }
}

void WindowScriptClass::imListErrorsClear()
{
    ScriptEditor->showErrorLine(-1);
    ErrorListbox->RemoveAllRows();
    m_messages.clear();
}
