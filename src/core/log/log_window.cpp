/*
 * Builds the log viewer and runs its queries in small steps on a timer. BeginQuery turns the
 * controls, or for a live refresh the last result, into a LogReader; each Tick then reads one
 * batch, and finishPass takes over the result and renders a page of it. While m_reader is set no
 * other pass starts and no export is made, and m_result stays that of the last completed pass. The
 * filter rows are laid out separately by arrangeFilters, which wraps them when the window is too
 * narrow.
 */
#include "core/log/log_window.h"

#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_texts.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/formats/dates.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/graphics/clipboard.h"

using namespace imStrings;

namespace {

constexpr int kPageSize = 500;
constexpr int kFontSize = 12;

// The two fixed rows at the head of the session menu; sessions met while reading are added after
// them.
constexpr int kCurrentSessionRow = 0;
constexpr int kAllSessionsRow = 1;
constexpr int kDefaultInterval = 2;

// The design's width and least width; its controls keep 17 points from the right edge, and those of the filter rows
// that follow a label stand from the fields' column on.
constexpr int kDesignWidth = 1120;
constexpr int kDesignMinimumWidth = 980;
// Below it the buttons under the list would run into each other: a narrower screen scrolls the viewer sideways.
constexpr int kNarrowestWidth = 520;
constexpr int kRightMargin = 17;
constexpr int kFieldColumn = 116;
constexpr int kGroupGap = 14;
constexpr int kFilterRows = 3;
// How far each added line moves down what stands below it.
constexpr int kLinePitch = 36;
// This place and kListTop repeat the bounds that the constructor gives imLbStatus and imLsEntries.
// arrangeFilters sets both controls from them, so the numbers must be changed together.
constexpr QRect kStatusPlace{16, 124, 1088, 38};
constexpr int kListTop = 170;

// Where a control that the design puts there stands in a window of that width, as its locks move it.
QRect lockedPlace(const DesktopControl& control, QRect designed, int width)
{
    // Negative below the design's width. At 1020 it is -100: the session menu, locked on both
    // sides, shrinks from 370 to 270, and the export button, locked at the right alone, moves from
    // 955 to 855.
    const int growth = width - kDesignWidth;
    if (control.LockRight && control.LockLeft)
        designed.setRight(designed.right() + growth);
    else if (control.LockRight)
        designed.translate(growth, 0);
    return designed;
}

QString tagOfSelectedRow(const DesktopPopupMenu& menu)
{
    // Without a selection the tag is empty, which a filter takes as "let everything pass" and
    // refreshInterval as no choice.
    return menu.SelectedRowIndex() < 0 ? QString() : menu.RowTagAt(menu.SelectedRowIndex()).toString();
}

void fillFilterMenu(DesktopPopupMenu& menu, const QString& all, const QStringList& storedWords)
{
    // The row shows the translated word and its tag keeps the stored one, so a query compares
    // stored words whatever the language. The first row's empty tag switches the filter off.
    menu.AddRow(all, QString());
    for (const QString& word : storedWords)
        menu.AddRow(imLog::displayWord(word), word);
    menu.SetSelectedRowIndex(0);
}

double timeIn(const DesktopTextField& field)
{
    return double(dates::fromSql(field.Text().trimmed()).toSecsSinceEpoch());
}

} // namespace

