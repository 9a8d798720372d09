#include "controls/containers/window_splitter.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "main_window_fixture.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/clipboard.h"
#include "support/failing_statement.h"
#include "support/stepped_feed_clock.h"
#include "windows/main/handlers/line_drawer.h"
#include "windows/records/detail_view.h"
#include "windows/records/module_controller.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/search_field.h"

#include <QCoreApplication>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

class Browsing : public MainWindowTest {
protected:
    // The detail view of a list of 30,003 addresses whose rows still come.
    void showALongListInTheDetailView()
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                "INSERT INTO im_addresses (LastName) SELECT 'Name' || i FROM n");
        select("Meier");
        press(Qt::Key_Return);
        ASSERT_FALSE(dataBox().imIsListView());
        imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    }
};

// Calls back for each event of a type that any object of the program receives, while it lives.
class EventWatch : public QObject {
public:
    EventWatch(QEvent::Type type, std::function<void(QObject*)> seen) : m_type(type), m_seen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen(object);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QObject*)> m_seen;
};

TEST_F(Browsing, AddsSavesAndFindsAnAddressByKeyboard)
{
    list()->SetFocus();
    type("+");
    ASSERT_TRUE(imUI::imState->IsInsertMode());
    type("imTF_adr_FirstName", "Dora");
    type("imTF_adr_LastName", "Keller");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(count("im_addresses WHERE LastName = 'Keller' AND FirstName = 'Dora'"), 1);

    search("kell");
    EXPECT_TRUE(dataBox().imIsListView());
    ASSERT_EQ(list()->RowCount(), 1);
    EXPECT_EQ(lists::rowWith(list(), "Dora"), 0);
}

// A value too long for a field to show, as another program may write into the file, opens with its beginning shown
// (in the field and in what the screen's scripts make of it), which the field tells, and a save of another change of
// the record keeps it whole.
TEST_F(Browsing, AValueTooLongToShowOpensAndIsSavedWhole)
{
    constexpr qsizetype kLength = 10 * DesktopTextControl::kLongestShownLine;
    execute("UPDATE im_addresses SET AddressAddition = ? WHERE LastName = 'Meier'", {QString(kLength, 'x')});
    const auto field = find<imTextField>("imTF_adr_AddressAddition");
    const QString helpTag = field->Tooltip();
    open("Meier");
    EXPECT_EQ(field->Text().size(), kLength);
    const QString told = QString("Only the first %1 of its %2 characters are shown")
                             .arg(DesktopTextControl::kLongestShownLine)
                             .arg(kLength);
    EXPECT_THAT(field->accessibleDescription().toStdString(), HasSubstr(told.toStdString()));
    EXPECT_THAT(field->Tooltip().toStdString(), HasSubstr(told.toStdString()));
    press(Qt::Key_M, Qt::ControlModifier);
    type("imTF_adr_AddressAddition", "y");
    type("imTF_adr_FirstName", "Anne");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_THAT(rows("SELECT FirstName, length(AddressAddition), AddressAddition NOT GLOB '*[^x]*' FROM im_addresses "
                     "WHERE LastName = 'Meier'"),
                ElementsAre(QString("Anne|%1|1").arg(kLength)));
    // A record whose value is shown whole tells nothing of the kind.
    imUI::imSwitchDetailAndListView();
    open("zeller");
    EXPECT_EQ(field->accessibleDescription(), helpTag);
    EXPECT_EQ(field->Tooltip(), helpTag);
}

