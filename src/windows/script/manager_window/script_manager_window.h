// The script manager: a window in which an administrator edits one stored script at a time (its code in the code
// field, its name, trigger, context window, owning control and description), compiles and runs it against the main
// or the link window, and keeps the custom properties, document templates and AppleScripts that scripts use. A tab
// bar switches its pages; the help page shows the script reference that comes with the program.
//
// Every request opens a new window (WindowScriptClass::open); any number may be open, each numbered "#1", "#2" ... in
// its title and in the Window menus. The window keeps the script as it was last loaded or saved, and compares the
// form with it to tell whether there are unsaved changes; it asks before they would be lost, whichever way the
// window closes.
#pragma once

#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/window/window.h"
#include "windows/script/compiler_messages.h"
#include "windows/script/manager/custom_properties.h"
#include "windows/script/manager/stored_files.h"
#include "windows/script/script.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class DesktopButton;
class DesktopCanvas;
class DesktopCanvasButton;
class DesktopCheckBox;
class DesktopGroupBox;
class DesktopHTMLViewer;
class DesktopLabel;
class DesktopListBox;
class DesktopPagePanel;
class DesktopPopupMenu;
class DesktopScrollbar;
class DesktopTextArea;
class DesktopTextField;
class DesktopUpDownArrows;
class DragItem;
class Graphics;
class RichScriptField;
class SearchWindow;
class imButton;
class imComboBox;
class imPreviewContainer;
class imRecordScroller;
class imSplitter;
class imTabBar;

class WindowScriptClass : public DesktopWindow {
public:
    // The pages, by their index in the page panel; the library page has no tab.
    enum Page { script = 0, library = 1, properties = 2, templates = 3, appleScripts = 4, help = 5 };

    // The opening protocol of every opener: a new window for the record, on that page. Nil, and nothing shown, for a
    // user below the superuser level.
    static Ref<WindowScriptClass> open(const imScriptProperties& record, Page page = Page::script);
    // The code of a script file as a new, unsaved script.
    static Ref<WindowScriptClass> openWithCode(const QString& code);

    // Builds nothing for a user below the superuser level; isBuilt() tells.
    WindowScriptClass();
    ~WindowScriptClass() override;
    bool isBuilt() const { return m_built; }

    // ======== The record in the window (script_manager_lifecycle.cpp)

    // Puts the record into the form: an empty one (nothing but RunWindowName, DateUpdated or LastEditedBy set)
    // starts a new script. Asks nothing; its callers do that first.
    void imShow(const imScriptProperties& record);
    // By the tab's caption; an unknown caption shows the script page.
    void imTabBarScriptSwitchTo(const QString& caption);
    // "#2 - Invoice export", or "#2 - Script And Templates Manager" before a script is picked.
    QString imGetWindowMenuName() const;
    // File > Close and the Close button: asks about unsaved changes first.
    void DoWindowClose();
    void DoFilePrint();

    // ======== Unsaved changes (script_manager_changes.cpp)

    // Whether the form differs from the script as last loaded or saved; the name and the control name count only
    // with `allFields`. Case counts: an edit of letter case alone is a change.
    bool imContentHasChanged(bool allFields) const;
    // Whether any window of this kind holds changes that are not saved.
    static bool anyHoldsUnsavedChanges();
    // Asks Save, Discard or Cancel about unsaved changes, then shows the script picked in the name box. False when
    // the user cancelled, or when the save failed: the form then stays as it is.
    bool imScriptChangedCheck(bool allFields);
    void imScriptRunEnable(bool enable, int page);
    void imListErrorsClear();

    // ======== The script (script_manager_script.cpp)

    void imScriptNew();
    // Stores the form; false, with the reason shown, when nothing was stored. `name` stands for the name box's text.
    bool imScriptSave(const std::optional<QString>& name = std::nullopt);
    void imScriptDelete();
    // Shows the stored script of the window's GUID, when there is one.
    void imScriptLoad();
    // Runs or only compiles the code field's text in the context of the window that the form names, with the
    // compiler's messages in the error list.
    void runCode(bool precompileOnly);
    // A row in the error list for a message of the compiler; marks an error's line. Answers whether it is shown.
    bool addMessage(const CompilerMessage& message);
    // Tells a screen reader what the compile listed, if anything.
    void tellMessages() const;

