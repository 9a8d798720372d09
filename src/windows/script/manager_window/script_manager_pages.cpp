// The pages beside the script: the document templates and the AppleScripts, each kept whole in the database, and the
// custom properties that scripts read and write; with each, the list of the scripts that mention the selected item.
#include "windows/script/manager_window/script_manager_window.h"

#include "controls/chrome/painting.h"
#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/dialogs/input_dialogs.h"
#include "controls/fields/code/script_field.h"
#include "controls/fields/code/search_window.h"
#include "controls/fields/input_rules.h"
#include "controls/helpers/pictures/preview_container.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/db/session/stored_files.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "windows/folders/progress.h"
#include "windows/script/manager/custom_properties.h"
#include "windows/script/manager/script_records.h"
#include "windows/script/manager/script_text.h"
#include "windows/script/manager/stored_files.h"

#include <QLocale>

using scriptManager::CustomPropertyStore;
using scriptManager::FileFamily;
using scriptManager::StoredFileStore;

namespace {

// What a drag out of the template list carries besides the file, so that dropping it back imports nothing.
constexpr auto kOwnDragText = "FromListboxTemplate";
// These words fill the type popup and end up in the list's type column, while the code compares
// against "integer", "double" and "boolean". Translated or renamed words here would no longer
// match those comparisons.
const QStringList kPropertyTypes = {"Text", "Integer", "Double", "Boolean"};

// The C locale makes the point the decimal sign whatever the system's language: "1.5" passes
// everywhere, while "abc" and a field of blanks fail.
bool isNumber(const QString& text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && !text.trimmed().isEmpty();
}

void paintRow(Graphics& g, const DesktopListBox& list, int row)
{
    if (list.RowSelectedAt(row))
        imUI::imGradient(g, list.Enabled());
    else
        imUI::fillAlternatingRow(g, row);
}

void paintRowsAlternately(const Ref<DesktopListBox>& list)
{
    // The handler is kept by the list itself, so a strong reference in it would keep the list
    // alive for good. The weak one is locked for each cell painted.
    const WeakRef<DesktopListBox> weak = list;
    list->PaintCellBackground.connect([weak](Graphics& g, int row, int) {
        if (const auto target = weak.lock())
            paintRow(g, *target, row);
        return false;
    });
}

// The order of the list is the order of preference. Null entries are passed over, so a caller may
// put an empty FolderItem where it has no folder to offer; with none existing, the documents
// folder is the answer.
FolderItem firstExisting(std::initializer_list<FolderItem> folders)
{
    for (const FolderItem& folder : folders)
        if (folder && folder.Exists())
            return folder;
    return SpecialFolder::Documents();
}

// Narrow, how much of the difference the lists of stored files give up, and how much the window's least width leaves
// to spare right of the properties page's editor, before it moves.
constexpr int kListNarrowing = 60;
constexpr int kPropertiesSlack = 76;

} // namespace

// ======== The two families of stored files

WindowScriptClass::~WindowScriptClass() = default;