TEST_F(Browsing, OpensTheSelectedRecordAndStepsThroughTheList)
{
    lists::clickHeader(list(), columnWith("Meier"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        select("Meier");
        press(key);
        ASSERT_FALSE(dataBox().imIsListView());
        EXPECT_EQ(shownLastName(), "Meier");
        EXPECT_EQ(dataBox().imRecordBrowser->displayText(), "2/3");
        press(Qt::Key_Down);
        EXPECT_EQ(shownLastName(), "zeller");
        press(Qt::Key_Escape);
        EXPECT_TRUE(dataBox().imIsListView());
        EXPECT_FALSE(dataBox().imRecordBrowser->Visible());
    }
}

// The record browser of a long list counts the rows that have come and does not wait for the rest, which come behind
// the first page; once they are in, it counts them all.
TEST_F(Browsing, TheRecordBrowserOfALongListCountsItsRowsAsTheyCome)
{
    // Each slice of the fill ends after as many rows however long a loaded machine holds the window between events.
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    ASSERT_NO_FATAL_FAILURE(showALongListInTheDetailView());
    EXPECT_TRUE(list()->isFilling());
    EXPECT_EQ(dataBox().imRecordBrowser->displayText(), "1/200");
    // Stepping to the next row does not wait for those after it either.
    press(Qt::Key_Down);
    EXPECT_TRUE(list()->isFilling());
    EXPECT_EQ(dataBox().imRecordBrowser->displayText(), "2/200");
    EXPECT_EQ(shownLastName(), list()->CellTextAt(1, columnWith("Meier")));
    waitUntilEnded([] { return !list()->isFilling(); });
    EXPECT_EQ(dataBox().imRecordBrowser->displayText(), "2/30003");
}

// With every row of a long list selected while it fills, the record browser has no next or previous record to step to,
// which the rows that have come tell without waiting for the others.
TEST_F(Browsing, TheRecordBrowserFindsSeveralSelectedWithoutWaitingForTheRowsToCome)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    ASSERT_NO_FATAL_FAILURE(showALongListInTheDetailView());
    press(Qt::Key_Down);
    const QString shown = shownLastName();
    list()->SelectAll();
    ASSERT_TRUE(list()->isFilling());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        press(key);
        EXPECT_TRUE(list()->isFilling());
        EXPECT_EQ(shownLastName(), shown);
    }
    waitUntilEnded([] { return !list()->isFilling(); });
    EXPECT_EQ(list()->SelectedRowCount(), 30003);
}