WindowAdminLog::WindowAdminLog()
    : DesktopWindow({.title = imLogWindowTitle(),
                     .size = {1120, 760},
                     .resizeable = true,
                     .minimumSize = {kDesignMinimumWidth, 650},
                     .name = "WindowAdminLog",
                     .minimumWidthGivesWay = true,
                     .narrowestWidth = kNarrowestWidth})
{
    const auto imLbRange = add<DesktopLabel>({"imLbRange", {16, 14, 100, 20}, Lock::LT, imLogRangeLabel()});
    imPmRange = add<DesktopPopupMenu>({"imPmRange", {116, 12, 190, 24}});
    const auto imLbFrom = add<DesktopLabel>({"imLbFrom", {320, 14, 35, 20}, Lock::LT, imLogFromLabel()});
    imTfFrom = add<DesktopTextField>({.name = "imTfFrom", .bounds = {355, 12, 205, 24}, .tooltip = imLogDateHint()});
    const auto imLbTo = add<DesktopLabel>({"imLbTo", {570, 14, 30, 20}, Lock::LT, imLogToLabel()});
    imTfTo = add<DesktopTextField>({.name = "imTfTo", .bounds = {600, 12, 205, 24}, .tooltip = imLogDateHint()});
    imCbUntilNow = add<DesktopCheckBox>({"imCbUntilNow", {820, 12, 140, 24}, Lock::LT, imLogUntilNow()});
    const auto imLbText = add<DesktopLabel>({"imLbText", {16, 50, 95, 20}, Lock::LT, imLogSearchText()});
    imTfFilter =
        add<DesktopTextField>({.name = "imTfFilter", .bounds = {116, 48, 285, 24}, .tooltip = imLogFilterHint()});
    imPmLevel = add<DesktopPopupMenu>({"imPmLevel", {414, 48, 130, 24}});
    imPmCategory = add<DesktopPopupMenu>({"imPmCategory", {556, 48, 165, 24}});
    imPmSession = add<DesktopPopupMenu>({"imPmSession", {733, 48, 370, 24}, Lock::LTR});
    imBtRefresh = add<DesktopButton>({"imBtRefresh", {16, 86, 135, 28}, Lock::LT, imLogRefresh()});
    imCbLive = add<DesktopCheckBox>({"imCbLive", {170, 88, 185, 24}, Lock::LT, imLogAutoRefresh()});
    imPmInterval = add<DesktopPopupMenu>({"imPmInterval", {365, 86, 90, 24}});
    imCbAutoscroll = add<DesktopCheckBox>({"imCbAutoscroll", {475, 88, 120, 24}, Lock::LT, "Autoscroll"});
    imBtExport = add<DesktopButton>({"imBtExport", {955, 86, 148, 28}, Lock::TR, imLogExport()});
    imLbStatus = add<DesktopLabel>({"imLbStatus", {16, 124, 1088, 38}, Lock::LTR});
    imLsEntries = add<DesktopListBox>({"imLsEntries", {16, 170, 1088, 338}, Lock::All});
    imBtOlder = add<DesktopButton>({"imBtOlder", {16, 520, 110, 26}, Lock::LB, imLogOlder()});
    imBtNewer = add<DesktopButton>({"imBtNewer", {138, 520, 110, 26}, Lock::LB, imLogNewer()});
    imLbPage = add<DesktopLabel>({"imLbPage", {265, 522, 600, 24}, Lock::LRB});
    imBtCopy = add<DesktopButton>({"imBtCopy", {955, 520, 148, 26}, Lock::RB, imLogCopyDetails()});
    imTaDetails = add<DesktopTextArea>({"imTaDetails", {16, 558, 1088, 186}, Lock::LRB});

    // Reaches the controls added so far, so it has to follow the last add.
    for (const auto& control : Controls())
        control->SetFontSize(kFontSize);
    imLbStatus->SetMultiline(true);
    imTaDetails->SetReadOnly(true);
    // The desktop's assistive tools read each field by the label beside it, and the list and the details, which
    // have none, by what they show.
    imPmRange->SetAccessibleLabel(*imLbRange);
    imTfFrom->SetAccessibleLabel(*imLbFrom);
    imTfTo->SetAccessibleLabel(*imLbTo);
    imTfFilter->SetAccessibleLabel(*imLbText);
    imLsEntries->SetAccessibleName(imLogToolbarLabel());
    imTaDetails->SetAccessibleName(imLogDetails());

    const QStringList headers = {imLogTimestamp(), imLogLevel(), imLogCategory(), imLogSource(), imLogMessage()};
    imLsEntries->SetColumnCount(int(headers.size()));
    for (int column = 0; column < headers.size(); ++column)
        imLsEntries->SetHeaderAt(column, headers[column]);
    imLsEntries->SetHasHeader(true);
    imLsEntries->SetColumnWidths("175,75,95,190,*");
    imLsEntries->SetDefaultRowHeight(24);
    imLsEntries->SetHasHorizontalScrollbar(true);

    // Records the bounds while they are still those of the design. arrangeFilters computes from
    // these copies each time, so repeated resizing does not add up shifts.
    const auto group = [this](int row, std::initializer_list<Ref<DesktopControl>> controls) {
        FilterGroup& added = m_filterGroups.emplace_back(FilterGroup{row, {}});
        for (const auto& control : controls)
            added.controls.emplace_back(control, control->Bounds());
    };
    // The order matters: arrangeFilters goes through the groups once, row by row and from left to
    // right. Within a group the first control tells whether it keeps to the right edge, and the
    // last whether it stretches.
    group(0, {imLbRange, imPmRange});
    group(0, {imLbFrom, imTfFrom});
    group(0, {imLbTo, imTfTo});
    group(0, {imCbUntilNow});
    group(1, {imLbText, imTfFilter});
    group(1, {imPmLevel});
    group(1, {imPmCategory});
    group(1, {imPmSession});
    group(2, {imBtRefresh});
    group(2, {imCbLive});
    group(2, {imPmInterval});
    group(2, {imCbAutoscroll});
    group(2, {imBtExport});
}