    // ======== The custom properties (script_manager_pages.cpp)

    // Loads the properties page afresh.
    void imPropertiesInit();
    void imPropertiesLoad();
    bool imPropertiesSave();

    // ======== The script as last loaded or saved, the reference for the change test

    QString ScriptGUID() const { return m_script.GUID; }
    QString ScriptName() const { return m_script.ScriptName; }
    QString ScriptCode() const { return m_script.ScriptCode; }
    QString ScriptDescription() const { return m_script.Description; }
    QString ControlName() const { return m_script.ControlName; }
    QString ControlType() const { return m_script.ControlType; }
    qint64 RunOn() const { return m_script.RunOn; }
    // "WindowMain", "WindowLink" or empty.
    QString RunWindowName() const { return m_script.RunWindowName; }
    QString DateUpdated() const { return m_script.DateUpdated; }
    QString LastEditedBy() const { return m_script.LastEditedBy; }

    const QString& imWinCounter() const { return m_winCounter; }
    const QString& imWinSelectedScriptName() const { return m_selectedScriptName; }
    // From opening to closing: only then do compiler messages go into the error list.
    bool imEditorIsVisible = false;
    bool IsNewScript = false;
    // Once a record has been shown; the change test answers "unchanged" before.
    bool ScriptEditorIsVisible = false;
    // Once closing has begun: no more questions.
    bool WindowScriptIsClosing = false;
    WeakRef<SearchWindow> sarWindow;

    // ======== The controls, by their names

    Ref<imTabBar> imTabBarScript;
    Ref<imRecordScroller> imScriptBrowser;
    Ref<DesktopPagePanel> imPagePanelScript;

    // The script page
    Ref<DesktopLabel> Label2;
    Ref<imComboBox> coScriptName;
    Ref<DesktopLabel> Label1;
    Ref<DesktopPopupMenu> PopupMenuRunOn;
    Ref<DesktopLabel> Label3;
    Ref<DesktopTextField> tfControlName;
    Ref<DesktopLabel> Label4;
    Ref<imComboBox> coControlType;
    Ref<imSplitter> imSplitterScriptDetailsV;
    Ref<DesktopTextArea> taDescription;
    Ref<DesktopLabel> lblWindowName;
    Ref<DesktopPopupMenu> PopupMenuWindowName;
    Ref<DesktopLabel> lblGUID;
    Ref<DesktopTextField> tfGUID;
    Ref<DesktopLabel> lblGUID1;
    Ref<DesktopTextField> tfLastEdited;
    Ref<DesktopLabel> lblEditedBy;
    Ref<DesktopTextField> tfEditedBy;
    Ref<RichScriptField> ScriptEditor;
    Ref<DesktopScrollbar> VScrollbar;
    Ref<DesktopScrollbar> HScrollbar;
    Ref<imSplitter> imSplitterXojoScript;
    Ref<DesktopListBox> ErrorListbox;

    // The help page
    Ref<DesktopHTMLViewer> htmlViewHelp;

    // The custom properties page
    Ref<DesktopLabel> PropertiesLBLlist;
    Ref<DesktopListBox> PropertiesLB;
    Ref<DesktopButton> PropertiesPBRemove;
    Ref<DesktopButton> PropertiesPBSave;
    Ref<DesktopGroupBox> GroupBox1;
    Ref<DesktopPopupMenu> PropertiesPOPType;
    Ref<DesktopTextField> PropertiesTFName;
    Ref<DesktopTextField> PropertiesTFValue;
    Ref<DesktopCheckBox> PropertiesCB;
    Ref<DesktopCanvasButton> PropertiesCVTextEditor;
    Ref<DesktopLabel> PropertiesLBLeditor;
    Ref<DesktopTextArea> PropertiesTADescription;
    Ref<DesktopButton> PropertiesPBNew;
    Ref<DesktopButton> PropertiesPBSet;
    Ref<DesktopLabel> PropertiesLBLUsing;
    Ref<DesktopListBox> PropertiesLBScripts;
    Ref<DesktopButton> PropertiesPBShowInScript;