// A drag that ended outside the program can leave its line behind; Escape takes it away in either view.
TEST_F(Browsing, EscapeTakesAwayALeftoverDragLine)
{
    const auto line = window().imLine;
    list()->SetFocus();
    line->SetVisible(true);
    ASSERT_TRUE(line->Visible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(line->Visible());
    EXPECT_TRUE(dataBox().imIsListView());

    select("Meier");
    press(Qt::Key_Return);
    ASSERT_FALSE(dataBox().imIsListView());
    line->SetVisible(true);
    ASSERT_TRUE(line->Visible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(line->Visible());
}

// While a record is edited, a press on the bare screen reaches the data box itself: it may start a linking drag, and
// its release leaves the line to the drag.
TEST_F(Browsing, APressOnTheBareScreenOfAnEditedRecordStartsTheLine)
{
    open("Meier");
    click("imTF_adr_LastName");
    ASSERT_TRUE(imUI::imState->IsEditMode());
    imDataBox& box = dataBox();
    // The key catcher, which lies over the record, lets the mouse through.
    const auto topmost = [](QPoint point) {
        auto found = window().controlsAt(point);
        std::erase_if(found, [](const Ref<DesktopControl>& each) { return each.get() == window().cvCatchKey.get(); });
        return found.empty() ? nullptr : found.front().get();
    };
    const auto bare = [&box, &topmost]() -> std::optional<QPoint> {
        const QRect area = box.Bounds();
        for (int y = area.bottom() - 5; y > area.top(); y -= 7)
            for (int x = area.right() - 5; x > area.left(); x -= 7)
                if (topmost({x, y}) == box.PagePanelTop.get())
                    return QPoint(x, y) - box.originInWindow();
        return std::nullopt;
    }();
    ASSERT_TRUE(bare);
    const auto line = window().imLine;
    line->StartBox = imLineDrawer::Box::NoBox;
    line->SetVisible(true);
    click(window().imDataBox1, *bare);
    EXPECT_EQ(line->StartBox, imLineDrawer::Box::DataBox);
    EXPECT_TRUE(line->Visible());
    line->SetVisible(false);
    press(Qt::Key_Escape);
}

TEST_F(Browsing, OpensNothingWithoutASelection)
{
    list()->SetSelectedRowIndex(DesktopListBox::NoSelection);
    list()->SetFocus();
    press(Qt::Key_Return);
    EXPECT_TRUE(dataBox().imIsListView());
    EXPECT_TRUE(list()->isShown());
}

TEST_F(Browsing, AClickInAFieldEditsAndEscapeCancels)
{
    open("Meier");
    click("imTF_adr_LastName");
    ASSERT_TRUE(imUI::imState->IsEditMode());
    type("x");
    press(Qt::Key_Tab, Qt::ControlModifier);
    clickTab(dataBox(), imModul::event);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::address) << "Save would store the wrong module";
    press(Qt::Key_Escape);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_FALSE(dataBox().imIsListView());
    EXPECT_EQ(shownLastName(), "Meier");
}

// A click on a field of the record shown begins the edit and leaves the keys in that field, whatever its kind and
// wherever the keys were. A check box, a radio button or a popup took the click but not the keys: these stayed with the
// box around the screen, where nothing typed arrives, or in the search field, which the edit disables, and then rested
// on no control at all. A field that takes no keys, as the greyed one that tells when the record was changed, hands
// them to the field where an edit begins.
TEST_F(Browsing, AClickThatBeginsAnEditLeavesTheKeysInTheFieldClicked)
{
    const std::pair<const char*, std::function<void()>> keysBefore[] = {
        {"keys on the box around the screen", [] { window().cvCatchKey->SetFocus(); }},
        {"keys in the search field", [] { window().OSXMainToolbar->SearchField->SetFocus(); }},
    };
    const auto focusName = [] {
        const auto focus = window().Focus();
        return focus ? focus->Name().toStdString() : "none";
    };
    const auto check = [&](const char* clicked, const std::function<void()>& closeList) {
        for (const auto& [way, putKeys] : keysBefore) {
            SCOPED_TRACE(std::string(clicked) + ", " + way);
            putKeys();
            ASSERT_FALSE(window().find(clicked)->control().HasFocus());
            click(clicked);
            closeList();
            ASSERT_TRUE(imUI::imState->IsEditMode());
            const auto focus = window().Focus();
            const auto* field = focus ? dynamic_cast<const FieldControl*>(focus.get()) : nullptr;
            if (window().find(clicked)->control().Enabled())
                EXPECT_TRUE(window().find(clicked)->control().HasFocus()) << focusName();
            else
                EXPECT_TRUE(field && focus->isUsable() && focus->isShown()) << focusName();
            press(Qt::Key_Escape);
            ASSERT_TRUE(imUI::isBrowsing());
        }
    };
    open("Meier");
    for (const char* clicked :
         {"imTF_adr_City", "imCB_adr_WantsNewsletter", "imRB_adr_PrefersPhone", "imTF_adr_DateUpdated"})
        check(clicked, [] {});

    // Space after the click ticks the box clicked again.
    click("imCB_adr_WantsNewsletter");
    ASSERT_TRUE(find<imCheckBox>("imCB_adr_WantsNewsletter")->Value());
    press(Qt::Key_Space);
    EXPECT_FALSE(find<imCheckBox>("imCB_adr_WantsNewsletter")->Value());
    press(Qt::Key_Escape);

    command(Qt::Key_2);
    search("%");
    open("Pottery");
    check("imPO_evt_EventStatus", [] { press(Qt::Key_Escape); });
}

// A combo box offers what the records hold, also a value saved a moment ago, in every edit and new record: the fields
// of a record shown are enabled before its edit begins, which filled no list then, and no later edit filled it, so that
// until the next login an edit offered nothing.
TEST_F(Browsing, AComboBoxOffersAValueSavedAtOnceInTheNextEditAndNewRecord)
{
    const auto offered = [] {
        const auto combo = find<imComboBox>("imCO_adr_Salutation");
        QStringList rows;
        for (int row = 0; row < combo->RowCount(); ++row)
            rows << combo->RowTextAt(row);
        return rows;
    };
    open("Meier");
    command(Qt::Key_M);
    ASSERT_TRUE(imUI::imState->IsEditMode());
    type("imCO_adr_Salutation", "Prof.");
    command(Qt::Key_S);
    ASSERT_EQ(count("im_addresses WHERE Salutation = 'Prof.'"), 1);

    command(Qt::Key_M);
    ASSERT_TRUE(imUI::imState->IsEditMode());
    EXPECT_TRUE(offered().contains("Prof.")) << offered().join(',').toStdString();
    press(Qt::Key_Escape);
    command(Qt::Key_I);
    ASSERT_TRUE(imUI::imState->IsInsertMode());
    EXPECT_TRUE(offered().contains("Prof.")) << offered().join(',').toStdString();
    press(Qt::Key_Escape);
}

TEST_F(Browsing, TabWalksThroughTheFieldsOfAnOpenRecordAndTypingEdits)
{
    open("Meier");
    press(Qt::Key_Tab);
    const auto first = window().Focus();
    press(Qt::Key_Tab);
    EXPECT_NE(window().Focus(), first);
    EXPECT_TRUE(imUI::isBrowsing());

    type("imTF_adr_LastName", "Typed");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(count("im_addresses WHERE id = 1 AND LastName = 'Typed'"), 1);
}

// Typing leaves the caret at the end, and the field scrolled there; once it has let the keys go, it shows its
// beginning, as it does when the record is opened.
TEST_F(Browsing, ALongTextTypedShowsItsBeginningOnceTheFieldIsLeftAsWhenTheRecordIsOpened)
{
    const QString text = "The Regional Association of Course Organisers and Event Planners of Lower Saxony";
    const auto field = find<imTextField>("imTF_adr_Organisation");
    open("Meier");
    type("imTF_adr_Organisation", text);
    ASSERT_EQ(field->SelectionStart(), text.size());
    press(Qt::Key_Tab);
    EXPECT_EQ(field->SelectionStart(), 0);

    type("imTF_adr_Organisation", text + " and Bremen");
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(value("SELECT Organisation FROM im_addresses WHERE id = 1").StringValue(), text + " and Bremen");
    ASSERT_FALSE(field->HasFocus());
    const QImage saved = screenshot(field);
    imUI::imSwitchDetailAndListView();
    open("zeller");
    imUI::imSwitchDetailAndListView();
    open("Meier");
    EXPECT_EQ(saved, screenshot(field));
}

TEST_F(Browsing, PastingAndCuttingBeginAnEditOrChangeNothing)
{
    const auto field = find("imTF_adr_LastName");
    const std::pair<QString, std::function<void()>> ways[] = {
        {"Shortcut", [] { press(Qt::Key_V, Qt::ControlModifier); }},
        {"Insert", [] { press(Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Menu", [] { choose("EditPaste"); }},
        {"Contextual", [&] { answerMenu("EditPaste"), press(Qt::Key_Menu); }},
        {"", [] { press(Qt::Key_X, Qt::ControlModifier); }},
    };
    open("Meier");
    for (const auto& [text, change] : ways) {
        SCOPED_TRACE(text.toStdString());
        for (const Level level : {Level::guest, Level::admin}) {
            become(level);
            const QString expected = level == Level::guest ? shownLastName() : text;
            Clipboard().SetText(text);
            field->SetFocus();
            field->edit(EditCommand::SelectAll);
            change();
            EXPECT_EQ(shownLastName(), expected);
            press(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(value("SELECT LastName FROM im_addresses WHERE id = 1").StringValue(), expected);
        }
    }
}

TEST_F(Browsing, ControlTabSkipsModulesThatTheUserMayNotUse)
{
    const ScopedValue noInfos(imUI::imIsEnabled[imModul::info], false);
    const ScopedValue noFinances(App().vMODUL_FINANCE, false);
    for (const imModul next : {imModul::event, imModul::item, imModul::location, imModul::address}) {
        press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dataBox().imGetActiveModul(), next);
    }
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::address);
    EXPECT_EQ(window().imLinkedDataBox1->imGetActiveModul(), imModul::event);
}

TEST_F(Browsing, ControlTabCountsWhenControlIsLetGoFirst)
{
    keyDown(Qt::Key_Tab, Qt::ControlModifier);
    keyUp(Qt::Key_Control);
    keyUp(Qt::Key_Tab);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
}

// While a screen reader listens, its bridge hands each key on after the reader has heard it, by when Ctrl may have
// been let go: Ctrl+Tab on the record shown still switches the module, without going into the record first.
TEST_F(Browsing, ControlTabHandedOnByAScreenReaderKeepsItsCtrl)
{
    open("Meier");
    window().cvCatchKey->SetFocus();
    std::vector<std::string> focused;
    std::vector<std::function<void()>> disconnect;
    for (const auto& field : window().fields("address")) {
        auto& received = field->control().FocusReceived;
        const auto connection =
            received.connect([&focused, name = field->imName.toStdString()] { focused.push_back(name); });
        disconnect.push_back([&received, connection] { received.disconnect(connection); });
    }
    pressSentOn(Qt::Key_Tab, Qt::ControlModifier);
    for (const auto& each : disconnect)
        each();
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
    EXPECT_TRUE(window().cvCatchKey->HasFocus()) << "the keys stay on the record shown";
    EXPECT_THAT(focused, testing::IsEmpty()) << "nothing of the record took the focus on the way";
}

TEST_F(Browsing, ATabInTheDetailViewShowsThatModulesSelectedRecord)
{
    clickTab(dataBox(), imModul::event);
    search("%");
    open("Yoga");
    clickTab(dataBox(), imModul::address);
    ASSERT_FALSE(dataBox().imIsListView());
    EXPECT_EQ(lists::rowWith(list(), shownLastName()), list()->SelectedRowIndex());
    clickTab(dataBox(), imModul::event);
    EXPECT_EQ(dataBox().imGetCurrentID(), 2);
}

TEST_F(Browsing, ATabBackToTheRecordAlreadyShownLoadsItNotAgain)
{
    open("Meier");
    const qint64 id = dataBox().imGetCurrentID();
    clickTab(dataBox(), imModul::event);
    execute("UPDATE im_addresses SET LastName = 'Changed' WHERE id = ?", {id});
    clickTab(dataBox(), imModul::address);
    ASSERT_FALSE(dataBox().imIsListView());
    EXPECT_EQ(shownLastName(), "Meier");

    // Another selected row is loaded.
    list()->SetSelectedRowIndex(lists::rowWith(list(), "zeller"));
    clickTab(dataBox(), imModul::event);
    clickTab(dataBox(), imModul::address);
    EXPECT_EQ(shownLastName(), "zeller");
}

TEST_F(Browsing, SortsTextsWithoutRegardToCaseAndAccents)
{
    const int column = columnWith("Meier");
    lists::clickHeader(list(), column);
    EXPECT_THAT(lists::column(list(), column), ElementsAre("Ähler", "Meier", "zeller"));
    lists::clickHeader(list(), column);
    EXPECT_THAT(lists::column(list(), column), ElementsAre("zeller", "Meier", "Ähler"));
}

TEST_F(Browsing, SortsInvalidNumbersLastAndSaysSoOnceAfterwards)
{
    const int column = columnWith("Meier");
    list()->SetColumnTagAt(column, "NUMBER");
    int row = 0;
    for (const char* cell : {"12", "abc", "3"})
        list()->SetCellTextAt(row++, column, cell);

    // A message box opened inside the sort would see the rows half sorted, and let other events at them.
    std::vector<std::vector<std::string>> seenByTheMessage;
    EventWatch whenShown(QEvent::Show, [&](QObject* object) {
        if (object->inherits("QDialog"))
            seenByTheMessage.push_back(lists::column(list(), column));
    });
    lists::clickHeader(list(), column);
    wait(10);
    EXPECT_THAT(lists::column(list(), column), ElementsAre("3", "12", "abc"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("abc")));
    EXPECT_THAT(seenByTheMessage, ElementsAre(ElementsAre("3", "12", "abc")));
    lists::clickHeader(list(), column);
    wait(10);
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Browsing, KeepsColumnWidthsInOneRowAndOverARestart)
{
    const int column = columnWith("Meier");
    lists::dragDivider(list(), column, 30);
    lists::dragDivider(list(), column, 20);
    const int width = list()->ColumnWidthActual(column);
    restart();
    search("%");
    EXPECT_EQ(list()->ColumnWidthActual(column), width);
    const auto stored = imDB::SUPRT->SupportDB->SelectSQL("SELECT count(*) FROM list_columnwidths WHERE "
                                                          "LinkTable = 'addresses'");
    EXPECT_EQ(stored->ColumnAt(0).IntegerValue(), 1);
}

// A drag of the divider of the only column that shares the room stores every width in pixels; in every later session
// the linked list still fills its box when the left column is collapsed beside it, with the widths as they were
// dragged.
TEST_F(Browsing, ALinkedListWhoseColumnsWereDraggedFillsItsBoxAfterACollapse)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
    select("Meier");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    ASSERT_EQ(linkedList()->RowCount(), 2);
    lists::dragDivider(linkedList(), 0, -40);
    const QString dragged = linkedList()->ColumnWidths();
    ASSERT_FALSE(dragged.contains(u'*')) << dragged.toStdString();

    restart();
    search("%");
    select("Meier");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    const int before = linkedList()->Width();
    doubleClick(window().SplitVerticalLeft);
    ASSERT_TRUE(window().SplitVerticalLeft->IsDocked());
    const auto linked = linkedList();
    ASSERT_GT(linked->Width(), before);
    EXPECT_EQ(linked->ColumnWidths(), dragged);
    const int last = linked->ColumnCount() - 1;
    EXPECT_EQ(linked->headerBounds(0).left() + linked->headerBounds(last).right() + 1, linked->Width());
    EXPECT_EQ(linked->ColumnWidthActual(0), dragged.section(u',', 0, 0).toInt());
}

// A module with no record to show lists no links, under the columns chosen for its own pair of modules, not under those
// of the module that the list followed before.
TEST_F(Browsing, AnEmptyLinkedListShowsTheColumnsOfItsOwnPairOfModules)
{
    const auto headers = [] {
        QStringList shown;
        for (int column = 0; column < linkedList()->ColumnCount(); ++column)
            shown << linkedList()->HeaderAt(column);
        return shown;
    };
    ASSERT_EQ(count("im_finances"), 0);
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    select("Meier");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    ASSERT_EQ(linkedList()->RowCount(), 1);
    ASSERT_THAT(headers(), Contains("Role"));

    clickTab(dataBox(), imModul::finance);
    EXPECT_EQ(linkedList()->RowCount(), 0);
    EXPECT_EQ(headers(), QStringList({"Title", "Starts", "Notes"}));
}

// Columns dragged wider than the linked list leave its last ones past its edge: its bar, shown only then, reaches them.
TEST_F(Browsing, ALinkedListWiderThanItsBoxScrollsSidewaysToItsLastColumn)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
    select("Meier");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    const auto linked = linkedList();
    ASSERT_EQ(linked->RowCount(), 2);
    const int last = linked->ColumnCount() - 1;
    EXPECT_EQ(linked->headerBounds(last).right() + 1, linked->Width());
    EXPECT_FALSE(lists::showsSidewaysBar(linked));

    lists::dragDivider(linked, 0, linked->Width() / 2);
    lists::dragDivider(linked, 1, linked->Width() / 2);
    ASSERT_GT(linked->headerBounds(last).left(), linked->Width());
    ASSERT_TRUE(lists::showsSidewaysBar(linked));
    EXPECT_TRUE(lists::dragSidewaysBarToItsEnd(linked));
    EXPECT_EQ(linked->headerBounds(last).right() + 1, linked->Width());
}

TEST_F(Browsing, AColumnWidthThatCannotBeStoredIsLoggedWithItsStatement)
{
    const int column = columnWith("Meier");
    lists::dragDivider(list(), column, 30);
    const QString source = "[WindowMainClass.imDataBox1.imListBoxColumnsResized] ERROR : Couldn't ";
    const std::pair<const char*, QString> cases[] = {
        {"SELECT id FROM list_columnwidths",
         "retrieve existing list_columnwidths settings from support database! disk I/O error, SQL: SELECT id FROM "},
        {"UPDATE list_columnwidths",
         "insert or update new list_columnwidths settings to support database! disk I/O error, SQL: UPDATE "
         "list_columnwidths SET ColumnWidths = ? WHERE id = ?"},
    };
    for (int offset = 10; const auto& [statement, message] : cases) {
        FailingStatement failure(*imDB::SUPRT->SupportDB, 1, statement);
        lists::dragDivider(list(), column, offset += 10);
        EXPECT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }));
        EXPECT_TRUE(failure.happened()) << statement;
        imLog::Flush();
        EXPECT_TRUE(imLog::Files().back().readText().contains(source + message)) << statement;
    }
}