void WindowAdminLog::onResized()
{
    arrangeFilters();
    DesktopWindow::onResized();
}

void WindowAdminLog::arrangeFilters()
{
    // All places are computed before a control is moved. At width 520, the usable right edge is
    // 503: the first row takes three extra lines, the second two and the third one, so the list
    // begins 6 * 36 = 216 points lower.
    const int width = Width();
    const int right = width - kRightMargin;
    std::vector<std::pair<Ref<DesktopControl>, QRect>> places;
    int added = 0;
    // Not reset between rows; each row goes on where the one before it stopped.
    auto next = m_filterGroups.begin();
    for (int row = 0; row < kFilterRows; ++row) {
        int line = 0;
        // Where the last group placed on the line ends.
        int end = 0;
        for (; next != m_filterGroups.end() && next->row == row; ++next) {
            QRect span;
            // The group's extent at this width if nothing wrapped. For a menu that stretches, its
            // width can even be negative in a narrow window.
            for (const auto& [control, designed] : next->controls)
                span |= lockedPlace(*control, designed, width);
            const DesktopControl& last = *next->controls.back().first;
            const bool stretches = last.LockLeft && last.LockRight;
            const bool keepsToTheRight = !next->controls.front().first->LockLeft;
            // A menu that stretches with the window needs at least the width that the design's minimum gives it.
            const int needed = stretches ? span.width() - (width - kDesignMinimumWidth) : span.width();
            const auto fitsFrom = [&](int left) { return left >= end && left + needed <= right; };
            int left = span.left();
            // A group keeps its designed place only while its row has not wrapped. After that,
            // groups follow each other with a gap, and one that does not fit behind its neighbour
            // opens a new line. At width 520 the "from" group would end at 560, past 503, so it
            // moves to column 116 of the next line.
            if (line > 0 || !fitsFrom(left)) {
                left = keepsToTheRight ? right - needed : std::max(end + kGroupGap, kFieldColumn);
                if (line == 0 || !fitsFrom(left)) {
                    ++line;
                    end = 0;
                    left = keepsToTheRight ? right - needed : kFieldColumn;
                }
            }
            // Lines added by earlier rows and those within this row both push the group down.
            const QPoint shift(left - span.left(), (added + line) * kLinePitch);
            for (const auto& [control, designed] : next->controls) {
                QRect place = lockedPlace(*control, designed, width).translated(shift);
                // The locked width does not suit a menu that has moved to another line, so its
                // right edge is set anew. QRect counts its right edge as inside, hence the -1.
                if (control->LockLeft && control->LockRight)
                    place.setRight(right - 1);
                places.emplace_back(control, place);
            }
            end = left + needed;
        }
        added += line;
    }
    // Without extra lines the locks alone keep the controls in place. If there were some before,
    // one more round is needed to bring everything back to the design.
    if (added == 0 && m_addedLines == 0)
        return;
    m_addedLines = added;
    for (const auto& [control, place] : places)
        control->SetBounds(place);
    const int shift = added * kLinePitch;
    imLbStatus->SetBounds(
        QRect(kStatusPlace.left(), kStatusPlace.top() + shift, width - 2 * kStatusPlace.left(), kStatusPlace.height()));
    // Only the top edge moves: the list gets shorter, and the controls below it stay where they
    // are.
    QRect list = imLsEntries->Bounds();
    list.setTop(kListTop + shift);
    imLsEntries->SetBounds(list);
}

void WindowAdminLog::show()
{
    if (imLog::IsAuthorized())
        implicitInstance<WindowAdminLog>()->Show();
}

void WindowAdminLog::onOpening()
{
    arrangeFilters();
    // Remembers the session to which the viewer belongs. Both must be set before
    // closeUnlessAllowed, which compares them with the current ones.
    m_owner = Main::WindowMain;
    m_settings = imDB::imDBProps;
    if (closeUnlessAllowed())
        return;
    // Menus and check boxes get their first values before connectControls, so these do not set off
    // the handlers. The timer is started before the first query because its ticks do the reading.
    fillMenus();
    imCbUntilNow->SetValue(true);
    imCbAutoscroll->SetValue(true);
    connectControls();
    m_timer.SetRunMode(Timer::RunModes::Multiple);
    BeginQuery(true);
}

