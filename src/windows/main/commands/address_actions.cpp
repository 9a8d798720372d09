// Labels and e-mail for the selected addresses.
#include "windows/links/link.h"
#include "windows/main/commands/main_commands.h"
#include "windows/shell/commands/actions.h"

#include "controls/dialogs/job_in_parts.h"
#include "controls/dialogs/label_window.h"
#include "controls/fields/lists/list_field.h"
#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/system/desktop.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/printer_setup.h"
#include "windows/lists/list_selection.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Sizes and positions on a label are dots at this resolution.
constexpr int kLabelResolution = 300;
constexpr int kLabelLeft = 40;

// What is read of each selected address, and what the log says when it cannot be read.
struct AddressColumn {
    const char* name;
    const char* select; // followed by the table
    const char* failure;
};

constexpr AddressColumn kLabels = {
    "Label", "SELECT Label FROM ",
    "[imMenuToolbarActions.imFilePrintLabelRows] PrintLabel : Error retrieving Label from database : "};
constexpr AddressColumn kEmailAddresses = {
    "EmailAddress", "SELECT EmailAddress FROM ",
    "[imMenuToolbarActions.imFileSendEmailRows] Error retrieving Email from database : "};

// The column's value for one address; empty when it is blank. What cannot be read is logged, with the statement, and
// gives an empty value; `unread`, where given, counts it.
QString valueOf(const AddressColumn& column, qint64 number, qsizetype* unread = nullptr)
{
    if (number <= 0)
        return {};
    const QString sql = column.select + imDB::prefix() + "addresses WHERE id = ";
    try {
        const auto rows = imDB::imDatabase->SelectChecked(sql + "?", {number});
        const QString value = rows->AfterLastRow() ? QString() : rows->ColumnAt(0).StringValue();
        return value.trimmed().isEmpty() ? QString() : value;
    } catch (const DatabaseException& error) {
        im::logError(column.failure + error.Message + " : " + sql + QString::number(number));
        if (unread)
            ++*unread;
        return {};
    }
}

// The ids of the selected addresses in the order of the list, 0 for a row without one, read as numbers without making
// their texts: a Select All of a million takes a fraction of the time.
std::vector<qint64> selectedAddressIds(bool fromLinkedDataBox)
{
    if (fromLinkedDataBox)
        imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked);
    return fromLinkedDataBox ? lists::selectedRecordNumbers(
                                   *Main::WindowMain->imLinkedDataBox1->lists[imModul::address], &imRowTag::ID_TO)
                             : lists::selectedRecordNumbers(*Main::WindowMain->imDataBox1->lists[imModul::address]);
}

Ref<PrinterSetup> storedLabelSetup()
{
    const auto setup = makeRef<PrinterSetup>();
    setup->SetSettings(imDB::SUPRT->LabelPrinterSetupString);
    setup->SetMaximumHorizontalResolution(kLabelResolution);
    setup->SetMaximumVerticalResolution(kLabelResolution);
    return setup;
}

// Nil if the user cancels. The page setup is asked for once, before the first label ever; a cancel there prints
// nothing, and the next print asks again.
Ref<Graphics> startLabelJob()
{
    if (imDB::SUPRT->LabelPrinterSetupString.isEmpty() && !imMenuToolbarActions::imFilePrintLabelSetup())
        return {};
    return im::imShowPrinterDialog(storedLabelSetup());
}

int countLines(const QString& label)
{
    const auto area = implicitInstance<WindowLabel>()->TextArea1;
    area->SetText(label.trimmed());
    return area->LineNumber(int(area->Text().size())) + 1;
}

int typeSizeFor(int lines)
{
    return lines <= 6 ? 42 : lines == 7 ? 34 : lines == 8 ? 32 : 28;
}

void drawLabel(Graphics& page, const QString& label)
{
    const int lines = countLines(label);
    page.SetFontSize(typeSizeFor(lines));
    const int lineHeight = int(page.TextHeight("Test", page.Width() - 20));
    page.DrawText(label, kLabelLeft, (page.Height() - (lines - 2) * lineHeight) / 2);
}

// A print job of labels, one to a page.
class LabelSheets {
public:
    explicit LabelSheets(Ref<Graphics> job) : m_job(std::move(job)) {}