// One loop builds both pages, so a change to the shared part changes both. The preview is created
// for templates only, and source, save and run for AppleScripts only: on the other page these
// members stay null, which is why later methods test them or the family first. It has to run
// before either page is shown, as the show methods dereference both pointers.
void WindowScriptClass::createFilePages()
{
    // The handlers connected below keep a reference to their page. The pages are therefore held by
    // pointer, at a fixed address, and must not be replaced while the controls can still send
    // events.
    m_templates = std::make_unique<FilesPage>(FileFamily::templates);
    m_appleScripts = std::make_unique<FilesPage>(FileFamily::appleScripts);
    for (FilesPage* page : {m_templates.get(), m_appleScripts.get()}) {
        const bool templates = page->family == FileFamily::templates;
        const int panel = templates ? Page::templates : Page::appleScripts;
        // Both helpers capture the locals of this turn of the loop by reference. They may be
        // called only within the turn, never kept in a handler.
        const auto on = [&](const QString& name, QRect bounds, Lock locks, const QString& text, int tab) {
            return ControlDesign{name, bounds, locks, text, imPagePanelScript, panel, {}, true, true, tab};
        };
        // The buttons that need a chosen file start disabled; selectStoredFile enables them once a
        // row is selected.
        const auto button = [&](const QString& name, QRect bounds, Lock locks, const QString& caption, int tab,
                                bool enabled) {
            auto control = add<DesktopButton>(on(name, bounds, locks, caption, tab));
            control->SetEnabled(enabled);
            return control;
        };
        const QString prefix = templates ? "Template" : "AppleScript";
        page->list = add<DesktopListBox>(on(templates ? "imListboxTemplates" : "imListboxAppleScripts",
                                            {19, 64, 311, 598}, Lock::LTB, {}, templates ? 3 : 4));
        page->add = button("pb" + prefix + "Add", {19, 674, 120, 20}, Lock::LB, arbStrings::Import(), 0, true);
        page->remove = button("pb" + prefix + "Remove", {151, 674, 120, 20}, Lock::LB, arbStrings::Remove(), 2, false);
        page->exportButton =
            button("pb" + prefix + "Export", {19, 706, 120, 20}, Lock::LB, arbStrings::Export(), 1, false);
        page->usedIn = add<DesktopListBox>(on(templates ? "ListboxDOTUsedIn" : "ListboxAppleScriptUsedIn",
                                              {736, 64, 268, 100}, Lock::LTR, {}, templates ? 8 : 6));
        page->show = button(templates ? "pbShowTemplateInScript" : "pbShowAppleScript", {884, 176, 120, 20}, Lock::TR,
                            arbStrings::Show(), templates ? 9 : 7, true);
        const auto usersLabel = add<DesktopLabel>(
            on(templates ? "Label5" : "Label6", {736, 40, 268, 20}, Lock::LTR,
               templates ? arbStrings::Scripts_using_file() : arbStrings::Scripts_using_this_A(), 10));
        const auto infoLabel = add<DesktopLabel>(
            on(templates ? "Label7" : "Label9", {342, 40, 253, 20}, Lock::LT, arbStrings::Info_2(), 11));
        const auto listLabel =
            add<DesktopLabel>(on(templates ? "Label8" : "Label10", {19, 40, 311, 20}, Lock::LT,
                                 templates ? arbStrings::Files_go_into_templates() : arbStrings::AppleScripts(), 12));
        // The heights fit what lies below: for templates 64 + 61 = 125, just above the preview's
        // frame at 128; for AppleScripts 64 + 100 = 164, exactly where the splitter begins.
        page->description =
            add<DesktopTextArea>(on(templates ? "imTATemplatesDescription" : "imTAAppleScriptDescription",
                                    {342, 64, 382, templates ? 61 : 100}, Lock::LT, {}, 4));
        for (const auto& list : {page->list, page->usedIn}) {
            list->SetHasBorder(true);
            list->SetHasHorizontalScrollbar(false);
            paintRowsAlternately(list);
        }
        if (templates) {
            // This canvas only draws the frame around the preview. It reaches from 342 to 724
            // across and the preview from 346 to 720, so 4 points of it show on either side;
            // whoever moves one must move the other.
            add<DesktopCanvas>(on("cvTemplateBackground", {342, 128, 382, 534}, Lock::LTB, {}, 7))
                ->Paint.connect([](Graphics& g) {
                    const int w = g.Width(), h = g.Height();
                    g.SetDrawingColor(imUI::imTextFieldEnabledColor);
                    g.FillRectangle(0, 0, w, h);
                    g.SetDrawingColor(imUI::imBoxButtonsBorderTopColor);
                    g.DrawRectangle(1, 1, w - 2, h - 2);
                    // The lower and right edges are drawn over the rectangle in a second colour,
                    // so they have to come after it.
                    g.SetDrawingColor(imUI::imBoxButtonsBorderBottomColor);
                    g.DrawLine(1, h - 2, w - 2, h - 2);
                    g.DrawLine(w - 2, 1, w - 2, h - 2);
                });
            page->preview = add<imPreviewContainer>(on("imPreviewDOT", {346, 133, 374, 523}, Lock::LTB, {}, 0));
            page->list->AcceptFileDrop();
        } else {
            page->source = add<DesktopTextArea>(on("imTAAppleScript", {342, 209, 662, 453}, Lock::All, {}, 9));
            page->source->SetAccessibleName(arbStrings::Script());
            page->save = button("pbAppleScriptSave", {342, 674, 120, 20}, Lock::LB, arbStrings::Save(), 3, false);
            page->run = button("pbAppleScriptRun", {475, 674, 120, 20}, Lock::LB, arbStrings::Run(), 11, false);
            const auto splitter = add<imSplitter>(on("imSplitterAppleScriptsH", {342, 164, 662, 14}, Lock::LTR, {}, 8));
            splitter->AllowTabStop = false;
            // The flag is true for the two controls that end at the splitter's upper edge and
            // false for the source below it. The Show button is added without resizing, so that it
            // keeps its height of 20.
            splitter->Opening.connect([this, splitter] {
                splitter->AddControl(m_appleScripts->description, true);
                splitter->AddControl(m_appleScripts->usedIn, true);
                splitter->AddControl(m_appleScripts->source, false);
                splitter->AddControlNoResize(m_appleScripts->show);
            });
        }
        // Narrow, the list gives up a little, the middle column the rest, and the right column moves left.
        constexpr NarrowShare kFromTheList{0, kListNarrowing};
        // With the window 100 narrower, for example, the list gives up 60, its limit; the middle
        // column's left edge moves by those 60 and its right edge by 100, so it loses the other
        // 40, and the right column moves by the full 100.
        narrows(page->list, {}, kFromTheList);
        narrows(listLabel, {}, kFromTheList);
        // A control locked to the right already follows the window's edge, so it gets no share for
        // its right side; the others need one. The middle controls that differ between the pages
        // are looked up by name, which must match the names given above.
        for (const Ref<DesktopControl>& middle :
             {Ref<DesktopControl>(page->description), Ref<DesktopControl>(infoLabel),
              ControlByName(templates ? "cvTemplateBackground" : "imTAAppleScript"),
              ControlByName(templates ? "imPreviewDOT" : "imSplitterAppleScriptsH")})
            narrows(middle, kFromTheList, middle->LockRight ? std::nullopt : std::optional(NarrowShare{}));
        if (!templates)
            for (const Ref<DesktopButton>& button : {page->save, page->run})
                narrows(button, kFromTheList, kFromTheList);
        // The list and its caption are locked on both sides, so only their left edges need moving.
        // The Show button is locked to the right alone and follows by itself.
        for (const Ref<DesktopControl>& right : {Ref<DesktopControl>(page->usedIn), Ref<DesktopControl>(usersLabel)})
            narrows(right, NarrowShare{}, {});
        connectFilesPage(*page);
    }
}