void WindowAdminLog::onClosing()
{
    // Stops the ticks, then gives up a pass under way and releases the entries.
    m_timer.SetRunMode(Timer::RunModes::Off);
    m_reader.reset();
    m_result = {};
}

void WindowAdminLog::fillMenus()
{
    // The rows must stand in the order of LogQuery::Range, since the row number is cast to it: row
    // 1 is LastHour.
    imPmRange->AddAllRows(
        {imLogLast15Minutes(), imLogLastHour(), imLogToday(), imLogCurrentSession(), imLogCustomRange()});
    imPmRange->SetSelectedRowIndex(int(LogQuery::Range::LastHour));
    fillFilterMenu(*imPmLevel, imLogAllLevels(), {"Info", "Debug", "Warnung", "Fehler", "Kritisch"});
    fillFilterMenu(*imPmCategory, imLogAllCategories(),
                   {"SQL", "Dateiimport", "Anmeldung", "Datenbank", "Skripte", "Anwendung"});

    // Selected from the start, so the first query shows the current session alone.
    imPmSession->AddRowAt(kCurrentSessionRow, imLogCurrentSession(), imLog::SessionID());
    imPmSession->AddRowAt(kAllSessionsRow, imLogAllSessions(), QString());
    imPmSession->SetSelectedRowIndex(kCurrentSessionRow);

    // The tags are seconds.
    imPmInterval->AddRow(imLogInterval1(), 1);
    imPmInterval->AddRow(imLogInterval2(), 2);
    imPmInterval->AddRow(imLogInterval5(), 5);
    imPmInterval->SetSelectedRowIndex(1);
}

void WindowAdminLog::connectControls()
{
    m_timer.Action.connect(this, &WindowAdminLog::Tick);
    // The two time fields can be edited only while their contents count: "from" for a custom
    // range, "to" when the range does not follow the clock.
    imPmRange->SelectionChanged.connect(
        [this] { imTfFrom->SetEnabled(imPmRange->SelectedRowIndex() == int(LogQuery::Range::Custom)); });
    imCbUntilNow->ValueChanged.connect([this] { imTfTo->SetEnabled(!imCbUntilNow->Value()); });
    imBtRefresh->Pressed.connect([this] { BeginQuery(true); });
    // Switching it on jumps to the newest page and clears the count of new entries; switching it
    // off leaves the page as it is.
    imCbAutoscroll->ValueChanged.connect([this] {
        if (!imCbAutoscroll->Value())
            return;
        m_newCount = 0;
        goToPage(lastPage());
    });
    // Going past either end does no harm, as goToPage limits the number.
    imBtOlder->Pressed.connect([this] { goToPage(m_page - 1); });
    imBtNewer->Pressed.connect([this] { goToPage(m_page + 1); });
    imLsEntries->SelectionChanged.connect([this] { showDetails(); });
    imBtCopy->Pressed.connect([this] { CopyDetails(); });
    imBtExport->Pressed.connect([this] { ExportText(); });
}

bool WindowAdminLog::closeUnlessAllowed()
{
    // True means that the window is closing and the caller must stop. Authorization alone is not
    // enough: the main window and the settings must still be the objects found on opening, so a
    // viewer does not carry over into another session.
    const bool allowed =
        imLog::IsAuthorized() && m_owner.lock() == Main::WindowMain && m_settings.lock() == imDB::imDBProps;
    if (!allowed)
        closeWithoutAsking();
    return !allowed;
}

LogQuery WindowAdminLog::queryFromControls() const
{
    LogQuery query;
    query.range = LogQuery::Range(imPmRange->SelectedRowIndex());
    query.untilNow = imCbUntilNow->Value();
    // A field that does not count is disabled, so a mistake in it could not even be corrected.
    query.from = query.range == LogQuery::Range::Custom ? timeIn(*imTfFrom) : 0;
    // A 0 in either end is only a placeholder that moveTo overwrites before the range is checked.
    query.to = query.untilNow ? 0 : timeIn(*imTfTo);
    query.text = imTfFilter->Text().trimmed();
    query.level = tagOfSelectedRow(*imPmLevel);
    query.category = tagOfSelectedRow(*imPmCategory);
    query.session = tagOfSelectedRow(*imPmSession);
    return query;
}

