#include "controls/containers/tab_bar.h"
#include "controls/dialogs/notices/first_steps.h"
#include "controls/fields/container_fields.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/bookings/internet_order.h"
#include "windows/bookings/web_bookings_window.h"
#include "windows/main/main_window.h"
#include "windows/state/view_state.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr int kOrders = 1000;
constexpr char kList[] = "imListboxWebBookings";

class Bookings : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        if (const auto steps = existingWindow<WindowFirstSteps>())
            steps->Close();
    }

    // Order i was placed i hours into 2024, for i * 1.5; every fifth is registered.
    static void addOrders(int number)
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_internetorders (id, order_id, description, amount, order_date, currency, lastname, "
                "firstname, status, category, registered) SELECT i, 'W' || i, 'Course ' || (i % 7), i * 1.5, "
                "datetime('2024-01-01', '+' || i || ' hours'), 'CHF', 'Name' || i, 'First' || i, "
                "CASE i % 3 WHEN 0 THEN 'BOOKED' WHEN 1 THEN 'reserved' ELSE 'PAID' END, 'Cat' || (i % 4), "
                "i % 5 = 0 FROM n",
                {number});
    }

    void open()
    {
        window = WindowWeb::instance();
        window->Show();
        settle();
    }

    static std::string cell(int row, int column)
    {
        return find<WebBookingsList>(kList)->CellTextAt(row, column).toStdString();
    }
    static std::string text(const char* field) { return find<DesktopTextField>(field)->Text().toStdString(); }
    static std::string label(const char* name) { return find<DesktopLabel>(name)->Text().toStdString(); }
    static int selected() { return find<WebBookingsList>(kList)->SelectedRowIndex(); }

    Ref<WindowWeb> window;
};