    // The bottom bar
    Ref<DesktopCheckBox> ShowInvisiblesCheckbox;
    Ref<DesktopCheckBox> LineNumberCheckbox;
    Ref<DesktopCheckBox> SoftwrapCheckbox;
    Ref<imButton> btnPrevious;
    Ref<imButton> btnNext;
    Ref<DesktopUpDownArrows> UpDownFont;
    Ref<DesktopLabel> LabelFontSze;
    Ref<DesktopButton> PushButtonDoScript;
    Ref<DesktopButton> PushButtonDoScriptPrecompile;
    Ref<DesktopButton> PushButtonListErrorsClear;
    Ref<DesktopTextField> tfColorPicker;
    Ref<DesktopButton> PushButtonScriptNew;
    Ref<DesktopButton> PushButtonScriptDelete;
    Ref<DesktopButton> PushButtonScriptSave;
    Ref<DesktopButton> PushButtonScriptCancel;

private:
    // The controls and differences of the templates page and the AppleScripts page, which work alike.
    struct FilesPage {
        explicit FilesPage(scriptManager::FileFamily kind) : family(kind), store(kind) {}

        scriptManager::FileFamily family;
        scriptManager::StoredFileStore store;
        scriptManager::EntryFile copy;
        Ref<DesktopListBox> list;
        Ref<DesktopListBox> usedIn;
        Ref<DesktopButton> add, remove, exportButton, show;
        Ref<DesktopTextArea> description;
        // AppleScripts only.
        Ref<DesktopTextArea> source;
        Ref<DesktopButton> run, save;
        // Templates only.
        Ref<imPreviewContainer> preview;
        // The entry whose copy is loaded.
        QString loadedName;
    };
    // Set while the form is filled from code, so that its change handlers do nothing.
    class FillingGuard {
    public:
        explicit FillingGuard(int& count) : m_count(count) { ++m_count; }
        FillingGuard(const FillingGuard&) = delete;
        ~FillingGuard() { --m_count; }

    private:
        int& m_count;
    };
    enum class SetRule { type, value, name };

    void onOpening() override;
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;
    // Tab goes into the code, so Ctrl+Tab leaves it for the next stop of the round, and Ctrl+Shift+Tab for the one
    // before.
    bool onKeyDown(const QString& key) override;

    // script_manager_width.cpp: narrower than its least width, as on a small screen, the window takes the difference
    // from the pages' columns, and shares what the bottom bar has among its buttons, instead of scrolling sideways.
    // A share of that difference, from `from` on and at most up to `upTo`, by which an edge of a control moves left.
    struct NarrowShare {
        int from = 0;
        int upTo = std::numeric_limits<int>::max();
        int of(int narrowing) const { return std::clamp(narrowing - from, 0, upTo - from); }
    };
    struct NarrowEdges {
        Ref<DesktopControl> control;
        std::optional<NarrowShare> left;
        std::optional<NarrowShare> right;
    };
    void narrows(const Ref<DesktopControl>& control, std::optional<NarrowShare> left, std::optional<NarrowShare> right);
    // Where the control stands in the bar of six columns, and in that of four to which it goes when narrower still.
    void inBarColumn(int column, const Ref<DesktopControl>& control, int narrowColumn, int narrowTop);
    void arrangeForWidth();
    // The splitter between the script's form and its description: its place, and the room it keeps right of it.
    static constexpr int kDetailsSplitterLeft = 348;
    static constexpr int kDetailsAfterArea = 500;
    // What the column right of the description has beyond the design's, which the description gives, so that the
    // GUID's 36 characters show whole in the font of its field.
    static constexpr int kGuidRoom = 122;
    // How much of the narrowing the description gives up, keeping 80 points; the column right of it gives the rest.
    static constexpr int kDescriptionNarrowing = 279 - kGuidRoom;
    // Narrower, the labels of that column keep this much beside their widest text, and this gap to the fields.
    static constexpr int kLabelTextSpare = 2;
    static constexpr int kLabelFieldGap = 4;

    // script_manager_window.cpp
    void CreateControls();
    void createScriptPage();
    void createBottomBar();
    void connectEvents();
    void fitToScreen();

    // script_manager_lifecycle.cpp
    void addMenuHandlers();
    void parkHelpViewer();
    void loadHelp();
    void setTitleFromSelection();
    // Sets the reference values and the form from a record. The code field re-indents the code, and the reference
    // is taken from what the field then holds, so that showing a script is no change.
    void putIntoForm(const imScriptProperties& record);
    void setRunWindowName(const QString& name);
    void rebuildTriggers();
    // Asks Save, Don't Save or Cancel before the window closes with unsaved changes; false keeps it open.
    bool mayClose();
    // "Do you want to save changes to this script ...?" with Save, the caption that drops them, and Cancel.
    static MessageDialog::Result askAboutUnsavedScript(const QString& dropCaption);

