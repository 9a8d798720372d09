#include "windows/layout_editor/new_fields.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/drag/drag_item.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/moving.h"
#include "windows/layout_editor/property_sheets.h"
#include "windows/layout_editor/selection.h"
#include "windows/shell/link_window_face.h"

using imUI::imField;

namespace {

constexpr char kGroupBoxPrefix[] = "imGB_";
constexpr char kPanelBoxPrefix[] = "imPanelBox";
constexpr char kPanelBoxPages[] = "  PAGE 1  *PAGE 2*PAGE 3";
constexpr int kPanelBoxFallback = 10;

bool isLinkName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName);
}

// Older systems drew combo boxes taller.
int comboBoxHeight()
{
    return KalvoraApp::OSXVersion >= 10 ? 20 : 22;
}

QString uniqueName(const QString& proposed, const QString& column, const QString& logPrefix)
{
    if (proposed.isEmpty())
        return im::GetGUID();
    const QString sql = "SELECT 1 FROM screen_fields WHERE " + column + " = ? COLLATE NOCASE LIMIT 1";
    try {
        for (qint64 n = 0;; ++n) {
            const QString candidate = n == 0 ? proposed : proposed + QString::number(n);
            const auto rows = imDB::imTempTables->SelectSQL(sql, {candidate});
            if (!rows)
                return im::GetGUID();
            if (rows->RowCount() == 0)
                return candidate;
        }
    } catch (const DatabaseException& error) {
        im::logError(logPrefix + " imTempTables.ErrorMessage: " + error.Message + "; SQL : " + sql);
        return im::GetGUID();
    }
}

// "adr" .. "loc" on the main window's screens, "lnk_p03" on page 3 of the link window's.
QString moduleCode(const QString& modul, int page)
{
    if (const ModuleInfo* info = moduleByWord(modul))
        return info->code;
    if (text::startsWith(modul, "link"))
        return "lnk_p" + QString::number(page).rightJustified(2, u'0');
    return {};
}

} // namespace

struct imDropLayoutObject::Kind {
    const char* word;
    // The name under which a failure is logged.
    const char* creator;
    const char* controlType;
    const char* prefix;
    // Lists end in "_List" instead of "_Field".
    bool isList;
    // Empty for a field without a column.
    const char* columnType;
    int width;
    int height;
    void (*preset)(imField& field);
};