    void add(const QString& label)
    {
        if (std::exchange(m_started, true))
            m_job->NextPage();
        drawLabel(*m_job, text::replaceLineEndings(label, "\n"));
    }

private:
    Ref<Graphics> m_job;
    bool m_started = false;
};

void printLabels(const QStringList& labels)
{
    const auto job = labels.isEmpty() ? nullptr : startLabelJob();
    if (!job)
        return;
    LabelSheets sheets(job);
    for (const QString& label : labels)
        sheets.add(label);
}

// Work on many addresses, a part at a time from the event loop of a window that counts them and whose button stops the
// work after the part at hand. A part works on the addresses from its first place up to its second, and answers how far
// it came: a place short of the second ends the work there.
using AddressPart = std::function<qsizetype(qsizetype from, qsizetype to)>;

class AddressesInParts : public JobInParts {
public:
    AddressesInParts(qsizetype total, qsizetype next, qsizetype perPart, AddressPart part)
        : m_total(total), m_next(next), m_perPart(perPart), m_part(std::move(part))
    {}

    // Where the work ended; nothing when it was stopped, or the window closed before it ended.
    std::optional<qsizetype> run(const QString& status, const QString& cancelPending)
    {
        m_cancelPending = cancelPending;
        runInWindow(Main::WindowMain, QString(status).replace("{total}", QString::number(m_total)));
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_workDone && !isCancelled() ? std::optional(m_next) : std::nullopt;
    }

private:
    // A failure ends the work, and is thrown again once the window has closed.
    bool nextPart() override
    {
        try {
            const qsizetype end = std::min(m_total, m_next + m_perPart);
            m_next = m_part(m_next, end);
            m_workDone = m_next < end || m_next == m_total;
            return !m_workDone && !isCancelled();
        } catch (...) {
            m_failure = std::current_exception();
            return false;
        }
    }

    QString cancelPendingText() const override { return m_cancelPending; }

    void showStateIn(WindowProgress& window) const override
    {
        window.lblCounter->SetText(imStrings::imAddressProgressCounter()
                                       .replace("{done}", QString::number(m_next))
                                       .replace("{total}", QString::number(m_total)));
        window.ProgressBar1->SetValue(int(m_next * kBarMaximum / std::max<qsizetype>(m_total, 1)));
    }

    qsizetype m_total;
    qsizetype m_next;
    qsizetype m_perPart;
    AddressPart m_part;
    bool m_workDone = false;
    QString m_cancelPending;
    std::exception_ptr m_failure;
};

// The addresses from `next` on, behind the progress window when more than `perPart` are left. Where the work ended;
// nothing when the user stopped it or its window closed first.
std::optional<qsizetype> inParts(qsizetype total, qsizetype next, qsizetype perPart, const AddressPart& part,
                                 const QString& status, const QString& cancelPending)
{
    if (total - next > perPart)
        return makeRef<AddressesInParts>(total, next, perPart, part)->run(status, cancelPending);
    return part(next, total);
}

// Each of the addresses from `next` on, behind the progress window when they are many. False when the user stopped.
bool forEachAddress(const std::vector<qint64>& ids, qsizetype next, const std::function<void(qint64)>& each,
                    const QString& status, const QString& cancelPending)
{
    const auto part = [&ids, &each](qsizetype from, qsizetype to) {
        for (qsizetype place = from; place < to; ++place)
            each(ids[size_t(place)]);
        return to;
    };
    return inParts(std::ssize(ids), next, addressCommands::addressesPerPart, part, status, cancelPending).has_value();
}

// Which of the addresses from `from` up to `to` have a column that is not blank. They are asked for some hundreds to a
// statement: asked one at a time, a million addresses without a label held the window for over a minute. Nothing when
// a statement fails, which is logged.
std::optional<QSet<qint64>> withValue(const AddressColumn& column, const std::vector<qint64>& ids, qsizetype from,
                                      qsizetype to)
{
    constexpr qsizetype kAddressesPerStatement = 500;
    QSet<qint64> found;
    for (qsizetype start = from; start < to; start += kAddressesPerStatement) {
        QStringList numbers;
        for (qsizetype place = start; place < std::min(to, start + kAddressesPerStatement); ++place) {
            if (const qint64 number = ids[size_t(place)]; number > 0)
                numbers << QString::number(number);
        }
        if (numbers.isEmpty())
            continue;
        const QString sql = QString("SELECT id FROM ") + imDB::prefix() + "addresses WHERE id IN (" +
                            numbers.join(',') + ") AND TRIM(" + column.name + ") <> ''";
        try {
            for (const auto rows = imDB::imDatabase->SelectChecked(sql); !rows->AfterLastRow(); rows->MoveToNextRow())
                found.insert(rows->ColumnAt(0).IntegerValue());
        } catch (const DatabaseException& error) {
            im::logError(column.failure + error.Message + " : " + sql);
            return std::nullopt;
        }
    }
    return found;
}

