// The central box of the main window. For the active module it shows the list of records or the designed detail screen,
// which it scrolls when the box is too small for it.
//
// The owner connects to `lists[module]` (SelectionChanged, MouseDown, MouseUp, KeyDown, CellPressed, HeaderPressed,
// DragRow, the drag events, ColumnsResized, imRowsAdded, imRowsCleared) and to the drag events of PagePanelTop. Key
// releases in the lists, the tab bar and the fields arrive at the box's own KeyUp. The record browser, the rulers, the
// guides and the delimiters work without the owner, and the box sets its own tabs, fonts and background.
#pragma once

#include "controls/screens/screen_clearing.h"
#include "platform/base/hook.h"
#include "windows/shell/boxes/box.h"

#include <QMargins>

#include <functional>
#include <memory>
#include <optional>

class DetailScroller;
class LayoutGuides;
class MinimumAreaLines;
class imCanvasDrag;
class imCanvasShadow;
class imListbox;
class imPagePanel;
class imRecordScroller;
class imScript;

namespace imUI {
class imField;
}

class imDataBox : public ModuleTabBox {
public:
    enum class Step { first, previous, next, last };

    // What the box asks of the rooms above it, which say how at start-up (installProgramWindows). A call of one that
    // is not set throws, naming it.
    struct Hooks {
        // The view state: shows the page and the folder trees of the module on that tab (imUI::imSetDataBoxView).
        Hook<"imDataBox::showView", void(int tabIndex)> showView;
        // The scripts: that of one of the box's events, "DataBoxInsert" and the others, run in the main window.
        Hook<"imDataBox::eventScript", Ref<imScript>(const QString& eventName)> eventScript;
        // The controllers of the modules' records: the row of the record shown ahead of it in the list's last fill, or
        // none (imUI_ToSQL::rowShownAhead), a step of `by` rows from there, loading a record into the detail screen,
        // and the focus on its first field.
        Hook<"imDataBox::rowShownAhead", std::optional<int>(imModul module)> rowShownAhead;
        Hook<"imDataBox::stepFromRowShownAhead", void(imModul module, int by)> stepFromRowShownAhead;
        Hook<"imDataBox::fillDetail", void(imModul module, const QString& id)> fillDetail;
        Hook<"imDataBox::setFirstFocus", void(imModul module)> setFirstFocus;
        // Once the box has emptied the module's screen: its controller forgets the record, and the fields are enabled
        // again when the next one is loaded.
        Hook<"imDataBox::screenCleared", void(imModul module)> screenCleared;
    };
    static void setHooks(Hooks hooks);
    static const Hooks& hooks();

    imDataBox();
    ~imDataBox() override;

    // Shows the module's tab and page; a module without a tab keeps the one shown. Both bring the record browser up to
    // date.
    void imSetActiveModul(imModul module);
    Ref<imListbox> imGetActiveListbox() const { return lists[imGetActiveModul()]; }
    int imGetActivePanelValue() const;
    bool imHasRecords() const;
    bool imSelectedRecordAvailable() const;
    // In the detail view, after a deletion: the row of the record shown ahead of it in a list that still fills. Until
    // the row comes and is selected, the record stands for it, as if it were selected.
    std::optional<int> rowShownAhead() const;
    qint64 imGetCurrentID() const { return currentIds[imGetActiveModul()]; }
    // Of the detail screen's Linkbox field; empty if it has none.
    QString imGetCurrentLinkText() const;
    // Tells the assistive tools which record the detail screen now shows, by its name in link lists, as a record is
    // opened or stepped to: what has the keys then reads as the module shown, and the fields only as Tab comes to them.
    void announceRecordShown() const;

    // Only says which view is shown; the page is chosen by imUI::imSetDataBoxView and the controllers.
    bool imIsListView() const { return m_isListView; }
    void SetimIsListView(bool isListView);

    // Empties and disables the fields of a detail screen, or those of all screens and the six lists too. Both do
    // nothing unless the user is browsing. A date field that may be empty keeps today's day behind its box where one
    // screen is cleared, and the day it had where all are.
    void imClearFields(imModul module);
    void imClearAllFields();
    // The fields of all screens as imClearAllFields() empties them, the lists left as they are.
    void imClearAllScreens();