void WindowAdminLog::BeginQuery(bool full)
{
    if (closeUnlessAllowed() || m_reader)
        return;
    try {
        // Only a pass that starts counts as a refresh.
        const double now = imLog::now();
        // A full query starts with no offsets and so reads the files from the beginning. A live
        // refresh copies the last result with its offsets and its query, so filters changed in the
        // meantime wait for the next full query.
        LogResult start = full ? LogResult{queryFromControls()} : m_result;
        start.query.moveTo(now);
        if (start.query.to < start.query.from) {
            imLbStatus->SetText(imLogInvalidRange());
            return;
        }
        showRange(start.query, full);
        if (full)
            m_newCount = 0;
        // Comes before the files are listed and opened, so that what it writes is still within the
        // lengths this pass reads up to.
        imLog::Flush();
        // From here on Tick carries the pass forward. If something above throws, no reader is set
        // and the last result stays in place.
        m_reader = std::make_unique<LogReader>(std::move(start), imLog::Files());
        m_lastRefresh = RefreshClock();
        // Stays off until finishPass has a complete result to export.
        imBtExport->SetEnabled(false);
        imLbStatus->SetText(imLogLoading());
    } catch (const RuntimeException& error) {
        imLbStatus->SetText(imLogReadInvalid() + error.Message);
    }
}

// A live refresh leaves alone the fields in which the user may be typing.
void WindowAdminLog::showRange(const LogQuery& query, bool full)
{
    // Needed for the first query too, because the handlers that do this were not yet connected
    // when the controls got their values.
    if (full) {
        imTfFrom->SetEnabled(query.range == LogQuery::Range::Custom);
        imTfTo->SetEnabled(!query.untilNow);
    }
    for (const auto& [field, time] : {std::pair(imTfFrom, query.from), std::pair(imTfTo, query.to)}) {
        // On a live refresh a disabled field still follows the clock: two seconds later, 10:00:00
        // to 11:00:00 reads 10:00:02 to 11:00:02.
        if (full || !field->Enabled())
            field->SetText(imLog::localTimeText(time));
    }
}

void WindowAdminLog::Tick()
{
    if (closeUnlessAllowed())
        return;
    // A running pass gets one batch per tick. The interval counts from the start of the last pass,
    // so after a long one the next may begin at once.
    if (m_reader)
        continuePass();
    else if (imCbLive->Value() && RefreshClock() - m_lastRefresh >= std::chrono::seconds(refreshInterval()))
        BeginQuery(false);
}

int WindowAdminLog::refreshInterval() const
{
    // Without a chosen row the middle one counts.
    const int seconds = tagOfSelectedRow(*imPmInterval).toInt();
    return seconds > 0 ? seconds : kDefaultInterval;
}

void WindowAdminLog::continuePass()
{
    try {
        const bool done = m_reader->ReadBatch();
        // Must come before finishPass, which takes the reader away. Doing it after each batch lets
        // the menu fill while reading goes on.
        offerSessions(m_reader->result());
        if (done)
            finishPass();
    } catch (const IOException& error) {
        // The sessions it met are offered even so.
        offerSessions(std::exchange(m_reader, nullptr)->result());
        // The list still shows the last completed result, and the next live refresh starts again
        // from its offsets.
        imLbStatus->SetText(imLogReadIncomplete() + error.Message);
    }
}

void WindowAdminLog::offerSessions(const LogResult& result)
{
    for (const QString& session : result.sessions) {
        if (imPmSession->indexOfRow(session) < 0)
            imPmSession->AddRow(session, session);
    }
}

void WindowAdminLog::finishPass()
{
    // Taken before the result is replaced. The count rises by the net growth: from 1200 to 1210
    // entries gives 10, but if the range drops 30 old ones while 10 arrive, the difference is -20
    // and counts as 0.
    const qsizetype oldCount = std::ssize(m_result.entries);
    m_result = std::exchange(m_reader, nullptr)->takeResult();
    m_newCount += std::max<qsizetype>(0, std::ssize(m_result.entries) - oldCount);

    const bool follows = imCbAutoscroll->Value();
    if (follows)
        m_newCount = 0;
    // Without autoscroll the user stays on the same page, or on the last one if there are now
    // fewer.
    goToPage(follows ? lastPage() : m_page);
    imBtExport->SetEnabled(true);
}

int WindowAdminLog::lastPage() const
{
    // Pages count from 0: 500 entries give 499 / 500 = 0, and 501 give page 1. An empty result
    // also gives 0.
    return std::max(0, int(std::ssize(m_result.entries) - 1) / kPageSize);
}