// Wires one page's controls to the methods that do the work, each handler bound to that page.
// Everything after the family test concerns dropping and dragging, which only the templates have.
void WindowScriptClass::connectFilesPage(FilesPage& page)
{
    page.list->SelectionChanged.connect([this, &page] { selectStoredFile(page); });
    page.add->Pressed.connect([this, &page] { importStoredFile(page); });
    page.remove->Pressed.connect([this, &page] {
        const int row = page.list->SelectedRowIndex();
        if (row < 0)
            return;
        const QString name = page.list->CellTextAt(row, 0);
        // The tests run from left to right: the user is asked to confirm only when the database is
        // free to carry the answer out.
        if (!name.isEmpty() && !imProgress::TellsThatTheDatabaseIsHeld() && page.store.confirmDeletion(name))
            page.store.remove(name);
        // The names are read again also after a refusal, so the list shows what is stored and not
        // what was asked for.
        loadStoredNames(page);
    });
    page.exportButton->Pressed.connect([this, &page] { exportStoredFile(page); });
    connectShowInScript(page.show, page.usedIn, page.list);
    if (page.run) {
        // This system has no AppleScript service.
        page.run->Pressed.connect([] { im::imMessageBox(imStrings::imScriptAppleScriptCannotRun()); });
    }
    if (page.family != FileFamily::templates)
        return;
    page.list->DropObject.connect([this, &page](DragItem& drag, int) {
        // The text is the mark that dragStoredFile puts on its drags. Without this test, a row let
        // go over its own list would be taken for a file to import.
        if (drag.TextAvailable() && drag.Text() == kOwnDragText)
            return;
        if (imProgress::TellsThatTheDatabaseIsHeld())
            return;
        std::vector<FolderItem> files;
        // The drag already stands on its first item, and NextItem moves on from it; a plain while
        // loop would skip that one. Items that are not files are left out.
        do {
            if (drag.FolderItemAvailable())
                files.push_back(drag.FolderItem());
        } while (drag.NextItem());
        // The first callback does what importStoredFile does after a save: it lists the names
        // again, then has the templates copied to the data folder. The second asks whether an
        // entry of the same name may be replaced.
        const bool stored = page.store.saveDroppedFiles(
            files,
            [this, &page] {
                loadStoredNames(page);
                imDB::imCopyTemplatesToDataFolder();
            },
            [&page](const QString& name) { return page.store.confirmReplacement(name); });
        if (!stored) {
            System::Beep();
            im::logEvent("[WindowScriptClass.imListboxTemplates.DropObject] dropped files not saved to database");
        }
    });
    // The list starts the drag once the pointer moves, so that a click only selects.
    page.list->AllowRowDragging = true;
    page.list->DragRow.connect([this, &page](DragItem& drag, int row) { return dragStoredFile(page, drag, row); });
}

void WindowScriptClass::showTemplatesPage()
{
    showFilesPage(*m_templates);
}

void WindowScriptClass::showAppleScriptsPage()
{
    showFilesPage(*m_appleScripts);
}

// Puts a page back to its empty state each time it is shown. Clearing loadedName matters most:
// otherwise choosing the same template again could return early in selectStoredFile, leaving the
// description and preview that were just emptied blank.
void WindowScriptClass::showFilesPage(FilesPage& page)
{
    page.copy.clear();
    page.loadedName.clear();
    page.description->SetText({});
    if (page.preview)
        page.preview->ClearPreview();
    if (page.source)
        page.source->SetText({});
    loadStoredNames(page);
}

void WindowScriptClass::loadStoredNames(FilesPage& page)
{
    // The rows go before the names are read, so when the store returns nothing the list is empty
    // and not out of date.
    page.list->RemoveAllRows();
    if (const auto names = page.store.names())
        for (const QString& name : *names)
            page.list->AddRow(name);
}

// Fills the page from the selected row: first the scripts that mention the file, then the buttons,
// then the file itself, loaded into page.copy. Export and drag work from that copy, so this method
// decides what they hand out.
void WindowScriptClass::selectStoredFile(FilesPage& page)
{
    const int row = page.list->SelectedRowIndex();
    const bool appleScripts = page.family == FileFamily::appleScripts;
    // Without a row only the buttons change. The description, the preview or source and the list
    // of scripts stay as they were until another file is chosen or the page is shown again.
    if (row < 0) {
        for (const auto& button : {page.exportButton, page.remove})
            button->SetEnabled(false);
        if (appleScripts)
            page.run->SetEnabled(false);
        return;
    }
    const QString name = page.list->CellTextAt(row, 0);
    if (name.isEmpty())
        return;
    fillUsedIn(page.usedIn, page.store.usedIn(name));
    for (const auto& button : {page.exportButton, page.remove})
        button->SetEnabled(true);
    // An AppleScript is loaded again at every selection, which replaces the text in the source
    // field, so Save is switched off with it. A template is spared the second load while its local
    // copy is still on disk.
    if (appleScripts) {
        page.run->SetEnabled(true);
        page.save->SetEnabled(false);
    } else if (text::same(page.loadedName, name) && page.copy.file() && page.copy.file().Exists()) {
        return;
    }
    // Two outcomes are kept apart: no result at all, and an entry without a file. Either way
    // loadedName becomes empty, so the next selection of that name tries to load it again; in the
    // second case the description is still shown.
    const auto loaded = page.store.load(name, page.copy);
    page.loadedName = loaded && loaded->file ? name : QString();
    if (!loaded)
        return;
    page.description->SetText(loaded->description);
    if (page.preview) {
        page.preview->SetPreviewFile(loaded->file);
        page.preview->RefreshPreview();
    }
    if (page.source)
        page.source->SetText(loaded->source);
}

