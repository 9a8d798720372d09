#include "windows/shell/boxes/data/data_box.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/helpers/record_scroller.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/texts/module_texts.h"
#include "core/texts/texts.h"
#include "model/lists/module_list.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/boxes/data/layout_guides.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

namespace {

constexpr int kTabWidth = 100;
constexpr int kRecordBrowserWidth = 190;
// Its four buttons and a display that still holds a count such as "12/345".
constexpr int kLeastRecordBrowserWidth = 150;

// The keys under which the lists' scripts are stored.
constexpr PerModule<const char*> kListGuids{{
    "6A035A77-F464-400A-B842-51580C8B9543",
    "BC24000D-840C-4073-A5EE-CACCCB45C17A",
    "0949392D-277A-4A89-96B9-2513294CF48C",
    "307B8D18-93F4-4BA0-8302-6B8A3B021BB7",
    "F4BB52B8-3D49-49D5-B3BC-9339E26B982F",
    "E55E3184-C923-4E7E-97A1-A4BA13BEC52F",
}};

imDataBox::Hooks& installedHooks()
{
    return hooks::stored<imDataBox::Hooks>();
}

} // namespace

void imDataBox::setHooks(Hooks hooks)
{
    installedHooks() = std::move(hooks);
}

const imDataBox::Hooks& imDataBox::hooks()
{
    return installedHooks();
}

// A drag handle that remembers where it was pressed, so that the box can tell a drag from a click.
class imCanvasDrag : public DesktopCanvas {
public:
    int LastMouseDownX = 0;
    int LastMouseDownY = 0;
};

imDataBox::imDataBox() : ModuleTabBox(488, 308)
{
    releaseOnClose(imListBoxDoubleClick, imDataboxDetailNormalViewMouseDown);
    currentIds.fill(-1);

    // From the bottom up: a scrolled page slides under the tab bar and the scroll bars.
    addDragCanvas();
    addPages();
    addTabBar(kTabWidth, 0, true);
    addRecordBrowser();
    m_minimumArea = std::make_unique<MinimumAreaLines>(*this);
    m_scroller = std::make_unique<DetailScroller>(*this, *PagePanelTop, *PagePanelTop->Parent());
    m_guides = std::make_unique<LayoutGuides>(*this, [this] { return contentBounds(); });
    addShadows();
    addMenuHandlers();
}

imDataBox::~imDataBox() = default;

// It lies under the page panel, which lets through the presses that hit no field.
void imDataBox::addDragCanvas()
{
    imCvDrag = add<imCanvasDrag>({.name = "imCvDrag", .bounds = contentBounds(), .locks = Lock::All, .visible = false});
    // It draws nothing: the tools find the fields above it where a point of the screen is asked for.
    imCvDrag->SetHiddenFromTools(true);
    imCvDrag->MouseDown.connect([this](int x, int y) {
        imCvDrag->LastMouseDownX = x;
        imCvDrag->LastMouseDownY = y;
        if (imUI::isLayouting() || imUI::isEditingRecord())
            return false;
        imDataboxDetailNormalViewMouseDown();
        return !IsContextualClick();
    });
    imCvDrag->MouseDrag.connect([this](int x, int y) {
        if (x != imCvDrag->LastMouseDownX || y != imCvDrag->LastMouseDownY)
            dragCurrentRecord(x, y);
    });
}

void imDataBox::addPages()
{
    const auto view =
        add<DesktopPagePanel>({.name = "imDetailScreenClip", .bounds = contentBounds(), .locks = Lock::All}, 1);
    PagePanelTop =
        add<imPagePanel>({.name = "PagePanelTop", .bounds = contentBounds(), .parent = view}, 2 * kModuleCount);
    PagePanelTop->IsNamedRoot = true;
    PagePanelTop->AcceptTextDrop();
    PagePanelTop->PanelChanged.connect([this] { pageChanged(); });
    for (const ModuleInfo& info : modules())
        addList(info);
}