// The place in `ids`, from `from` up to `to`, of the first address whose label is not blank; `to` if there is none.
// Where a statement fails, the place it began at is given, and the addresses are read one at a time from there.
qsizetype nextLabelled(const std::vector<qint64>& ids, qsizetype from, qsizetype to)
{
    constexpr qsizetype kAddressesAtOnce = 500;
    for (qsizetype start = from; start < to; start += kAddressesAtOnce) {
        const qsizetype end = std::min(to, start + kAddressesAtOnce);
        const auto labelled = withValue(kLabels, ids, start, end);
        if (!labelled)
            return start;
        for (qsizetype place = start; place < end; ++place) {
            if (labelled->contains(ids[size_t(place)]))
                return place;
        }
    }
    return to;
}

// The first label of the addresses from `from` up to `to`, and the place of its address; `to` if there is none.
std::pair<QString, qsizetype> firstLabelIn(const std::vector<qint64>& ids, qsizetype from, qsizetype to,
                                           qsizetype& unread)
{
    for (qsizetype place = nextLabelled(ids, from, to); place < to; place = nextLabelled(ids, place + 1, to)) {
        if (QString label = valueOf(kLabels, ids[size_t(place)], &unread); !label.isEmpty())
            return {label, place};
    }
    return {QString(), to};
}

// The first label of the addresses, empty if there is none, and the place after its address in `ids`; nothing when
// the user stopped the search. The first part is searched at once, as it holds a label in most selections; the rest of
// a larger selection, which may hold none, behind the progress window: at a million addresses without a label the
// search takes seconds.
std::optional<std::pair<QString, qsizetype>> firstLabelOf(const std::vector<qint64>& ids, qsizetype& unread)
{
    const qsizetype count = std::ssize(ids);
    const qsizetype perPart = addressCommands::labelsSoughtPerPart;
    auto [first, place] = firstLabelIn(ids, 0, std::min(count, perPart), unread);
    if (first.isEmpty() && place < count) {
        const auto search = [&ids, &first, &unread](qsizetype from, qsizetype to) {
            auto [label, found] = firstLabelIn(ids, from, to, unread);
            first = std::move(label);
            return found;
        };
        const auto ended = inParts(count, place, perPart, search, imStrings::imLabelSearchStatus(),
                                   imStrings::imLabelSearchCancelPending());
        if (!ended)
            return std::nullopt;
        place = *ended;
    }
    return std::pair(first, first.isEmpty() ? count : place + 1);
}

// What became of the selected addresses whose label was not printed, once the job has ended: those without a label, as
// those brought in from elsewhere have until they are saved, and those that could not be read.
void tellLabelsLeftOut(qsizetype total, qsizetype printed, qsizetype unread)
{
    QStringList said;
    if (printed == 0 && total > unread)
        said << imStrings::imLabelNoneToPrint();
    else if (const qsizetype without = total - printed - unread; without > 0)
        said << imStrings::imLabelsLeftOut()
                    .replace("{printed}", QString::number(printed))
                    .replace("{total}", QString::number(total))
                    .replace("{left}", QString::number(without));
    if (unread > 0)
        said << imStrings::imLabelsNotRead().replace("{count}", QString::number(unread));
    if (!said.isEmpty())
        MessageBox(said.join(im::nl2()));
}