namespace {

using Kind = imDropLayoutObject::Kind;

void nothing(imField&) {}

const Kind kKinds[] = {
    {"imLabel", "imCreateLabel", "caption", "imST_", false, "", imUI::imLabelWidth, imUI::imLabelHeight,
     [](imField& field) {
         field.Caption = "caption";
         field.SortType.clear();
         field.IsSearchField = false;
         field.UseFocusRing = false;
     }},
    {"imTextField", "imCreateTextField", "text", "imTF_", false, "text", imUI::imTextFieldWidth,
     imUI::imTextFieldHeight, nothing},
    {"imTextArea", "imCreateTextArea", "textarea", "imTA_", false, "text", imUI::imTextAreaWidth,
     imUI::imTextAreaHeight, nothing},
    {"imComboBox", "imCreateCombobox", "combobox", "imCO_", false, "text", imUI::imTextFieldWidth, 0,
     [](imField& field) {
         field.Height = comboBoxHeight();
         field.AutoComplete = true;
     }},
    {"imPopupMenu", "imCreatePopupMenu", "popup", "imPO_", false, "text", imUI::imTextFieldWidth,
     imUI::imTextFieldHeight, [](imField& field) { field.AutoComplete = true; }},
    {"imCheckBox", "imCreateCheckbox", "checkbox", "imCB_", false, "boolean", imUI::imTextFieldWidth,
     imUI::imTextFieldHeight, [](imField& field) { field.Caption = "checkbox"; }},
    {"imRadioButton", "imCreateRadioButton", "radiobutton", "imRB_", false, "boolean", imUI::imTextFieldWidth,
     imUI::imTextFieldHeight,
     [](imField& field) {
         field.Caption = "radiobutton";
         field.IsSearchField = false;
     }},
    {"imDateControl", "imCreateDateControl", "date", "imDC_", false, "date", 150, 23,
     [](imField& field) {
         field.Bool2 = true;
         field.SortType.clear();
         field.IsSearchField = false;
     }},
    {"imCanvas", "imCreateCanvas", "picture", "imCV_", false, "blob", 135, 172,
     [](imField& field) {
         field.HelpTag = "Drop a picture";
         field.SortType.clear();
         field.IsSearchField = false;
     }},
    {"imFilebox", "imCreateFilebox", "filebox", "imFB_", true, "text", 450, 150,
     [](imField& field) {
         field.SortType.clear();
         field.IsListField = true;
         field.ReadOnly = true;
         field.HasScript = true;
         field.AutoComplete = true;
         field.Bool1 = true;
         field.Bool2 = true;
         field.Value1 = 5;
         field.Value2 = 1;
         field.Value3 = 2;
         field.FieldNames = "GUID*Name*Size*Modified*By";
         field.Text1 = "0,190,70,130,*";
         field.DefaultValue = "GUID\tName\tSize\tModified\tBy";
     }},
    {"imListbox", "imCreateListbox", "listbox", "imLB_", true, "text", 300, 100,
     [](imField& field) {
         field.SortType.clear();
         field.IsSearchField = false;
         field.ReadOnly = true;
         field.HasScript = true;
         field.Value1 = 3;
         field.Text1 = "20,*,10%";
         field.DefaultValue = "A\tB\tC";
         field.Bool2 = true;
         field.Bool1 = true;
         field.AutoComplete = true;
         field.Value3 = 2;
         field.Text3 = "1";
     }},
    {"imPanelBox", "imCreatePanelBox", "panelbox", kPanelBoxPrefix, false, "", imUI::imPanelBoxWidth,
     imUI::imPanelBoxHeight,
     [](imField& field) {
         field.Priority = -100;
         field.SortType.clear();
         field.IsSearchField = false;
         field.FieldNames = kPanelBoxPages;
     }},
    {"imQuicklook", "imCreateQuicklook", "quicklook", "imQL_", false, "", 200, 200,
     [](imField& field) {
         field.Priority = 0;
         field.SortType.clear();
         field.IsSearchField = false;
         field.Text1 = "&cE6E6E600";
         field.Text2 = "&cB3B3B300";
         field.Value1 = 1;
         field.Value2 = 70;
     }},
    {"imGroupBox", "imCreateGroupBox", "groupbox", kGroupBoxPrefix, false, "", imUI::imPanelBoxWidth,
     imUI::imPanelBoxHeight, [](imField& field) { field.IsSearchField = false; }},
    {"imSeparator", "imCreateSeparator", "separator", "imSE_", false, "", 64, 4,
     [](imField& field) {
         field.Priority = 0;
         field.SortType.clear();
         field.IsSearchField = false;
         field.UseFocusRing = false;
     }},
    {"imRoundRectangle", "imCreateRoundRectangle", "roundrectangle", "imRR_", false, "", imUI::imPanelBoxWidth,
     imUI::imPanelBoxHeight,
     [](imField& field) {
         field.Priority = 0;
         field.SortType.clear();
         field.IsSearchField = false;
         field.UseFocusRing = false;
         field.Text1 = "&cE6E6E600";
         field.Text2 = "&cB3B3B300";
         field.Value1 = 1;
         field.Value2 = 25;
         field.Value3 = 25;
     }},
    {"imScriptButton", "imCreateScriptButton", "scriptbutton", "imSB_", false, "", 80, 20,
     [](imField& field) {
         field.Caption = QString(QChar(0x2023));
         field.IsSearchField = false;
         field.HelpTag = "Right-Click for Edit Menu";
         field.HasScript = true;
         field.Bool3 = true;
     }},
};

// The number of the control among those of its kind on its window, counting it: what names the field.
int numberInSet(const ScreenWindow& window, FieldControl& control)
{
    const QString set = control.control().Name();
    return int(
        std::ranges::count_if(window.fields(), [&](const auto& field) { return field->control().Name() == set; }));
}

} // namespace