TEST_F(Bookings, ListsTheOpenOrdersNewestFirstAndBrowsesThemFromTheList)
{
    addOrders(kOrders);
    // Damaged rows, as a shop may write them.
    execute("UPDATE im_internetorders SET order_date = '31.12.2024 soon', amount = 'abc', registered = NULL "
            "WHERE id = 10");
    execute("UPDATE im_internetorders SET order_id = NULL, description = NULL, amount = NULL, order_date = NULL, "
            "lastname = NULL, status = NULL, category = NULL, registered = NULL WHERE id = 11");
    execute("UPDATE im_internetorders SET lastname = '<b>Bold</b> & co', description = ? WHERE id = 12",
            {QString(100'000, u'x')});
    open();

    const auto& list = find<WebBookingsList>(kList);
    // Every fifth is registered, and the two damaged ones with NULL count as not registered.
    const int open = kOrders - kOrders / 5 + 1;
    EXPECT_EQ(label("LabelNumRecs"), std::to_string(open));
    EXPECT_EQ(list->RowCount(), open);
    // A date that is no date sorts as its text, before the dates, and is shown as the shop wrote it.
    EXPECT_EQ(cell(0, 2), "31.12.2024 soon");
    EXPECT_EQ(cell(0, 1), "0.00");
    EXPECT_EQ(cell(1, 0), "Course 5");
    EXPECT_EQ(cell(1, 2), "2024-02-11 15:00:00");
    EXPECT_EQ(cell(1, 1), "1,498.50");
    const int bold = lists::rowWith(kList, "<b>Bold</b> & co");
    EXPECT_EQ(cell(bold, 0).size(), 100'000u);
    EXPECT_EQ(cell(list->RowCount() - 1, 2), "");
    EXPECT_EQ(cell(list->RowCount() - 1, 6), "No");
    EXPECT_EQ(selected(), 0);

    // Return opens the order; the arrows browse, Down to the older one, Up ("next") to the newer.
    lists::clickCell(kList, 1);
    press(Qt::Key_Return);
    EXPECT_EQ(window->imPagePanelWeb->SelectedPanelIndex(), WindowWeb::kDetailsPage);
    EXPECT_EQ(text("TextFieldOrderID"), "W999");
    // The column `currency` is the order's currency of payment.
    EXPECT_EQ(text("TextFieldCurrency"), "CHF");
    EXPECT_EQ(text("TextFieldAmount"), "1,498.50");
    EXPECT_EQ(label("Label7of9"), "2/" + std::to_string(open));
    press(Qt::Key_Down);
    EXPECT_EQ(text("TextFieldOrderID"), "W998");
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(text("TextFieldOrderID"), "W10");
    EXPECT_EQ(text("TextFieldDate"), "31.12.2024 soon");
    press(Qt::Key_Left);
    EXPECT_EQ(selected(), 0);

    // The slider counts from 1; the order without a number is shown all the same.
    const auto& slider = find<DesktopSlider>("SliderWebBookings");
    EXPECT_EQ(slider->MaximumValue(), open);
    slider->SetValue(open);
    EXPECT_EQ(text("TextFieldOrderID"), "");
    EXPECT_EQ(text("TextFieldAmount"), "0.00");
    EXPECT_EQ(label("Label7of9"), std::to_string(open) + "/" + std::to_string(open));
    press(Qt::Key_Right);
    EXPECT_EQ(selected(), open - 1);
    slider->SetValue(bold + 1);
    EXPECT_EQ(text("TextFieldName"), "<b>Bold</b> & co");
    EXPECT_EQ(text("TextFieldDescription").size(), 100'000u);

    press(Qt::Key_Escape);
    EXPECT_EQ(window->imPagePanelWeb->SelectedPanelIndex(), WindowWeb::kListPage);
    EXPECT_FALSE(find("PushButtonRegister")->Enabled());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
}

TEST_F(Bookings, TheFiltersOfferWhatIsStoredAndApplyOnlyWhenAsked)
{
    addOrders(30);
    execute("UPDATE im_internetorders SET description = 'O''Neill course' WHERE id IN (3, 4, 5)");
    execute("UPDATE im_internetorders SET category = '-' WHERE id = 6");
    open();
    EXPECT_EQ(find<DesktopBevelButton>("imBevelButtonRegistered")->Caption().toStdString(), "Not Registered");
    EXPECT_EQ(find<DesktopBevelButton>("imBevelButtonDescription")->Caption().toStdString(), "All");
    EXPECT_EQ(label("LabelNumRecs"), "24");
    // Where the slider stood does not matter to the next list.
    find<DesktopSlider>("SliderWebBookings")->SetValue(20);
    ASSERT_EQ(selected(), 19);

    answerMenu("O'Neill course");
    click("imBevelButtonDescription");
    EXPECT_THAT(lastMenu(), ElementsAre("All", "Course 0", "Course 1", "Course 2", "Course 3", "Course 4", "Course 5",
                                        "Course 6", "O'Neill course"));
    EXPECT_EQ(find<DesktopBevelButton>("imBevelButtonDescription")->Caption().toStdString(), "O'Neill course");
    EXPECT_EQ(label("LabelNumRecs"), "24");
    click("PushButtonFilter");
    // Order 5 is registered.
    EXPECT_EQ(label("LabelNumRecs"), "2");
    EXPECT_EQ(cell(0, 0), "O'Neill course");
    EXPECT_EQ(selected(), 0);

    answerMenu("Registered Only");
    click("imBevelButtonRegistered");
    click("PushButtonFilter");
    EXPECT_EQ(label("LabelNumRecs"), "1");

    // A separator would hide the value "-".
    answerMenu("\u2010");
    click("imBevelButtonCategory");
    click("PushButtonFilterClear");
    EXPECT_EQ(label("LabelNumRecs"), "30");
    EXPECT_EQ(find<DesktopBevelButton>("imBevelButtonCategory")->Caption().toStdString(), "All");

    // By the keys alone, for which the filter buttons take the focus.
    find("imBevelButtonRegistered")->SetFocus();
    answerMenu("Registered Only");
    press(Qt::Key_Space);
    press(Qt::Key_Tab);
    EXPECT_TRUE(find("PushButtonFilter")->HasFocus());
    press(Qt::Key_Space);
    EXPECT_EQ(label("LabelNumRecs"), "6");
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Bookings, AmountsSortByValueAndDatesByTime)
{
    execute("INSERT INTO im_internetorders (id, order_id, amount, order_date, registered) VALUES "
            "(1, 'A', 1234.5, '2024-03-05', 0), (2, 'B', 999, '2024-03-05 14:07', 0), (3, 'C', 1500, NULL, 0), "
            "(4, 'D', -5, '2023-12-31 23:59:59', 0)");
    open();
    lists::clickHeader(kList, 1);
    EXPECT_THAT(lists::column(kList, 1), ElementsAre("-5.00", "999.00", "1,234.50", "1,500.00"));
    lists::clickHeader(kList, 1);
    EXPECT_THAT(lists::column(kList, 1), ElementsAre("1,500.00", "1,234.50", "999.00", "-5.00"));
    lists::clickHeader(kList, 2);
    EXPECT_THAT(lists::column(kList, 2),
                ElementsAre("", "2023-12-31 23:59:59", "2024-03-05 00:00:00", "2024-03-05 14:07:00"));
}

TEST_F(Bookings, TheDetailsShowTheRegistrationAndOfferRegisteringAReservation)
{
    struct Case {
        const char* status;
        const char* registeredDate;
        const char* registeredBy;
        std::string line;
        bool canRegister;
    };
    const Case cases[] = {
        {"Booked", nullptr, nullptr, "", true},
        {"rEsErVeD", nullptr, nullptr, "", true},
        {"PAID", nullptr, nullptr, "", false},
        {nullptr, nullptr, nullptr, "", false},
        {"BOOKED", "2024-03-05 10:00:00", "  ", "2024-03-05 10:00:00", false},
        {"BOOKED", "2024-03-05", "admin", "2024-03-05 00:00:00 : admin", false},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        execute("INSERT INTO im_internetorders (id, order_id, status, registered_date, registered_by, registered, "
                "order_date) VALUES (?, ?, ?, ?, ?, 0, ?)",
                {id, QString("w%1").arg(id), c.status ? QVariant(c.status) : QVariant(),
                 c.registeredDate ? QVariant(c.registeredDate) : QVariant(),
                 c.registeredBy ? QVariant(c.registeredBy) : QVariant(), QString("2024-01-%1").arg(10 - id)});
    }
    // Order ids that differ only in case are different orders.
    execute("UPDATE im_internetorders SET order_id = 'W1' WHERE id = 2");
    open();
    for (int row = 0; row < std::ssize(cases); ++row) {
        SCOPED_TRACE(row);
        lists::doubleClickCell(kList, row);
        EXPECT_EQ(text("TextFieldOrderID"), row == 1 ? "W1" : "w" + std::to_string(row + 1));
        EXPECT_EQ(text("TextFieldRegistered"), cases[row].line);
        EXPECT_EQ(find("PushButtonRegister")->Enabled(), cases[row].canRegister);
        EXPECT_EQ(text("TextFieldPrintConfirm"), "");
        press(Qt::Key_Escape);
    }
    // Below the last row nothing is selected, and a double click does nothing.
    find<WebBookingsList>(kList)->RequiresSelection = false;
    find<WebBookingsList>(kList)->SetSelectedRowIndex(-1);
    doubleClick(kList, {100, 400});
    EXPECT_EQ(window->imPagePanelWeb->SelectedPanelIndex(), WindowWeb::kListPage);
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
}

// What the desktop's assistive tools read: a field by the label on its left, a filter button by what it filters and
// the entry chosen, the list by the window's title, and the hidden field that browses by the order that it shows.
TEST_F(Bookings, TheToolsReadEachFieldByItsLabelAndEachFilterByWhatItFilters)
{
    addOrders(5);
    open();
    const auto& list = find<WebBookingsList>(kList);
    EXPECT_EQ(nameOf(*list), "Web Bookings");
    const std::pair<const char*, const char*> filters[] = {
        {"imBevelButtonDescription", "Description: All"},
        {"imBevelButtonCategory", "Category: All"},
        {"imBevelButtonStatus", "Status: All"},
        {"imBevelButtonRegistered", "Registered: Not Registered"},
    };
    for (const auto& [button, name] : filters)
        EXPECT_EQ(nameOf(*find(button)), name) << button;
    answerMenu("Registered Only");
    click("imBevelButtonRegistered");
    EXPECT_EQ(nameOf(*find("imBevelButtonRegistered")), "Registered: Registered Only");

    // The label that names a field tells the tools so; "Zip / City" names both, and labels the one beside it.
    const std::tuple<const char*, const char*, const char*> fields[] = {
        {"TextFieldDescription", "Label1", "Description"},
        {"TextFieldAmount", "Label2", "Amount"},
        {"TextFieldDate", "Label3", "Date"},
        {"TextFieldCategory", "Label5", "For"},
        {"TextFieldNote", "Label4", "Instruction"},
        {"TextFieldStatus", "Label6", "Status"},
        {"TextFieldCurrency", "Label9", "Currency"},
        {"TextFieldLanguageID", "Label10", "Language"},
        {"TextFieldPrintConfirm", "Label19", "Wishes confirmation"},
        {"TextFieldCompany", "Label11", "Company"},
        {"TextFieldGender", "Label12", "Gender"},
        {"TextFieldName", "Label13", "Name"},
        {"TextFieldFirstName", "Label22", "Firstname"},
        {"TextFieldStreet", "Label14", "Street"},
        {"TextFieldZip", "Label15", "Zip / City"},
        {"TextFieldCity", nullptr, "Zip / City"},
        {"TextFieldCountry", "Label17", "Country"},
        {"TextFieldEmail", "Label18", "Email"},
        {"TextFieldOrderID", "Label8", "Order ID"},
        {"TextFieldSaferpayID", "Label7", "Saferpay ID"},
        {"TextFieldSessionID", "Label21", "Session ID"},
        {"TextFieldIP", "Label20", "IP"},
        {"TextFieldRegistered", nullptr, "Registered"},
    };
    for (const auto& [field, label, name] : fields) {
        SCOPED_TRACE(field);
        EXPECT_EQ(nameOf(*find(field)), name);
        // Other windows have labels of these names too: the label is known by its name.
        std::vector<std::string> labels;
        for (const auto& [other, relation] : readerOf(*find(field))->relations(QAccessible::Label))
            labels.push_back(other->object()->objectName().toStdString());
        if (label) {
            EXPECT_THAT(labels, ElementsAre(label));
        }
    }
    EXPECT_EQ(nameOf(*find("SliderWebBookings")), "Order");

    // The field that has the focus on the Details page is read by the place of the order shown, as the arrows move.
    const auto& keys = find<DesktopTextField>("TextFieldKeyEvent");
    lists::doubleClickCell(kList, 1);
    ASSERT_TRUE(keys->HasFocus());
    EXPECT_EQ(nameOf(*keys), "Order 2/4");
    press(Qt::Key_Down);
    EXPECT_EQ(nameOf(*keys), "Order 3/4");

    // The List tab hands the focus to the list, which the hidden page would keep otherwise.
    click("imTabBarWeb", {40, 10});
    EXPECT_EQ(window->imPagePanelWeb->SelectedPanelIndex(), WindowWeb::kListPage);
    EXPECT_TRUE(list->HasFocus());
}

// The window takes the main window's size less a margin, and gives the growth to the list, not to the groups of the
// Details page, whose fields keep their size inside them.
TEST_F(Bookings, TheWindowIsSizedToTheMainWindowAndStretchesItsList)
{
    const int toolbar = imUI::imToolbarHeight();
    Main::WindowMain->SetWidth(1200);
    Main::WindowMain->SetHeight(900);
    open();
    EXPECT_EQ(window->Width(), 1100);
    EXPECT_EQ(window->Height(), 900 - toolbar - 100);
    const int grown = window->Height() - 560;
    struct Expected {
        const char* name;
        QRect bounds;
    };
    const Expected expected[] = {
        {kList, {0, 64, 1100, 446 + grown}},
        {"PushButtonFilterClear", {960, 32, 120, 20}},
        {"PushButtonClose", {960, 520 + grown, 120, 20}},
        {"LabelNumRecs", {20, 522 + grown, 150, 20}},
        {"imBevelButtonRegistered", {473, 32, 150, 22}},
        {"GroupBox1", {478, 191, 426, 165}},
        {"TextFieldOrderID", {582, 223, 315, 22}},
        {"TextFieldEmail", {163, 400, 286, 22}},
        {"Label7of9", {791, 390, 302, 20}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(find(e.name)->Bounds(), e.bounds);
    }
    // The command brings up the one window as it stands; once closed, the next is a new one.
    window->imTabBarWeb->imSetPage(WindowWeb::kDetailsPage);
    EXPECT_EQ(WindowWeb::instance(), window);
    EXPECT_EQ(window->imPagePanelWeb->SelectedPanelIndex(), WindowWeb::kDetailsPage);
    window->closeWithoutAsking();

    // A main window smaller than the design leaves the design size.
    Main::WindowMain->SetWidth(900);
    Main::WindowMain->SetHeight(600);
    const auto closed = window.get();
    open();
    EXPECT_NE(window.get(), closed);
    EXPECT_EQ(window->imPagePanelWeb->SelectedPanelIndex(), WindowWeb::kListPage);
    EXPECT_EQ(window->Width(), 950);
    EXPECT_EQ(window->Height(), 560);
}

TEST_F(Bookings, ATableThatCannotBeReadIsReportedAndLeavesTheWindowUsable)
{
    execute("DROP TABLE im_internetorders");
    open();
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("Error searching database:"), HasSubstr("Error searching database:")));
    EXPECT_EQ(label("LabelNumRecs"), "-1");
    EXPECT_EQ(find<WebBookingsList>(kList)->RowCount(), 0);
    InternetOrder order;
    order.getOrder("1");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Error searching database:")));
    EXPECT_FALSE(order.loaded());
    // What is no id is not asked for.
    order.getOrder("1 OR 1=1");
    EXPECT_THAT(messages(), IsEmpty());
    click("PushButtonClose");
    EXPECT_FALSE(existingWindow<WindowWeb>());
}

// The rest of a long list is read on a connection of its own, which sees what was committed when it began: an order
// that another connection added or removed after the first page was read neither takes the place of a shown row nor
// makes one come twice.
TEST_F(Bookings, AnOrderWrittenElsewhereWhileTheListFillsLosesAndDoublesNoRow)
{
    addOrders(kOrders);
    const auto writeElsewhere = [](const QString& statement) {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.ExecuteSQL(statement);
    };
    // Both are orders of the first page, which holds the newest.
    const std::pair<const char*, QString> changes[] = {
        {"added", "INSERT INTO im_internetorders (id, order_id, order_date, lastname, registered) "
                  "VALUES (5000, 'W5000', '2030-01-01 00:00:00', 'Newest', 0)"},
        {"removed", "DELETE FROM im_internetorders WHERE id = 999"},
    };
    open();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const QString open = "SELECT id FROM im_internetorders WHERE IFNULL(registered, 0) = 0";
        const QStringList before = rows(open);
        QString pending = change;
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            if (sql.contains("ORDER BY order_date") && !sql.contains("LIMIT") && !pending.isEmpty())
                writeElsewhere(std::exchange(pending, QString()));
        };
        const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
        const auto& list = find<WebBookingsList>(kList);
        list->fill(QString(list->imSQL));
        ASSERT_TRUE(pending.isEmpty());

        // A shown order that another connection removes stays in sight, as it does once the list is filled.
        QSet<QString> missing(before.begin(), before.end());
        for (const QString& id : rows(open))
            missing.insert(id);
        QStringList doubled;
        for (int row = 0; row < list->RowCount(); ++row) {
            if (!missing.remove(list->CellTextAt(row, WebBookingsList::kColumnCount)))
                doubled << list->CellTextAt(row, WebBookingsList::kColumnCount);
        }
        EXPECT_THAT(doubled, IsEmpty());
        EXPECT_THAT(missing, IsEmpty());
    }
}

} // namespace
