// The script page's commands: a new script, saving and deleting it, running or compiling the code with the
// compiler's messages in the error list, pasting, the code field's context menu, its font size, and the script file.
#include "windows/script/manager_window/script_manager_window.h"

#include "controls/fields/choice_fields.h"
#include "controls/fields/code/script_field.h"
#include "controls/helpers/record_scroller.h"
#include "controls/screens/screen_window.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_offset.h"
#include "windows/folders/progress.h"
#include "windows/script/compiler_messages.h"
#include "windows/script/manager/script_records.h"
#include "windows/script/manager/script_text.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

#include <algorithm>

using scriptManager::SaveResult;
using scriptManager::ScriptRecords;

namespace {

constexpr int kSmallestFontSize = 4;
constexpr int kMarkSize = 16;

// A filled square for the rows of the error list. Made for each row: a picture must not outlive the toolkit.
Ref<Picture> markOf(bool isError)
{
    auto picture = makeRef<Picture>(kMarkSize, kMarkSize);
    picture->Graphics().SetDrawingColor(isError ? QColor(0xFF, 0x00, 0x00) : QColor(0xFF, 0x7F, 0x00));
    picture->Graphics().FillRectangle(0, 0, kMarkSize, kMarkSize);
    return picture;
}

bool linkWindowShown()
{
    const auto main = ScreenWindow::main();
    return main && main->imWindowLinkIsVisible;
}

} // namespace

void WindowScriptClass::imScriptNew()
{
    if (!imScriptChangedCheck(true))
        return;
    showNewScript();
}

void WindowScriptClass::showNewScript()
{
    putIntoForm(scriptManager::newScript(linkWindowShown()));
    selectRowOf(m_script);
    SetChanged(false);
    IsNewScript = true;
}

bool WindowScriptClass::imScriptSave(const std::optional<QString>& name)
{
    imScriptProperties record = formRecord();
    if (name)
        record.ScriptName = *name;
    const SaveResult result = ScriptRecords::save(record);
    if (result == SaveResult::failed)
        return false;
    loadScriptLists();
    if (result == SaveResult::nothing) {
        // Nothing to store (no code yet): the lists are fresh and the window counts as saved.
        selectRowOf(m_script);
        IsNewScript = false;
        SetChanged(false);
        PushButtonScriptSave->SetEnabled(false);
    } else if (result == SaveResult::deleted) {
        // Emptied code deleted the script, as Delete does, and the form goes on as after Delete: with a new script.
        // Nothing of the deleted one stays to be stored again without its trigger, window or control; a screen
        // field, a menu entry or an event opens its own script under its own GUID again.
        showNewScript();
    } else if (const auto stored = ScriptRecords::load(record.GUID)) {
        // The stored row is the new reference, so that what was just saved is no change.
        putIntoForm(*stored);
        selectRowOf(m_script);
        setTitleFromSelection();
        IsNewScript = false;
        SetChanged(false);
        followInOtherWindows(*stored);
    }
    return true;
}

void WindowScriptClass::followInOtherWindows(const imScriptProperties& stored)
{
    for (const auto& window : DesktopWindow::all()) {
        const auto other = window.as<WindowScriptClass>();
        if (!other || other.get() == this || !other->isBuilt())
            continue;
        other->loadScriptLists();
        // Another window's own edits are never replaced.
        if (text::same(other->ScriptGUID(), stored.GUID) && !other->imContentHasChanged(true)) {
            other->imListErrorsClear();
            other->imShow(stored);
            other->SetChanged(false);
        } else
            other->selectRowOf(other->m_script);
    }
}

void WindowScriptClass::imScriptDelete()
{
    // A new script that was never saved has no row to delete, but the code typed into it goes as well: Delete asks
    // first in either case. During a filing into a folder or another program's long write a stored script cannot be
    // deleted: that is said before the question.
    if (!IsNewScript && imProgress::TellsThatTheDatabaseIsHeld())
        return;
    if (!ScriptRecords::confirmDeletion() || (!IsNewScript && !ScriptRecords::remove(ScriptGUID())))
        return;
    loadScriptLists();
    showNewScript();
}

void WindowScriptClass::runCode(bool precompileOnly)
{
    imListErrorsClear();
    const QString source = editorText();
    if (source.trimmed().isEmpty())
        return;
    if (!precompileOnly && imMenuToolbarActions::imEditSaveWaits()) {
        im::imMessageBox(imStrings::imScriptWhileSaveWaits());
        return;
    }
    const imScriptProperties form = formRecord();
    imScript engine = imScript::ofEditedScript(form.ScriptName);
    engine.MessageReported.connect([this](const CompilerMessage& message) { return addMessage(message); });
    // The code is compiled with the functions of the window that the form names, saved or not: code that compiles
    // here must not fail in the window it is for. No window named is the link window's context, as when stored.
    const bool linkContext = !text::same(form.RunWindowName, scriptManager::kMainWindowName);
    const QString failure = engine.ExecuteSource(source, linkContext, ControlName(), precompileOnly);
    if (!failure.isEmpty())
        im::imMessageBox(failure);
    else
        tellMessages();
}

// The messages of a compile come into the list under the code, which the keys have not reached: the first error, or
// else the first warning, is told with their number, so that a screen reader hears that the code did not compile
// and why.
void WindowScriptClass::tellMessages() const
{
    if (m_messages.empty())
        return;
    const auto error = std::ranges::find_if(m_messages, &CompilerMessage::IsError);
    const CompilerMessage& first = error != m_messages.end() ? *error : m_messages.front();
    Announce(imStrings::imAnnounceCompilerMessages()
                 .replace("{count}", QString::number(m_messages.size()))
                 .replace("{message}", first.rowText()));
}