imDropLayoutObject::imDropLayoutObject(const DragItem& item, int, int panelIndex, const QString& windowName,
                                       const QString& containerName)
    : typeWord(item.Text()), PanelIndex(panelIndex), PanelName(containerName), pWinName(windowName)
{
    const bool isLink = isLinkName(windowName);
    if (const auto main = ScreenWindow::main(); isLink && main)
        main->SetChanged(true);
    X = item.DropLeft();
    Y = item.DropTop() + imUI::imDropLayoutYOffset;
    if (!isLink)
        return;
    // The drop position counts from the control that took the drop: a panel box, which counts from the page panel
    // of the screens, lands at the pointer with it as it stands. A field on the screen itself counts from the top of
    // the window as it stands unscrolled.
    const auto link = Main::linkFace();
    if (text::same(typeWord, "imPanelBox")) {
        Y = item.DropTop();
    } else if (containerName.isEmpty() && link) {
        Y = item.DropTop() + link->imPagePanelLink->Top() + link->screenScrollOffset().y();
    } else if (text::startsWith(containerName, "imPanel") || text::startsWith(containerName, "imGB")) {
        Y = item.DropTop();
    }
}

void imDropLayoutObject::imDropObject()
{
    if (imScreenEditor::imHistoryBusy())
        return;
    const imScreenEditor::HistoryStep step;
    const auto kind = std::ranges::find_if(kKinds, [&](const Kind& each) { return text::same(each.word, typeWord); });
    if (kind != std::end(kKinds) && !containerRefuses(*kind))
        create(*kind);
}

// A group box goes on a screen or into a panel box, a panel box only on a screen.
bool imDropLayoutObject::containerRefuses(const Kind& kind) const
{
    const bool inGroupBox = text::startsWith(PanelName, kGroupBoxPrefix);
    if (text::same(kind.word, "imGroupBox"))
        return inGroupBox;
    if (text::same(kind.word, "imPanelBox"))
        return inGroupBox || text::startsWith(PanelName, kPanelBoxPrefix);
    return false;
}

void imDropLayoutObject::create(const Kind& kind)
{
    const bool isLink = isLinkName(pWinName);
    const auto window = isLink ? ScreenWindow::link() : ScreenWindow::main();
    if (!window || (isLink && !Main::linkFace()))
        return;
    const bool isPanelBox = text::same(kind.word, "imPanelBox");
    const bool isGroupBox = text::same(kind.word, "imGroupBox");

    const auto field = makeRef<imField>();
    const auto control = window->createField(kind.controlType);
    QString modul;
    QString table;
    if (isLink) {
        modul = table = Main::linkFace()->imLinkGetActiveModulName();
    } else {
        const LayoutSurface& surface = *LayoutSurface::current;
        modul = surface.shownScreen();
        table = surface.shownTable();
    }

    const int number = numberInSet(*window, *control);
    const int panelBoxes = int(window->fieldsOf<imPanelBox>().size());
    const QString suffix = kind.isList ? "_List" : "_Field";
    const QString proposed = isPanelBox
                                 ? kPanelBoxPrefix + QString::number(panelBoxes)
                                 : kind.prefix + moduleCode(modul, PanelIndex) + suffix + QString::number(number);
    field->ScreenFieldName = GetUniqueFieldName(proposed);
    if (*kind.columnType) {
        field->DBTableName = table;
        field->DBFieldName = GetUniqueDBFieldName("DBField" + QString::number(number));
        field->DBFieldType = kind.columnType;
    }

    field->ControlType = kind.controlType;
    field->PanelIndex = PanelIndex;
    field->GUID = im::GetGUID();
    field->Priority = 2;
    field->SortType = "text";
    field->WindowName = isLink ? kLinkWindowName : kMainWindowName;
    field->imModul = modul;
    field->IsSearchField = true;
    field->ListColumnIdx = -1;
    field->x = X;
    field->y = Y;
    field->Width = kind.width;
    field->Height = kind.height;
    field->Visible = true;
    field->Enabled = true;
    field->TabIndex = isPanelBox ? panelBoxes : number;
    field->UseFocusRing = true;
    field->ParentName = PanelName.isEmpty() ? (isLink ? kLinkRootName : kMainRootName) : PanelName;
    kind.preset(*field);
    if (isGroupBox) {
        field->Priority = -90;
        if (text::startsWith(PanelName, kPanelBoxPrefix))
            if (const auto box = window->find<imPanelBox>(PanelName); box && box->FldProperties)
                field->Priority = box->FldProperties->Priority + 1;
    }
    if (isPanelBox) {
        const int tabs = isLink ? 0 : LayoutSurface::current->tabsHeight();
        field->x = X >= 1 ? X : kPanelBoxFallback;
        field->y = tabs + (Y >= 1 ? Y : kPanelBoxFallback);
    }

    field->obj = control;
    try {
        imUI::imDetailScreens().imSetObjectProperties(field, true);
    } catch (const RuntimeException&) {
        // A field that its container cannot take leaves nothing behind.
        if (const auto overlay = field->ov.lock())
            overlay->Close();
        control->control().Close();
        throw;
    }
    try {
        imDB::imTempTables->AddRow("screen_fields", field->toRow());
        imScreenEditor::imCommitLayoutMemory();
        imScreenEditor::imHistoryChanged();
    } catch (const DatabaseException& error) {
        imScreenEditor::imHistoryFailed();
        im::logError(QString("[imDropLayoutObject.") + kind.creator + "] imTempTables.ErrorMessage: " + error.Message);
    }

    const QString overlayName = LayoutOverlay::nameFor(field->ScreenFieldName);
    if (isLink)
        imScreenEditor::DoClearOtherSelectedOverlaysWindowLink(overlayName);
    else
        imScreenEditor::DoClearOtherSelectedOverlays(overlayName);
    imScreenEditor::showPropertySheet(*control);
    window->SetChanged(true);
    if (const auto main = ScreenWindow::main())
        main->SetChanged(true);
    if (const auto overlay = field->ov.lock())
        overlay->Refresh(true);
    created = field;
}