// Takes one file chosen by the user into the store. The database is checked before the dialog
// opens, so that nobody picks a file in vain.
void WindowScriptClass::importStoredFile(FilesPage& page)
{
    const bool templates = page.family == FileFamily::templates;
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return;
    OpenFileDialog dialog;
    dialog.PromptText = templates ? arbStrings::Select_Template_to_impor() : arbStrings::Select_AppleScript_to_im();
    dialog.Title = dialog.PromptText;
    dialog.InitialFolder = SpecialFolder::Documents();
    if (!templates)
        dialog.Filter = {{"AppleScript", {"scpt", "applescript", "scptd", "app"}}};
    const FolderItem file = dialog.ShowModal();
    if (!file)
        return;
    const auto entry = scriptManager::entryOfFile(file);
    QString failure;
    // Kept at the question whether to replace it, the stored entry is what the user wants: no error.
    bool kept = false;
    const auto confirm = [&](const QString& name) {
        kept = !page.store.confirmReplacement(name);
        return !kept;
    };
    // A false result means either that the user declined the replacement or that saving failed.
    // Only the confirm callback knows which, so it leaves its answer in kept, and the message
    // appears for a real failure alone.
    if (!page.store.save(entry, confirm, &failure)) {
        if (kept)
            return;
        im::imMessageBox((templates ? arbStrings::ERROR_Template_not_impo_2() : arbStrings::ERROR_Script_not_import()) +
                         (failure.isEmpty() ? QString() : im::nl2() + failure));
        return;
    }
    loadStoredNames(page);
    // The entry of that name is another now: what was loaded of it is not shown again.
    if (text::same(page.loadedName, entry.name)) {
        // Without this, choosing the replaced template again would match loadedName, find the old
        // copy on disk and go on showing the former contents.
        page.copy.clear();
        page.loadedName.clear();
    }
    // This comes after the save, so that the copying already finds the new entry in the store.
    if (templates)
        imDB::imCopyTemplatesToDataFolder();
}

FolderItem WindowScriptClass::exportFolder(const QString& subfolder)
{
    const FolderItem documents = SpecialFolder::Documents();
    // The folder that the login makes for them.
    const FolderItem ownFolder = documents.Child("Kalvora Pro");
    // For "templates" the choice goes from that subfolder to the program's own folder and then to
    // the documents folder. An empty subfolder yields a null entry, which firstExisting passes
    // over.
    return firstExisting({subfolder.isEmpty() ? FolderItem() : ownFolder.Child(subfolder), ownFolder, documents});
}

// Writes out the local copy that the selection loaded, not a fresh read from the database. Without
// such a copy on disk it does nothing and shows no dialog.
void WindowScriptClass::exportStoredFile(FilesPage& page)
{
    const FolderItem copy = page.copy.file();
    if (!copy || !copy.Exists())
        return;
    const bool templates = page.family == FileFamily::templates;
    SaveFileDialog dialog;
    dialog.InitialFolder = exportFolder(templates ? "templates" : "scripts");
    dialog.PromptText = imStringsLogin::dlgFileSaveEnterFilename();
    dialog.SuggestedFileName = copy.Name();
    dialog.Title = templates ? arbStrings::Save_Template() : arbStrings::Save_AppleScript();
    const FolderItem target = dialog.ShowModal();
    if (!target)
        return;
    try {
        // The chosen file is replaced only by a complete copy.
        copy.CopyTo(target);
        // The date is set after the copying, since it belongs to the target file, which has to
        // exist first. An error here reaches the same message as one from the copying itself.
        target.SetModificationDateTime(copy.ModificationDateTime());
    } catch (const IOException& exception) {
        im::imMessageBox(exception.Message);
    }
}

bool WindowScriptClass::dragStoredFile(FilesPage& page, DragItem& drag, int row)
{
    // The row that was pressed, loaded now if it is not the one on display.
    const QString name = page.list->CellTextAt(row, 0);
    // This is the same test as in selectStoredFile: the name must match and the local copy must
    // still exist. Loading here replaces page.copy, so loadedName has to be updated along with it.
    if (!text::same(page.loadedName, name) || !page.copy.file() || !page.copy.file().Exists()) {
        const auto loaded = page.store.load(name, page.copy);
        page.loadedName = loaded && loaded->file ? name : QString();
    }
    // An empty loadedName means that the store gave no file for this row, so there is nothing to
    // drag.
    if (page.loadedName.isEmpty())
        return false;
    drag.SetFolderItem(page.copy.file());
    drag.SetText(kOwnDragText);
    return true;
}

void WindowScriptClass::releaseStoredFiles()
{
    // The pages may not have been created yet, hence the null test. loadedName is left alone:
    // selecting or dragging a template also checks that the copy exists, and loads it again if
    // not.
    for (FilesPage* page : {m_templates.get(), m_appleScripts.get()})
        if (page)
            page->copy.clear();
}

// ======== Where an item is used

void WindowScriptClass::fillUsedIn(const Ref<DesktopListBox>& list,
                                   const std::optional<std::vector<scriptManager::ScriptMention>>& mentions)
{
    // A missing result is treated like one without mentions: both leave the list empty.
    list->RemoveAllRows();
    for (const auto& mention : mentions.value_or(std::vector<scriptManager::ScriptMention>{})) {
        list->AddRow(mention.scriptName);
        // The guid, not the name, leads back to the script in showInScript, so two scripts of the
        // same name stay distinct. The index has to be read right after AddRow, while it still
        // means this row.
        list->SetRowTagAt(list->LastAddedRowIndex(), mention.guid);
    }
}