    // script_manager_changes.cpp
    QString editorText() const;
    // The form as a record, as it would be stored.
    imScriptProperties formRecord() const;
    // The question of imScriptChangedCheck, then `next` is shown.
    bool askBeforeLeaving(bool allFields, const std::optional<imScriptProperties>& next);
    void markChanged(bool full);
    void PopupMenuRunOn_Change();
    void coControlType_Change();
    void coScriptName_Change();
    void pickScriptRow(int row);
    // Selects the record's row in the name box without loading it again.
    void selectRowOf(const imScriptProperties& record);
    void loadScriptLists();

    // script_manager_script.cpp
    void showNewScript();
    void followInOtherWindows(const imScriptProperties& stored);
    void ErrorListbox_SelectionChanged();
    void ErrorListbox_RowExpanded(int row);
    bool ScriptEditor_PasteAction();
    bool ScriptEditor_ConstructContextualMenu(DesktopMenuItem& base);
    bool ScriptEditor_ContextualMenuAction(DesktopMenuItem& item);
    void changeFontSize(int step);
    void PushButtonScriptCancel_Pressed();
    void exportScript();

    // script_manager_pages.cpp
    void createFilePages();
    void connectFilesPage(FilesPage& page);
    void showTemplatesPage();
    void showAppleScriptsPage();
    void showFilesPage(FilesPage& page);
    void loadStoredNames(FilesPage& page);
    void selectStoredFile(FilesPage& page);
    void importStoredFile(FilesPage& page);
    void exportStoredFile(FilesPage& page);
    // Where an export's dialog opens: the program's own folder in the documents, in its `subfolder` where that exists.
    static FolderItem exportFolder(const QString& subfolder = {});
    // Fills the drag of a template row with its file; false when the entry cannot be written out.
    bool dragStoredFile(FilesPage& page, DragItem& drag, int row);
    void releaseStoredFiles();
    static void fillUsedIn(const Ref<DesktopListBox>& list,
                           const std::optional<std::vector<scriptManager::ScriptMention>>& mentions);
    // Show is there only while a row of both lists is picked, and opens that script.
    void connectShowInScript(const Ref<DesktopButton>& show, const Ref<DesktopListBox>& usedIn,
                             const Ref<DesktopListBox>& source);
    // Opens the script of the used-in list's row on the script page at the first mention of the source row's name.
    void showInScript(const Ref<DesktopListBox>& usedIn, const Ref<DesktopListBox>& source);
    void createPropertiesPage();
    void connectPropertiesPage();
    QString propertyType() const;
    void selectProperty();
    void enableSet(SetRule rule);
    void setProperty();
    void addPropertyRow(const scriptManager::PropertyRow& row);
    // A click on a tab: unsaved properties are saved or dropped first.
    void propertiesTabClicked(const QString& caption);
    // Asks about unsaved properties; false when they could not be saved.
    bool settlePropertiesBeforeClosing();

    imScriptProperties m_script;
    // The rows of the name box.
    std::vector<imScriptProperties> m_rows;
    // The messages of the error list; each row's tag is its index here.
    std::vector<CompilerMessage> m_messages;
    // What each row of the property list was loaded with, by the row's tag.
    std::vector<scriptManager::PropertyRow> m_propertyRows;
    std::unique_ptr<FilesPage> m_templates;
    std::unique_ptr<FilesPage> m_appleScripts;
    QString m_winCounter;
    QString m_selectedScriptName;
    // The row of the name box that was last accepted.
    int m_lastListIndex = -1;
    int m_filling = 0;
    bool m_built = false;
    std::vector<NarrowEdges> m_narrowEdges;
    // The controls of the bottom bar's columns, each with its designed place.
    struct BarPlace {
        int column;
        Ref<DesktopControl> control;
        QRect designed;
        int narrowColumn;
        int narrowTop;
        // The top of the design or of the four columns that the control was last given, from which its distance to
        // the bottom edge is told.
        int givenTop;
    };
    std::vector<BarPlace> m_barPlaces;
    // How much narrower than its least width the window is laid out for.
    int m_narrowing = 0;
};