QString imDropLayoutObject::GetUniqueFieldName(const QString& proposed)
{
    return uniqueName(proposed, "ScreenFieldName", "[imDropLayoutObject.GetUniqueFieldName]");
}

QString imDropLayoutObject::GetUniqueDBFieldName(const QString& proposed)
{
    return uniqueName(proposed, "DBFieldName", "[imDropLayoutObject.GetUniqueDBFieldName]");
}

namespace imScreenEditor {

QString GetUniqueDBFieldName(const QString& proposed)
{
    return uniqueName(proposed, "DBFieldName", "[imScreenEditor.GetUniqueDBFieldName]");
}

namespace {

// How far from the top left of what can be seen, of a container's inside or below a field a new field stands when the
// keyboard adds it; a group box's caption stands above its inside.
constexpr QPoint kKeyboardInset(20, 20);
constexpr QPoint kInsideGroupBox(10, 24);
constexpr QPoint kInsidePage(10, 10);
constexpr int kBelowField = 8;

// What takes a new field from the keyboard: the screen's page panel, a group box or a panel box, as a drop would, and
// where the new control's top left is to stand, in window coordinates.
struct KeyboardDrop {
    Ref<DesktopControl> receiver;
    QPoint at;
    // Whether it goes on the screen where nothing chose its place, and so must find room.
    bool findsRoom = false;
};

// The overlay of the designed screen that is selected, if exactly one is.
Ref<LayoutOverlay> onlySelected(const ScreenWindow& window)
{
    Ref<LayoutOverlay> found;
    for (const auto& overlay : window.controlsOf<LayoutOverlay>()) {
        if (!overlay->fld || !overlay->Visible() || !overlay->Selected())
            continue;
        if (found)
            return {};
        found = overlay;
    }
    return found;
}

// Below the fields that lie directly on the page shown, where it can be seen, else at the top left of what is seen.
QPoint freeSpotOnScreen(const ScreenWindow& window, const QString& windowName)
{
    const QRect seen = imLayoutViewport(windowName);
    int bottom = seen.top() + kKeyboardInset.y() - kBelowField;
    for (const auto& overlay : window.controlsOf<LayoutOverlay>())
        if (const auto control = overlay->childControl.lock();
            control && overlay->fld && overlay->Visible() && overlay->IsOnTopPanel)
            bottom = std::max(bottom, control->originInWindow().y() + control->Height());
    const int top = bottom + kBelowField;
    return {seen.left() + kKeyboardInset.x(),
            top + kKeyboardInset.y() < seen.bottom() ? top : seen.top() + kKeyboardInset.y()};
}

// Where the field that was made can be seen and covers no other field of the page shown: where it is meant to stand if
// that is so, else the first such place from the top left of what is seen, row by row; nothing where there is none.
std::optional<QPoint> roomOnScreen(const ScreenWindow& window, const QString& windowName, const DesktopControl& made,
                                   QPoint meant)
{
    constexpr int kStep = 10;
    const QRect seen = imLayoutViewport(windowName).adjusted(kKeyboardInset.x(), kKeyboardInset.y(), 0, 0);
    std::vector<QRect> taken;
    for (const auto& overlay : window.controlsOf<LayoutOverlay>())
        if (const auto control = overlay->childControl.lock();
            control && control.get() != &made && overlay->fld && overlay->Visible() && overlay->IsOnTopPanel)
            taken.emplace_back(QRect(control->originInWindow(), QSize(control->Width(), control->Height()))
                                   .adjusted(-kBelowField, -kBelowField, kBelowField, kBelowField));
    const auto isFree = [&](QPoint at) {
        const QRect wanted(at, QSize(made.Width(), made.Height()));
        return seen.contains(wanted) &&
               std::ranges::none_of(taken, [&](const QRect& other) { return other.intersects(wanted); });
    };
    if (isFree(meant))
        return meant;
    for (int y = seen.top(); y + made.Height() <= seen.bottom(); y += kStep)
        for (int x = seen.left(); x + made.Width() <= seen.right(); x += kStep)
            if (isFree({x, y}))
                return QPoint(x, y);
    return std::nullopt;
}

KeyboardDrop keyboardDropFor(const ScreenWindow& window, const QString& windowName, const QString& typeWord)
{
    const KeyboardDrop onScreen{window.screenRoot(), freeSpotOnScreen(window, windowName), true};
    const auto anchor = onlySelected(window);
    const auto control = anchor ? anchor->childControl.lock() : nullptr;
    if (!control)
        return onScreen;
    const bool isGroupBox = text::same(typeWord, "imGroupBox");
    const bool isPanelBox = text::same(typeWord, "imPanelBox");
    if (const auto box = control.as<imGroupBox>(); box && !isGroupBox && !isPanelBox)
        return {box, box->originInWindow() + kInsideGroupBox};
    if (const auto box = control.as<imPanelBox>(); box && !isPanelBox && box->PagePanel1)
        return {box, box->PagePanel1->originInWindow() + kInsidePage};

    const QString& parent = anchor->fld->ParentName;
    Ref<DesktopControl> container = window.screenRoot();
    if (const auto box = window.find<imGroupBox>(parent)) {
        if (isGroupBox || isPanelBox)
            return onScreen;
        container = box;
    } else if (const auto box = window.find<imPanelBox>(parent)) {
        if (isPanelBox)
            return onScreen;
        container = box;
    } else if (!text::same(parent, kMainRootName) && !text::same(parent, kLinkRootName)) {
        // A tab panel takes no new field.
        return onScreen;
    }
    // Where it could not be seen, it goes where the screen has room.
    const QPoint below = control->originInWindow() + QPoint(0, control->Height() + kBelowField);
    if (!imLayoutViewport(windowName).contains(below + kKeyboardInset))
        return onScreen;
    return {container, below};
}

} // namespace

bool addFromToolbox(const QString& typeWord)
{
    const DesignedScreen designed = designedScreen();
    if (!imUI::isLayouting() || !designed.window || imHistoryBusy())
        return false;
    ScreenWindow& window = *designed.window;
    const KeyboardDrop place = keyboardDropFor(window, designed.windowName, typeWord);
    if (!place.receiver)
        return false;
    const auto before = window.fields();
    const HistoryStep step;
    // Delivered as a drag released there would be, so that it is the drop's own rules that make the field.
    DragItem drag;
    drag.SetText(typeWord);
    const QPoint inReceiver = place.at - place.receiver->originInWindow();
    drag.SetDropLeft(inReceiver.x());
    drag.SetDropTop(inReceiver.y());
    place.receiver->deliver([&] { place.receiver->onDropObject(drag, DragItem::DragActionCopy); });

    Ref<FieldControl> made;
    for (const auto& field : window.fields())
        if (std::ranges::find(before, field) == before.end())
            made = field;
    const auto overlay = made && made->FldProperties ? made->FldProperties->ov.lock() : nullptr;
    if (!overlay)
        return bool(made);
    // A drop adds its own offsets; the field moves, as the arrow keys move it, to where it is meant to stand. On a
    // page without room below its fields that is where it is seen and free, as the place of a drop would be.
    const QPoint stands = made->control().originInWindow();
    const QPoint meant = place.findsRoom
                             ? roomOnScreen(window, designed.windowName, made->control(), place.at).value_or(place.at)
                             : place.at;
    if (stands != meant) {
        DoMoveOverlays(meant.x() - stands.x(), meant.y() - stands.y());
        showPropertySheet(*made);
    }
    overlay->SetFocus();
    return true;
}

} // namespace imScreenEditor