void imDataBox::addList(const ModuleInfo& info)
{
    const imModul module = info.module;
    const auto list = add<ModuleList>({info.listBox, contentBounds(), Lock::All, {}, PagePanelTop, info.listPage});
    lists[module] = list;
    setUpList(*list, module);
    list->AllowResizableColumns = true;
    list->imName = info.listBox;
    list->ParentName = kMainWindowName;
    // Its script runs in this window, among its fields and functions.
    list->WindowName = kMainWindowName;
    list->GUID = kListGuids[module];
    list->HasScript = true;
    // A row shows a stored record, which only its detail screen changes: no cell of a module list is edited in place.
    list->imReadOnly = true;

    list->KeyUp.connect([this, module](const QString& key) {
        if (Keys::isReturnOrEnter(key))
            rememberSelectedRecord(module);
    });
    list->DoublePressed.connect([this, module] {
        if (rememberSelectedRecord(module))
            imListBoxDoubleClick();
    });
}

void imDataBox::addRecordBrowser()
{
    const QRect bounds(Width() - kRecordBrowserWidth, 0, kRecordBrowserWidth, imTitleBarHeight);
    imRecordBrowser =
        add<imRecordScroller>({.name = "imRecordBrowser", .bounds = bounds, .locks = Lock::TR, .visible = false});
    imRecordBrowser->ButtonClickFirst.connect([this] { imRecordScrollerClicked(Step::first); });
    imRecordBrowser->ButtonClickPrevious.connect([this] { imRecordScrollerClicked(Step::previous); });
    imRecordBrowser->ButtonClickNext.connect([this] { imRecordScrollerClicked(Step::next); });
    imRecordBrowser->ButtonClickLast.connect([this] { imRecordScrollerClicked(Step::last); });
    Resized.connect([this] { fitRecordBrowser(); });
}

void imDataBox::fitRecordBrowser()
{
    if (!imRecordBrowser->Visible()) {
        reserveBesideTabs(0);
        return;
    }
    // It gives up some of its width before the tabs' captions are cut: one whole tab stays beside it.
    const int width = std::clamp(Width() - leastRoomForTabs(), kLeastRecordBrowserWidth, kRecordBrowserWidth);
    if (width != imRecordBrowser->Width())
        imRecordBrowser->SetBounds({Width() - width, 0, width, imTitleBarHeight});
    // Beside the folders on a small screen the last tabs would lie under it, out of reach.
    reserveBesideTabs(width);
}

void imDataBox::addMenuHandlers()
{
    using Actions = imMenuToolbarActions;
    const std::pair<MenuItem, void (*)()> commands[] = {
        {MenuItem::DataExport, [] { MessageBox(arbStrings::Data_Export()); }},
        {MenuItem::ModifyLayoutAddress, Actions::imModifyLayout},
        {MenuItem::ModifyLayoutAddressCancel, Actions::imModifyLayoutCancel},
        {MenuItem::ModifyLayoutAddressSave, Actions::imModifyLayoutSave},
        {MenuItem::PopUpPrintLabels, [] { Actions::imFilePrintLabel(false); }},
    };
    for (const auto& [name, command] : commands)
        AddMenuHandler(name, [run = command] {
            run();
            return true;
        });
}

void imDataBox::onOpening()
{
    m_minimumArea->setMinimum({imUI::imDataBoxMinWidth, imUI::imDataBoxMinHeight});
    imDataBoxInsertScript = hooks().eventScript("DataBoxInsert");
    imDataBoxUpdateScript = hooks().eventScript("DataBoxUpdate");
    imDataBoxDeleteScript = hooks().eventScript("DataBoxDelete");
    imHandleScrollBars();
    ModuleTabBox::onOpening();
}

QString imDataBox::tabCaption(imModul module) const
{
    return moduleTexts::plural(module);
}

void imDataBox::imSetActiveModul(imModul module)
{
    if (module != imGetActiveModul())
        ++m_steppingStopped;
    if (const auto tab = tabOf(module)) {
        imTabBar1->imSetTab(*tab);
        hooks().showView(*tab);
    }
    updateRecordBrowser();
}

int imDataBox::imGetActivePanelValue() const
{
    return PagePanelTop->SelectedPanelIndex();
}

void imDataBox::SetimIsListView(bool isListView)
{
    m_isListView = isListView;
    // Only a record's screen takes the keys, and shows that it has them.
    SetAllowFocusRing(!isListView);
    imPaintShadow();
}

void imDataBox::pageChanged()
{
    const ModuleInfo* module = moduleByPage(imGetActivePanelValue());
    const bool isDetailPage = module && module->detailPage == imGetActivePanelValue();
    imCvDrag->SetVisible(isDetailPage);
    imCvDrag->SetEnabled(isDetailPage);
    imHandleScrollBars();
}