// Ties a Show button to two lists: it is enabled only while a script is selected in one and the
// searched item in the other. The template, AppleScript and property pages all use it.
void WindowScriptClass::connectShowInScript(const Ref<DesktopButton>& show, const Ref<DesktopListBox>& usedIn,
                                            const Ref<DesktopListBox>& source)
{
    // The controls belong to the window and live as long as it does, so the handlers hold them by address.
    const auto enable = [button = show.get(), used = usedIn.get(), named = source.get()] {
        button->SetEnabled(used->SelectedRowIndex() >= 0 && named->SelectedRowIndex() >= 0);
    };
    // Called once by hand, because no selection event has come yet: with both lists still empty,
    // the button starts disabled whatever state it was created in.
    enable();
    usedIn->SelectionChanged.connect(enable);
    source->SelectionChanged.connect(enable);
    show->Pressed.connect(
        [this, used = usedIn.get(), named = source.get()] { showInScript(refTo(used), refTo(named)); });
}

// Opens the selected script in the editor and searches there for the item's name. The selections
// are tested again here, so the method doesn't rely on the button's state.
void WindowScriptClass::showInScript(const Ref<DesktopListBox>& usedIn, const Ref<DesktopListBox>& source)
{
    const int usedRow = usedIn->SelectedRowIndex();
    const int sourceRow = source->SelectedRowIndex();
    if (usedRow < 0 || sourceRow < 0)
        return;
    const QString guid = usedIn->RowTagAt(usedRow).toString();
    // An empty guid, or one that is not among the window's rows, gives -1, and nothing is opened.
    const int row = guid.isEmpty() ? -1 : scriptManager::ScriptRecords::indexOfGuid(m_rows, guid);
    if (row < 0)
        return;
    // The script is picked and its tab brought forward before the search, which works on the text
    // then in the editor.
    pickScriptRow(row);
    imTabBarScriptSwitchTo(imStrings::imScriptPagePanelTab0());
    // sarWindow is a weak reference, so a search window that is already gone yields null here. One
    // that is still open is closed before the new one takes its place.
    if (const auto previous = sarWindow.lock())
        previous->Close();
    ScriptEditor->SetFocus();
    const auto search = makeWindow<SearchWindow>(ScriptEditor);
    sarWindow = search;
    search->FindField->SetText(source->CellTextAt(sourceRow, 0));
    search->DoFindText();
    search->Close();
}

// ======== Custom properties