// A rollback that fails is logged after the failure that made it due; the change is then still open.
TEST_F(Browsing, AColumnWidthRollbackThatFailsIsLogged)
{
    const int column = columnWith("Meier");
    Database& settings = *imDB::SUPRT->SupportDB;
    {
        const FailingStatement failure(settings, 1, "SELECT id FROM list_columnwidths");
        const FailingRollback rollbackFails(settings);
        lists::dragDivider(list(), column, 30);
        EXPECT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }));
        EXPECT_TRUE(failure.happened());
    }
    // Its connection is left without it, so that the next write is not a part of it.
    EXPECT_FALSE(settings.InTransaction());
    imLog::Flush();
    const QString log = imLog::Files().back().readText();
    const QString source = "[WindowMainClass.imDataBox1.imListBoxColumnsResized] ";
    const qsizetype retrieval = log.lastIndexOf(source + "ERROR : Couldn't retrieve existing list_columnwidths");
    EXPECT_NE(retrieval, -1);
    EXPECT_GT(log.lastIndexOf(source + "Column width rollback failed: disk I/O error"), retrieval);
}

// A click beside the rows of a list that runs no script of its own is the box's: with records it offers what the box
// does, without any it offers nothing.
TEST_F(Browsing, AnEmptyListShowsNoMenuBesideItsRows)
{
    list()->HasScript = false;
    const QPoint besideTheRows(40, list()->Height() - 30);
    answerMenu("");
    rightClick(list(), besideTheRows);
    EXPECT_THAT(lastMenu(), Not(IsEmpty()));
    EXPECT_THAT(lastMenu(), Not(Contains("Select List Columns")));

    search("nobody of that name");
    ASSERT_EQ(list()->RowCount(), 0);
    // A menu shown now would find no answer, and fail the test.
    rightClick(list(), besideTheRows);
}

TEST_F(Browsing, TheListMenuLeavesTheSelectionAndOpensByKeyToo)
{
    select("Meier");
    answerMenu("ListboxLinkBoxListAdd");
    lists::rightClickCell(list(), lists::rowWith(list(), "zeller"));
    EXPECT_THAT(lastMenu(), Contains("Send Email"));
    EXPECT_THAT(lists::column(linkBox(), imLinkBox::kTextColumn), ElementsAre("Anna Meier"));

    clickTab(dataBox(), imModul::event);
    search("yoga");
    list()->SetFocus();
    answerMenu("ListboxLinkBoxListAdd");
    press(Qt::Key_Menu);
    EXPECT_THAT(lastMenu(), Not(Contains("Send Email")));
    EXPECT_THAT(lists::column(linkBox(), imLinkBox::kTextColumn), ElementsAre("Anna Meier", "Yoga"));
}

} // namespace