// The print dialog comes once the first label to print is known; the others are read as they are printed. Every
// selected address is printed or told of.
void printLabelsOf(const std::vector<qint64>& ids)
{
    qsizetype unread = 0;
    const auto firstLabel = firstLabelOf(ids, unread);
    if (!firstLabel)
        return;
    const auto& [first, next] = *firstLabel;
    if (first.isEmpty()) {
        tellLabelsLeftOut(std::ssize(ids), 0, unread);
        return;
    }
    qsizetype printed = 0;
    bool stopped = false;
    {
        const auto job = startLabelJob();
        if (!job)
            return;
        LabelSheets sheets(job);
        sheets.add(first);
        printed = 1;
        // A stop leaves the job with the labels printed so far, which go to the printer once the job ends, and the
        // user is told how many.
        const bool whole = forEachAddress(
            ids, next,
            [&sheets, &printed, &unread](qint64 id) {
                if (const QString label = valueOf(kLabels, id, &unread); !label.isEmpty()) {
                    sheets.add(label);
                    ++printed;
                }
            },
            imStrings::imLabelProgressStatus(), imStrings::imLabelCancelPending());
        stopped = !whole;
    }
    if (stopped) {
        // Once the job has gone to the printer; where a quit stopped it, unless no user is there to read it.
        const QString said = imStrings::imLabelsStopped()
                                 .replace("{printed}", QString::number(printed))
                                 .replace("{total}", QString::number(std::ssize(ids)));
        im::logEvent("[imMenuToolbarActions.imFilePrintLabel] " + said);
        if (!App().imQuitUnattended)
            MessageBox(said);
        return;
    }
    tellLabelsLeftOut(std::ssize(ids), printed, unread);
}

} // namespace

bool imMenuToolbarActions::imFilePrintLabelSetup()
{
    const auto setup = storedLabelSetup();
    if (!setup->ShowPageSetupDialog())
        return false;
    imDB::SUPRT->LabelPrinterSetupString = setup->Settings();
    // The labels printed meanwhile take the new setup; the file is written beside the window's events.
    if (!imDB::SUPRT->SaveBesideEvents([] { MessageBox(arbStrings::Label_Printer_Settings_c()); }))
        MessageBox(arbStrings::Label_Printer_Settings_c());
    return true;
}

void MainWindowCommands::imFilePrintLabel(bool fromLinkedDataBox)
{
    if (!Main::WindowMain->imDataBox1->imHasRecords())
        return;
    printLabelsOf(selectedAddressIds(fromLinkedDataBox));
}

void MainWindowCommands::imFilePrintOneLabel(const QString& label)
{
    if (Main::WindowMain && !label.trimmed().isEmpty())
        printLabels({label});
}

void imMenuToolbarActions::imFileSendEmail(bool fromLinkedDataBox)
{
    const std::vector<qint64> ids = selectedAddressIds(fromLinkedDataBox);
    // Encoded, so that a stored "a@b.c&body=..." stays a recipient.
    const auto encoded = [](const QString& text) { return QUrl::toPercentEncoding(text, "@,"); };
    QByteArray link = "mailto:?bcc=";
    qsizetype recipients = 0;
    std::optional<qint64> tooLong;
    // Those without an address are passed over some hundreds at a time. The addresses are joined as they are read, and
    // the reading stops once they no longer fit into the one link that the mail program is handed: a million did not,
    // and took half a minute to read before the mail program could not be started.
    const auto part = [&](qsizetype from, qsizetype to) {
        const auto withAddress = withValue(kEmailAddresses, ids, from, to);
        for (qsizetype place = from; place < to; ++place) {
            if (withAddress && !withAddress->contains(ids[size_t(place)]))
                continue;
            const QString address = valueOf(kEmailAddresses, ids[size_t(place)]);
            if (address.isEmpty())
                continue;
            const QByteArray recipient = (recipients > 0 ? "," : "") + encoded(address);
            if (link.size() + recipient.size() > desktop::kLongestAddress) {
                tooLong = ids[size_t(place)];
                return place;
            }
            link += recipient;
            ++recipients;
        }
        return to;
    };
    const bool whole = inParts(std::ssize(ids), 0, addressCommands::addressesPerPart, part,
                               imStrings::imMailProgressStatus(), imStrings::imMailCancelPending())
                           .has_value();
    // An address that alone is longer than the link is named, since fewer addresses would not help.
    if (tooLong && recipients == 0) {
        MessageBox(imStrings::imMailAddressTooLong().replace("{id}", QString::number(*tooLong)));
        return;
    }
    if (tooLong) {
        MessageBox(imStrings::imMailTooManyRecipients()
                       .replace("{total}", QString::number(ids.size()))
                       .replace("{fit}", QString::number(recipients)));
        return;
    }
    if (!whole || recipients == 0)
        return;
    desktop::GotoURLAside(QString::fromLatin1(link), [] { MessageBox(imStrings::imMailProgramFailed()); });
}