void WindowScriptClass::createPropertiesPage()
{
    const auto on = [&](const char* name, QRect bounds, Lock locks, const QString& text, int tab,
                        const Ref<DesktopControl>& parent = {}) {
        return ControlDesign{name, bounds, locks, text, parent ? parent : imPagePanelScript, Page::properties,
                             {},   true,   true,  tab};
    };
    PropertiesLBLlist =
        add<DesktopLabel>(on("PropertiesLBLlist", {19, 40, 320, 20}, Lock::LT, arbStrings::Custom_properties(), 1));
    PropertiesLB = add<DesktopListBox>(on("PropertiesLB", {19, 72, 496, 603}, Lock::LTB, {}, 0));
    PropertiesLB->SetColumnCount(4);
    PropertiesLB->SetHasHeader(true);
    const QStringList headings = arbStrings::Name_Value_Type_Descript().split('\t');
    // value() returns an empty string for a missing entry, so a heading text with fewer than three
    // tabs leaves blank headers and does not fail.
    for (int column = 0; column < 4; ++column)
        PropertiesLB->SetHeaderAt(column, headings.value(column));
    // The fourth column, the description, has no width but is still needed: selectProperty and
    // imPropertiesSave read the text from there.
    PropertiesLB->SetColumnWidths("43%,43%,*,0");
    PropertiesLB->AllowResizableColumns = true;
    PropertiesLB->SetHasBorder(true);
    paintRowsAlternately(PropertiesLB);
    PropertiesPBRemove =
        add<DesktopButton>(on("PropertiesPBRemove", {19, 687, 120, 20}, Lock::LB, arbStrings::Remove(), 5));
    PropertiesPBRemove->SetEnabled(false);
    PropertiesPBSave = add<DesktopButton>(on("PropertiesPBSave", {395, 687, 120, 20}, Lock::LB, arbStrings::Save(), 6));
    // Save's enabled state is also the record of unsaved changes: closing the window and clicking
    // a tab both read it. Enabling or disabling it elsewhere therefore changes whether the user is
    // asked to save.
    PropertiesPBSave->SetEnabled(false);
    GroupBox1 =
        add<DesktopGroupBox>(on("GroupBox1", {539, 56, 365, 368}, Lock::LT, arbStrings::Properties_Editor(), 20));
    // The bounds are still counted from the page, not from the group: the group starts at 539 and
    // its first label at 551. GroupBox1 has to exist before the first call, or the controls would
    // go to the page panel.
    const auto inGroup = [&](const char* name, QRect bounds, const QString& text, int tab) {
        return on(name, bounds, Lock::LT, text, tab, GroupBox1);
    };
    add<DesktopLabel>(inGroup("PropertiesLBLType", {551, 90, 70, 20}, arbStrings::Type(), 10));
    PropertiesPOPType =
        add<DesktopPopupMenu>(inGroup("PropertiesPOPType", {625, 90, 110, 20}, kPropertyTypes.join('\n'), 7));
    // The row is chosen before the handlers are connected at the end of this method. Otherwise
    // enableSet could run while the fields it reads are still null.
    PropertiesPOPType->SetSelectedRowIndex(0);
    add<DesktopLabel>(inGroup("PropertiesLBLName", {551, 121, 70, 20}, arbStrings::Name(), 9));
    PropertiesTFName = add<DesktopTextField>(inGroup("PropertiesTFName", {625, 122, 200, 22}, {}, 6));
    add<DesktopLabel>(inGroup("PropertiesLBLValue", {551, 154, 70, 20}, "Value", 8));
    PropertiesTFValue = add<DesktopTextField>(inGroup("PropertiesTFValue", {625, 155, 200, 22}, {}, 5));
    PropertiesCB = add<DesktopCheckBox>(inGroup("PropertiesCB", {625, 155, 100, 20}, {}, 4));
    // The checkbox takes the same place as the value field, and enableSet shows one or the other.
    // It starts hidden because the type starts as "Text".
    PropertiesCB->SetVisible(false);
    // The keyboard reaches it too, and the tools read it as a button named by its help tag.
    PropertiesCVTextEditor = add<DesktopCanvasButton>(inGroup("PropertiesCVTextEditor", {829, 155, 22, 22}, {}, 2));
    PropertiesCVTextEditor->SetTooltip(arbStrings::Edit_Text());
    PropertiesLBLeditor =
        add<DesktopLabel>(inGroup("PropertiesLBLeditor", {855, 156, 48, 20}, arbStrings::Editor(), 0));
    PropertiesLBLeditor->SetTooltip(arbStrings::Edit_Text());
    add<DesktopLabel>(inGroup("PropertiesLBLDescription", {551, 197, 308, 20}, arbStrings::Description(), 12));
    PropertiesTADescription = add<DesktopTextArea>(inGroup("PropertiesTADescription", {551, 220, 339, 154}, {}, 11));
    PropertiesPBNew = add<DesktopButton>(inGroup("PropertiesPBNew", {551, 386, 120, 20}, arbStrings::New_(), 1));
    PropertiesPBSet = add<DesktopButton>(inGroup("PropertiesPBSet", {770, 386, 120, 20}, arbStrings::Set_(), 3));
    PropertiesPBSet->SetEnabled(false);
    PropertiesLBLUsing = add<DesktopLabel>(on("PropertiesLBLUsing", {539, 496, 455, 20}, Lock::LT, {}, 17));
    PropertiesLBScripts = add<DesktopListBox>(on("PropertiesLBScripts", {539, 528, 365, 147}, Lock::LTB, {}, 15));
    PropertiesLBScripts->SetHasBorder(true);
    // Its caption gets its text only once a property is chosen, after the labels have found their fields.
    PropertiesLBScripts->SetAccessibleLabel(*PropertiesLBLUsing);
    paintRowsAlternately(PropertiesLBScripts);
    PropertiesPBShowInScript =
        add<DesktopButton>(on("PropertiesPBShowInScript", {784, 687, 120, 20}, Lock::LB, arbStrings::Show(), 16));
    // Narrow, the editor's column moves left as far as the window is narrower than it needs, the list giving way.
    constexpr NarrowShare kBeyondTheColumn{kPropertiesSlack};
    // The share begins only after the 76 points to spare: with the window 100 narrower, the list
    // gives up 24 and the editor's column moves left by 24.
    narrows(PropertiesLB, {}, kBeyondTheColumn);
    for (const Ref<DesktopControl>& moved :
         {Ref<DesktopControl>(PropertiesPBSave), Ref<DesktopControl>(GroupBox1),
          Ref<DesktopControl>(PropertiesLBScripts), Ref<DesktopControl>(PropertiesPBShowInScript)})
        narrows(moved, kBeyondTheColumn, kBeyondTheColumn);
    // This caption reaches to 994, well past the group's right edge at 904, so its right side
    // gives way from the start while its left side moves with the column.
    narrows(PropertiesLBLUsing, kBeyondTheColumn, NarrowShare{});
    // The list's caption ends before the list's right edge: it narrows once the column comes up to it.
    narrows(PropertiesLBLlist, {},
            NarrowShare{kPropertiesSlack + PropertiesLB->Bounds().right() - PropertiesLBLlist->Bounds().right()});
    connectPropertiesPage();
}

// Lower case is for comparing only. setProperty reads the popup itself, so the list keeps the
// spelling "Integer".
QString WindowScriptClass::propertyType() const
{
    return PropertiesPOPType->SelectedRowText().toLower();
}