bool WindowScriptClass::addMessage(const CompilerMessage& message)
{
    if (!imEditorIsVisible || isClosed() || message.Text.contains("NameLookupChange"))
        return false;
    const int index = int(m_messages.size());
    m_messages.push_back(message);
    if (message.ExtraInfo.isEmpty())
        ErrorListbox->AddRow(message.rowText());
    else
        ErrorListbox->AddExpandableRow(message.rowText());
    const int row = ErrorListbox->LastAddedRowIndex();
    ErrorListbox->SetRowTagAt(row, index);
    ErrorListbox->SetRowImageAt(row, markOf(message.IsError));
    if (message.IsError)
        ScriptEditor->showErrorLine(message.Location.Line - 1);
    return true;
}

void WindowScriptClass::ErrorListbox_SelectionChanged()
{
    const int row = ErrorListbox->SelectedRowIndex();
    if (row < 0)
        return;
    const int index = ErrorListbox->RowTagAt(row).toInt();
    if (index < 0 || index >= int(m_messages.size()))
        return;
    const qint64 line = m_messages[size_t(index)].Location.Line - 1;
    ScriptEditor->showErrorLine(line);
    ScriptEditor->selectSegment(line, 0, line, 0);
    ScriptEditor->scrollToSelection();
}

void WindowScriptClass::ErrorListbox_RowExpanded(int row)
{
    const QVariant tag = ErrorListbox->RowTagAt(row);
    const int index = tag.toInt();
    if (index < 0 || index >= int(m_messages.size()))
        return;
    const QVariantMap& details = m_messages[size_t(index)].ExtraInfo;
    for (auto detail = details.begin(); detail != details.end(); ++detail) {
        ErrorListbox->AddRow(detail.key() + ": " + detail.value().toString());
        ErrorListbox->SetRowTagAt(ErrorListbox->LastAddedRowIndex(), tag);
    }
}

bool WindowScriptClass::ScriptEditor_PasteAction()
{
    const Clipboard clipboard;
    if (ScriptEditor->ReadOnly || !clipboard.TextAvailable())
        return true;
    const auto document = ScriptEditor->getDoc();
    Ref<RichInsertionOffset> start, end;
    if (document->isSelected())
        document->getSelectionRange(start, end);
    else
        start = document->getInsertionOffset();
    const QString before = document->getText(RichInsertionOffset(document, 0, 0, false), *start);
    const QString cleaned = scriptManager::imCleanScriptPaste(clipboard.Text(), before);
    if (!cleaned.isEmpty())
        ScriptEditor->insertText(cleaned, true);
    return true;
}

bool WindowScriptClass::ScriptEditor_ConstructContextualMenu(DesktopMenuItem& base)
{
    const bool selected = ScriptEditor->getDoc()->isSelected();
    const bool editable = !ScriptEditor->ReadOnly;
    const struct {
        QString text;
        MenuItem name;
        bool enabled;
    } items[] = {
        {imStrings::imScriptMenuCut(), MenuItem::ScriptEditorCut, selected && editable},
        {arbStrings::Copy_2(), MenuItem::ScriptEditorCopy, selected},
        {arbStrings::Paste_2(), MenuItem::ScriptEditorPaste, Clipboard().TextAvailable() && editable},
        {imStrings::imScriptMenuSelectAll(), MenuItem::ScriptEditorSelectAll, !editorText().isEmpty()},
    };
    for (const auto& item : items)
        base.addItem(item.text, item.name)->SetEnabled(item.enabled);
    return true;
}

bool WindowScriptClass::ScriptEditor_ContextualMenuAction(DesktopMenuItem& item)
{
    if (item.is(MenuItem::ScriptEditorCut))
        ScriptEditor->editCutAction();
    else if (item.is(MenuItem::ScriptEditorCopy))
        ScriptEditor->editCopyAction();
    else if (item.is(MenuItem::ScriptEditorPaste))
        ScriptEditor->editPasteAction();
    else if (item.is(MenuItem::ScriptEditorSelectAll))
        ScriptEditor->selectAll();
    else
        return false;
    return true;
}

void WindowScriptClass::changeFontSize(int step)
{
    const qint64 size = ScriptEditor->DefaultFontSize + step;
    if (size < kSmallestFontSize)
        return;
    ScriptEditor->DefaultFontSize = size;
    LabelFontSze->SetText(QString::number(size));
    UpDownFont->SetAccessibleValue(double(size));
    ScriptEditor->changeFontSizeAll(size);
}

void WindowScriptClass::PushButtonScriptCancel_Pressed()
{
    if (settlePropertiesBeforeClosing())
        DoWindowClose();
}

void WindowScriptClass::exportScript()
{
    const QString code = editorText();
    if (!scriptManager::hasContentsToExport(code)) {
        im::imMessageBox(arbStrings::No_contents_to_export());
        return;
    }
    SaveFileDialog dialog;
    dialog.Filter = {{"Kalvora Pro Script", {scriptManager::kScriptFileExtension}}};
    dialog.SuggestedFileName = coScriptName->Text() + "." + scriptManager::kScriptFileExtension;
    dialog.InitialFolder = exportFolder();
    const FolderItem file = dialog.ShowModal();
    if (!file)
        return;
    try {
        scriptManager::writeScriptFile(file, code);
    } catch (const IOException& exception) {
        im::imMessageBox(exception.Message);
    }
}