void WindowAdminLog::goToPage(int page)
{
    m_page = std::clamp(page, 0, lastPage());
    // Has to come before the summary below, which reads the number of rows from the list.
    RenderPage();
    imBtOlder->SetEnabled(m_page > 0);
    imBtNewer->SetEnabled(m_page < lastPage());
    imLbStatus->SetText(statusText());

    const int first = m_page * kPageSize;
    // On page 2 of 1200 entries, first is 1000 and the list has 200 rows, so it reads 1001 to
    // 1200.
    imLbPage->SetText(imLogEntriesSummary()
                          .replace("{first}", QString::number(m_result.entries.empty() ? 0 : first + 1))
                          .replace("{last}", QString::number(first + imLsEntries->RowCount()))
                          .replace("{total}", QString::number(m_result.entries.size()))
                          .replace("{count}", QString::number(m_newCount)));
}

void WindowAdminLog::RenderPage()
{
    DesktopListBox& list = *imLsEntries;
    // Both are read before the rows go, since removing them would lose the place.
    const int scrollPosition = list.ScrollPosition();
    const int selectedRow = list.SelectedRowIndex();
    list.RemoveAllRows();

    const int end = std::min((m_page + 1) * kPageSize, int(m_result.entries.size()));
    for (int index = m_page * kPageSize; index < end; ++index) {
        const imLogEntry& entry = m_result.entries[index];
        // Line breaks become spaces so that an entry fills one row; the details show the message
        // unchanged.
        list.AddRow({entry.TimeText(), imLog::displayWord(entry.Level), imLog::displayWord(entry.Category),
                     entry.Source, QString(entry.Message).replace('\r', ' ').replace('\n', ' ')});
        // An index into m_result.entries, by which showDetails finds the entry. finishPass
        // therefore renders the page anew once it has replaced the result.
        list.SetRowTagAt(list.LastAddedRowIndex(), index);
    }

    // With autoscroll the view goes to the last row and the selection is not restored. Otherwise
    // both come back by row number, and -1 stands for no selection.
    if (imCbAutoscroll->Value()) {
        list.SetScrollPosition(std::max(0, list.LastRowIndex()));
    } else {
        if (selectedRow < list.RowCount())
            list.SetSelectedRowIndex(selectedRow);
        list.SetScrollPosition(scrollPosition);
    }
    showDetails();
}

QString WindowAdminLog::statusText() const
{
    QString status = imLogActivityStatus().replace("{state}", im::logsEvents() ? imLogEnabled() : imLogDisabled());
    // 0 means that no entry has been read. The span covers all entries read, not just those that
    // match the filters.
    if (m_result.firstTime > 0) {
        status += imLogAvailableRecords() + imLog::localTimeText(m_result.firstTime) + " – " +
                  imLog::localTimeText(m_result.lastTime);
    }
    // Lines that could not be parsed and last lines still without an end appear as one number.
    if (const int unreadable = m_result.badLines + m_result.unfinishedLines; unreadable > 0)
        status += imLogUnreadableCount() + QString::number(unreadable);
    if (const QString problem = imLog::Status(); !problem.isEmpty())
        status += ' ' + problem;
    return status;
}

void WindowAdminLog::showDetails()
{
    const int row = imLsEntries->SelectedRowIndex();
    imTaDetails->SetText(row < 0 ? QString()
                                 : imLog::imDisplayEntry(at(m_result.entries, imLsEntries->RowTagAt(row).toInt())));
}

void WindowAdminLog::CopyDetails()
{
    if (!closeUnlessAllowed())
        Clipboard().SetText(imTaDetails->Text());
}

void WindowAdminLog::ExportText()
{
    if (closeUnlessAllowed() || m_reader)
        return;
    // Live refresh goes on behind the dialog.
    const LogResult exported = m_result;

    SaveFileDialog dialog;
    dialog.Title = imLogExportTitle();
    dialog.SuggestedFileName = imLogExportFilename() + dates::now().toString("yyyy-MM-dd-HH-mm-ss") + ".txt";
    const FolderItem file = dialog.ShowModal();
    // The window may have closed or the session ended while the dialog was open, so both are
    // checked again before anything is written.
    if (!file || isClosed() || closeUnlessAllowed())
        return;
    try {
        file.writeText(imLog::exportOf(exported));
        // Counts the copy that was written, as m_result may have grown meanwhile.
        imLbStatus->SetText(imLogExportComplete().replace("{count}", QString::number(exported.entries.size())));
    } catch (const IOException& error) {
        imLbStatus->SetText(imLogExportFailed() + error.Message);
    }
}