void WindowScriptClass::connectPropertiesPage()
{
    PropertiesLB->SelectionChanged.connect([this] { selectProperty(); });
    PropertiesPBNew->Pressed.connect([this] {
        // The row is deselected along with emptying the fields, so that they no longer stand for
        // an existing property. The chosen type stays.
        PropertiesLB->SetSelectedRowIndex(-1);
        PropertiesTADescription->SetText({});
        PropertiesTFName->SetText({});
        PropertiesTFValue->SetText({});
        PropertiesTFName->SetFocus();
    });
    PropertiesPBSet->Pressed.connect([this] { setProperty(); });
    PropertiesPBRemove->Pressed.connect([this] {
        const int row = PropertiesLB->SelectedRowIndex();
        if (row < 0 || imProgress::TellsThatTheDatabaseIsHeld() || !CustomPropertyStore::confirmDeletion())
            return;
        // Removal goes to the database at once, unlike Set, which waits for Save. The entry in
        // m_propertyRows is kept on purpose: the tags of the other rows are positions in that
        // vector, and erasing one would shift them.
        if (CustomPropertyStore::remove(PropertiesLB->CellTextAt(row, 0)))
            PropertiesLB->RemoveRowAt(row);
    });
    PropertiesPBSave->Pressed.connect([this] { imPropertiesSave(); });
    PropertiesPOPType->SelectionChanged.connect([this] { enableSet(SetRule::type); });
    PropertiesTFValue->TextChanged.connect([this] { enableSet(SetRule::value); });
    PropertiesTFName->TextChanged.connect([this] { enableSet(SetRule::name); });
    // Either state of the checkbox is a valid value, so there is nothing to check here. A missing
    // name is reported by setProperty.
    PropertiesCB->ValueChanged.connect([this] { PropertiesPBSet->SetEnabled(true); });
    // Returning true keeps the key out of the field, hence the negated tests. This filters typing
    // only: text set by the editor window does not pass through here, so enableSet checks the
    // whole value again.
    PropertiesTFValue->KeyDown.connect([this](const QString& key) {
        const QString type = propertyType();
        if (type == "integer")
            return !inputRules::isInt(key);
        if (type == "double")
            return !scriptManager::imIsDigit(key);
        return false;
    });
    PropertiesTFName->KeyDown.connect([](const QString& key) { return !im::isAnsiOrLegalCharacter(key); });
    PropertiesCVTextEditor->Paint.connect([this](Graphics& g) {
        g.SetDrawingColor(QColor(187, 187, 187));
        g.FillOval(1, 1, 20, 20);
        g.SetDrawingColor(Qt::white);
        g.SetFontName("Arial");
        g.SetBold(true);
        g.SetFontSize(12);
        g.DrawText(QString(QChar(0x2026)), 5, PropertiesCVTextEditor->Height() / 2.0 + 1);
    });
    PropertiesCVTextEditor->MouseDown.connect([this](int, int) {
        const auto editor = makeWindow<WindowInputTextArea>();
        editor->Prompt(PropertiesTFValue->Text(), PropertiesTFName->Text());
        editor->ShowModal(refTo(this));
        if (!editor->HasCanceled)
            PropertiesTFValue->SetText(editor->ReturnString);
        return true;
    });
    connectShowInScript(PropertiesPBShowInScript, PropertiesLBScripts, PropertiesLB);
}

// Reads the properties from the database and empties the editor. Changes not yet saved are lost,
// so propertiesTabClicked asks about them first.
void WindowScriptClass::imPropertiesInit()
{
    imPropertiesLoad();
    PropertiesLBScripts->RemoveAllRows();
    PropertiesTFName->SetText({});
    PropertiesTFValue->SetText({});
    PropertiesTADescription->SetText({});
    PropertiesLBLUsing->SetText(arbStrings::Scripts_using_property() + " : ");
}

void WindowScriptClass::imPropertiesLoad()
{
    const auto properties = CustomPropertyStore::load();
    // When loading fails, the list, its stored counterparts and the state of Save all stay as they
    // are.
    if (!properties)
        return;
    PropertiesLB->RemoveAllRows();
    // Both are emptied together, because each row's tag is an index into this vector.
    m_propertyRows.clear();
    // A loaded property starts with its shown and stored sides equal; from then on only the shown
    // side follows the user's changes.
    for (const auto& property : *properties)
        addPropertyRow({property, property});
    PropertiesPBSave->SetEnabled(false);
}

void WindowScriptClass::addPropertyRow(const scriptManager::PropertyRow& row)
{
    const auto& shown = row.shown;
    PropertiesLB->AddRow({shown.name, shown.value, shown.type, shown.description});
    // The tag finds the row's stored property however the list is sorted.
    PropertiesLB->SetRowTagAt(PropertiesLB->LastAddedRowIndex(), int(m_propertyRows.size()));
    m_propertyRows.push_back(row);
}

bool WindowScriptClass::imPropertiesSave()
{
    // The list holds what the user set; each row's stored side is what was loaded into it.
    std::vector<scriptManager::PropertyRow> rows;
    // The list may be sorted and rows may have been removed, so the row number says nothing about
    // the position in m_propertyRows; the tag does. The collected rows follow the order of the
    // list, which the loop after the save relies on.
    for (int row = 0; row < PropertiesLB->RowCount(); ++row) {
        scriptManager::PropertyRow property = m_propertyRows.at(size_t(PropertiesLB->RowTagAt(row).toInt()));
        // The property's fields run description, name, type, value, while the columns run name,
        // value, type, description; hence 3, 0, 2, 1.
        property.shown = {PropertiesLB->CellTextAt(row, 3), PropertiesLB->CellTextAt(row, 0),
                          PropertiesLB->CellTextAt(row, 2), PropertiesLB->CellTextAt(row, 1)};
        rows.push_back(std::move(property));
    }
    const bool saved = CustomPropertyStore::save(rows);
    // The rows written are stored now, also when another row failed.
    for (int row = 0; row < PropertiesLB->RowCount(); ++row)
        m_propertyRows.at(size_t(PropertiesLB->RowTagAt(row).toInt())).stored = rows.at(size_t(row)).stored;
    // After a failure the list is not loaded again, so the values that were not written remain
    // there for another try.
    if (!saved)
        return false;
    imPropertiesLoad();
    return true;
}

// Tells whether the window may close. Only one case holds it back: the user wants to save and
// saving fails. Any answer but yes gives up the changes.
bool WindowScriptClass::settlePropertiesBeforeClosing()
{
    if (!PropertiesPBSave->Enabled())
        return true;
    if (im::imMessageBox(arbStrings::Do_you_want_to_save_chan(), 36) == kAnswerYes && !imPropertiesSave())
        return false;
    PropertiesPBSave->SetEnabled(false);
    return true;
}