    // In the detail view, unless a record or the layout is being edited: moves the selection and loads that record. The
    // last row of a list that still fills is chosen once it has come, without waiting for it, unless the user has
    // chosen another row, begun an edit or left the detail view or the module meanwhile, even if back since, or is
    // being asked something when it comes.
    void imRecordScrollerClicked(Step step);
    // Shows the position of the selected row in the record browser, or hides that where stepping is not possible.
    void updateRecordBrowser();
    // While a record or the layout is being edited.
    void hideRecordBrowser();
    // Narrower beside the folders at double size, and the tabs beside it.
    void fitRecordBrowser();
    // The keys of the detail view: Escape, Tab and the arrows.
    void imKeyPressed(const QString& key);

    // The fields whose extent decides how large a detail screen is.
    void imResetDetailWidths();
    void imRegisterDetailWidthField(const Ref<imUI::imField>& field);
    // Lays out page panel, scroll bars and shadows. The box does it itself when its size or page changes.
    void imHandleScrollBars();
    Qt::Orientations visibleScrollBars() const;
    // The part of the box, in its own coordinates, that shows the detail screen beside the scroll bars; and the point
    // of the screen that shows at its top left.
    QRect detailViewport() const;
    QPoint detailScrollOffset() const;
    void imMouseWheel(int deltaX, int deltaY);
    DetailScroller& scroller() { return *m_scroller; }
    // Shows the shadows (in layout mode, the rulers) or hides them, as view and mode demand; and repaints them.
    void imPaintShadow();
    void imRefreshShadow();

    // For layout mode.
    LayoutGuides& guides() { return *m_guides; }
    MinimumAreaLines& minimumArea() { return *m_minimumArea; }
    void imLayoutLoadGuides();

    Ref<imPagePanel> PagePanelTop;
    PerModule<Ref<imListbox>> lists;
    Ref<imRecordScroller> imRecordBrowser;

    // The record that is open in each module's detail screen, or -1.
    PerModule<qint64> currentIds;
    // The record for which the linked views were last brought in step.
    QString LastSelectedID;

    Ref<imScript> imDataBoxInsertScript;
    Ref<imScript> imDataBoxUpdateScript;
    Ref<imScript> imDataBoxDeleteScript;

    // On a selected row, whose id is the current one by then.
    Event<void()> imListBoxDoubleClick;
    // A press on the free area of a detail screen while neither a record nor the layout is being edited.
    Event<void()> imDataboxDetailNormalViewMouseDown;

    void onOpening() override;
    void onResized() override;
    void onPaint(Graphics& g) override;
    bool onMouseWheel(int x, int y, int deltaX, int deltaY) override;
    // A field of a detail screen that scrolls, or its overlay in layout mode, that Tab or Shift+Tab comes to scrolls
    // into view; where the program puts the focus, as after a dialog or as layout mode begins, the screen stays.
    void revealFocused(const DesktopControl& focused, FocusCause cause) override;

protected:
    QString tabCaption(imModul module) const override;

private:
    void addDragCanvas();
    void addPages();
    void addList(const ModuleInfo& info);
    void addRecordBrowser();
    void addShadows();
    void addMenuHandlers();
    void paintBackground(Graphics& g) const;
    bool showsFrame() const;
    QMargins rulerFrame() const;
    void pageChanged();
    bool canStep() const;
    bool rememberSelectedRecord(imModul module);
    void dragCurrentRecord(int x, int y);
    void clearModule(imModul module, DayOfAnEmptyDate emptyDay);

    Ref<imCanvasDrag> imCvDrag;
    // By imCanvasShadow::Side.
    std::array<Ref<imCanvasShadow>, 4> m_shadows;
    std::unique_ptr<DetailScroller> m_scroller;
    std::unique_ptr<MinimumAreaLines> m_minimumArea;
    std::unique_ptr<LayoutGuides> m_guides;
    bool m_isListView = true;
    // How often stepping has stopped, for an edit, the layout, the list view or another module.
    int m_steppingStopped = 0;
};