void WindowScriptClass::selectProperty()
{
    const int row = PropertiesLB->SelectedRowIndex();
    // Without a row the name and value fields keep their text; the New button empties them itself.
    if (row < 0) {
        PropertiesLBScripts->RemoveAllRows();
        PropertiesLBLUsing->SetText(arbStrings::Scripts_using_property() + " : ");
        PropertiesTADescription->SetText({});
    } else {
        const QString name = PropertiesLB->CellTextAt(row, 0);
        const QString value = PropertiesLB->CellTextAt(row, 1);
        const QString type = PropertiesLB->CellTextAt(row, 2);
        PropertiesTFName->SetText(name);
        PropertiesTFValue->SetText(value);
        PropertiesTADescription->SetText(PropertiesLB->CellTextAt(row, 3));
        const bool isBoolean = text::same(type, "boolean");
        if (isBoolean)
            PropertiesCB->SetValue(text::same(value, "true"));
        const int typeRow = PropertiesPOPType->indexOfRow(type);
        PropertiesPOPType->SetSelectedRowIndex(typeRow);
        // Going from one true property to another changes neither the type nor the checkbox, so
        // Set is enabled here and does not depend on their events.
        if (isBoolean)
            PropertiesPBSet->SetEnabled(true);
        PropertiesLBLUsing->SetText(arbStrings::Scripts_using_property() + " : " + name);
        fillUsedIn(PropertiesLBScripts,
                   scriptManager::ScriptRecords::mentioning(name, "WindowScriptClass.imPropertyAvailableIn"));
    }
    PropertiesPBRemove->SetEnabled(row >= 0);
}

// Decides whether Set is available; the rule names the field that changed. A change of value needs
// no name yet, since setProperty asks for one, while a change of name or type does. For an integer
// "12" is valid and "1.5" is not; for a double both are, and an empty number never is.
void WindowScriptClass::enableSet(SetRule rule)
{
    const QString type = propertyType();
    const bool isBoolean = type == "boolean";
    const bool numeric = type == "integer" || type == "double";
    const QString value = PropertiesTFValue->Text();
    const bool named = !PropertiesTFName->Text().trimmed().isEmpty();
    if (rule == SetRule::type) {
        // The element type is written out because the three members are references to different
        // control classes.
        for (const Ref<DesktopControl>& control :
             std::initializer_list<Ref<DesktopControl>>{PropertiesTFValue, PropertiesCVTextEditor, PropertiesLBLeditor})
            control->SetVisible(!isBoolean);
        PropertiesCB->SetVisible(isBoolean);
    }
    // Every rule checks the value against the type: a name typed beside an invalid number enables nothing.
    const bool validValue = !numeric || (isNumber(value) && (type != "integer" || !value.contains('.')));
    if (isBoolean)
        PropertiesPBSet->SetEnabled(true);
    else if (numeric)
        PropertiesPBSet->SetEnabled(validValue && (rule == SetRule::value || named));
    else
        PropertiesPBSet->SetEnabled(rule == SetRule::value || named);
}

// Takes the editor's fields into the list only; the database is untouched until Save. The name
// decides between changing a row and adding one, not the selection, so editing a selected
// property's name adds a second property and leaves the first.
void WindowScriptClass::setProperty()
{
    const QString type = PropertiesPOPType->SelectedRowText();
    const QString name = PropertiesTFName->Text();
    // The popup says "Boolean", so this relies on text::same ignoring case. For that type the
    // checkbox counts, and whatever the hidden text field holds is ignored.
    const QString value = text::same(type, "boolean") ? QString(PropertiesCB->Value() ? "true" : "false")
                                                      : PropertiesTFValue->Text().trimmed();
    if (name.isEmpty()) {
        im::imMessageBox(arbStrings::Please_enter_a_name_for());
        return;
    }
    const QString description = PropertiesTADescription->Text();
    for (int row = 0; row < PropertiesLB->RowCount(); ++row) {
        if (text::same(PropertiesLB->CellTextAt(row, 0), name)) {
            // Only the cells change. The row keeps its tag, and so its link to the stored property
            // it came from.
            PropertiesLB->SetCellTextAt(row, 1, value);
            PropertiesLB->SetCellTextAt(row, 2, type);
            PropertiesLB->SetCellTextAt(row, 3, description);
            PropertiesPBSave->SetEnabled(true);
            return;
        }
    }
    // No stored side marks a property that the database does not have yet. The order of the fields
    // is description, name, type, value.
    addPropertyRow({{description, name, type, value}, std::nullopt});
    PropertiesPBSave->SetEnabled(true);
}

void WindowScriptClass::propertiesTabClicked(const QString& caption)
{
    // Read once at the start, because a successful save loads the list again and turns Save off,
    // while the last step still needs to know that there were changes.
    const bool unsaved = PropertiesPBSave->Enabled();
    // Also before the properties page is loaded afresh, which would drop what was set. What could not be saved stays
    // in the list, and Save with it.
    if (unsaved && im::imMessageBox(arbStrings::Do_you_want_to_save_chan(), 36) == kAnswerYes && !imPropertiesSave())
        return;
    if (text::same(caption, imStrings::imScriptPagePanelTab2())) {
        imPropertiesInit();
        return;
    }
    // On the way to another tab the list is emptied, whether the changes were saved or declined;
    // coming back to the properties tab loads it again from the database.
    if (unsaved) {
        PropertiesLB->RemoveAllRows();
        m_propertyRows.clear();
        PropertiesPBSave->SetEnabled(false);
    }
}
