// The records that the user has in front of them, their folders, and their labels and letters.
#include "controls/dialogs/job_in_parts.h"
#include "core/app/app.h"
#include "core/app/file_types.h"
#include "core/app/main_windows.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/shown_lists.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/sql/database.h"
#include "platform/sql/row_set.h"
#include "windows/links/link.h"
#include "windows/lists/list_selection.h"
#include "windows/script/functions/topics.h"
#include "windows/script/letter_template.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace script {

namespace {

Ref<imListbox> activeList()
{
    return ShownLists::current->records(ActiveRecords::current->module());
}

Ref<imListbox> addressList()
{
    return ShownLists::current->records(imModul::address);
}

// The script's cells of a long selection's ids are made as the list's rows are read, with no list of them between.
ScriptTexts selectedIdsOf(Ref<imListbox> list)
{
    return ScriptTexts::told([list = std::move(list)](TextsInParts& ids) { lists::tellSelectedIds(*list, ids); });
}

ScriptTexts selectedRecords(const Call& call)
{
    return call.isMain() && !ActiveRecords::current->isOpen() ? ScriptTexts() : selectedIdsOf(activeList());
}

enum class LinkedIds { selectedOrAll, selected, all };

// The records of the linked list of the module of `table`, each as its number where the list keeps it so: a script's
// array of a few hundred thousand made their texts at once. The rows that a list whose read failed holds are not all
// the records linked, and it may hold none.
ScriptTexts linkedIds(const QString& table, LinkedIds which)
{
    imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::all);
    const ModuleInfo* module = moduleByTable(table);
    if (!module)
        return {};
    const auto list = ShownLists::current->linked(module->module);
    const bool all = which == LinkedIds::all || (which == LinkedIds::selectedOrAll && list->SelectedRowCount() == 0);
    if (all)
        requireWholeLinkedList(*list);
    return ScriptTexts::told([list, all](TextsInParts& ids) {
        if (all)
            lists::tellAllIds(*list, ids, &imRowTag::ID_TO);
        else
            lists::tellSelectedIds(*list, ids, &imRowTag::ID_TO);
    });
}

// By its code, its word or its table, or by what the user reads for it in their own language.
const ModuleInfo* moduleCalled(const QString& word)
{
    using namespace imStrings;
    const QStringList captions[kModuleCount] = {
        {imDataBoxTab01(), im01_MODUL_ADR()}, {imDataBoxTab02(), im02_MODUL_EVT()},
        {imDataBoxTab03(), im03_MODUL_INF()}, {imDataBoxTab04(), im04_MODUL_ITM()},
        {imDataBoxTab05(), im05_MODUL_FIN()}, {imDataBoxTab06(), im06_MODUL_LOC()}};
    for (const ModuleInfo& module : modules())
        if (text::isOneOf(word, QStringList{module.code, module.word, module.table} + captions[module.index]))
            return &module;
    return nullptr;
}

qint64 selectedInLinkWindow(const Call& call, const QString& word)
{
    const ModuleInfo* module = moduleCalled(word);
    if (!module)
        return -1;
    // Whatever goes wrong with the window and its lists gives 0; only a missing one is told.
    try {
        for (const LinkListSide side : {LinkListSide::A, LinkListSide::B}) {
            const auto list = Main::linkFace()->shownList(side);
            const int row = list->SelectedRowIndex();
            if (row >= 0 && text::same(list->RowTagAt(row).toString(), module->word))
                return number::toInteger(list->CellTextAt(row, LinkWindowFace::kIdColumn).trimmed());
        }
        return -1;
    } catch (const NilObjectException&) {
        call.log("NilObjectException! ");
        im::imMessageBox("Nodul : " + module->word + im::nl2() + "NilObjectException in : " + call.caller());
    } catch (const RuntimeException&) {
    }
    return 0;
}

QString addressLine(int row)
{
    const auto list = addressList();
    if (row < 0 || row >= list->RowCount())
        return {};
    QStringList cells;
    for (int column = 0; column < list->ColumnCount(); ++column)
        cells << list->CellTextAt(row, column);
    return cells.join(u',');
}

// The labels of the selected addresses in the order of the list, read some hundreds to a statement in the order of
// their ids: one statement for each held the window 20 s for a Select All of a million, and statements in the list's
// order still 5 to 7 s, since each then looked for its rows all over the file. Where the connection takes a list of
// ids as one value, as a file's does, one statement reads all that a call of readNext asks for: the statements of
// some hundreds each, written out, made the reading of a million take twice as long. An address that is not stored
// has an empty label. Where a statement of several fails, the labels it should have read are read one by one in the
// list's order, so that those of the addresses before the one that fails are given, and that one's failure is logged.
// Where the next statement fails as well, as with a file that another program keeps locked, no more are tried, since
// each would wait for the file in vain: the rest are read one by one until one fails.
//
// It reads on whichever thread it is called: it touches no session state and logs nothing itself.
class LabelReading {
public:
    // `ids` in the order of the list, each greater than 0.
    explicit LabelReading(std::vector<qint64> ids) : m_ids(std::move(ids)), m_table(imDB::prefix() + "addresses") {}

    size_t count() const { return m_ids.size(); }
    // How many of the addresses the statements have come to.
    size_t read() const { return m_readTo; }
    // The labels given so far, of the first addresses of the list.
    QStringList takeLabels() { return std::exchange(m_labels, {}); }
    // What the log is to say of the failure that ended the reading; empty while none has.
    const QString& failure() const { return m_failure; }
    // Whether a statement of some hundreds has failed, so that giving the labels reads some one at a time.
    bool anyFailed() const { return m_anyFailed; }

    static constexpr size_t kAddressesPerStatement = 500;

    bool sorted() const { return m_sorted; }
    // The ids in ascending order, each once, and where each place of the list finds its own among them: looking each
    // up in the labels read, a million times over 30 MB, took a second once the statements were done. The first
    // reading does it where it has not been done.
    void sortByNumber()
    {
        std::vector<std::pair<qint64, quint32>> byNumber(m_ids.size());
        for (size_t place = 0; place < m_ids.size(); ++place)
            byNumber[place] = {m_ids[place], quint32(place)};
        std::ranges::sort(byNumber);
        m_indexOf.resize(m_ids.size());
        m_byNumber.reserve(byNumber.size());
        for (const auto& [id, place] : byNumber) {
            if (m_byNumber.empty() || m_byNumber.back() != id)
                m_byNumber.push_back(id);
            m_indexOf[place] = quint32(m_byNumber.size() - 1);
        }
        m_read.resize(m_byNumber.size());
        m_known.resize(m_byNumber.size());
        m_sorted = true;
    }

    // Reads the labels of the next `most` addresses in the order of their ids, some hundreds to a statement, and tells
    // whether any are left to read so.
    bool readNext(size_t most)
    {
        if (!m_sorted)
            sortByNumber();
        const size_t to = std::min(m_byNumber.size(), m_readTo + std::max<size_t>(most, 1));
        const size_t perStatement = m_idLists ? to - m_readTo : kAddressesPerStatement;
        for (size_t start = m_readTo; start < to && !m_statementsFail; start += perStatement)
            readInOne(start, std::min(perStatement, to - start));
        m_readTo = to;
        return !m_statementsFail && m_readTo < m_byNumber.size();
    }

    // Gives the labels of the next `most` addresses of the list, in its order, reading one at a time those that no
    // statement read, and tells whether any are left: none once a failure has ended the reading.
    bool giveNext(size_t most)
    {
        if (!m_sorted)
            sortByNumber();
        const size_t to = std::min(m_ids.size(), size_t(m_labels.size()) + std::max<size_t>(most, 1));
        // Where each address is listed once, its label is handed on, not shared: each shared text would be let go of
        // once more on the window's thread.
        const bool once = m_byNumber.size() == m_ids.size();
        for (size_t place = size_t(m_labels.size()); place < to; ++place) {
            const quint32 index = m_indexOf[place];
            if (m_known[index])
                give(m_read[index], once);
            else if (!readOne(m_ids[place]))
                return false;
        }
        return to < m_ids.size();
    }

private:
    void give(QString& label, bool last)
    {
        if (last)
            m_labels << std::move(label);
        else
            m_labels << label;
    }

    // The `count` addresses from `start` in the order of their ids, with one statement.
    void readInOne(size_t start, size_t count)
    {
        const auto part = std::span(m_byNumber).subspan(start, count);
        QString query = "SELECT id, Label FROM " + m_table + " WHERE ";
        QVariantList values;
        if (m_idLists) {
            query += sql::inIdList("id");
            values << sql::idListValue({part.begin(), part.end()});
        } else {
            QStringList numbers;
            for (const qint64 id : part)
                numbers << QString::number(id);
            query += "id IN (" + numbers.join(',') + ")";
        }
        std::vector<std::pair<qint64, QString>> read;
        try {
            for (const auto rows = imDB::imDBProps->SelectRows(query, values); !rows->AfterLastRow();
                 rows->MoveToNextRow())
                read.emplace_back(rows->ColumnAt(0).IntegerValue(), rows->ColumnAt(1).StringValue());
        } catch (const DatabaseException&) {
            m_statementsFail = std::exchange(m_lastFailed, true);
            m_anyFailed = true;
            return;
        }
        m_lastFailed = false;
        std::fill_n(m_known.begin() + qsizetype(start), count, true);
        for (auto& [id, label] : read) {
            const auto found = std::ranges::lower_bound(part, id);
            if (found != part.end() && *found == id)
                m_read[start + size_t(found - part.begin())] = std::move(label);
        }
    }

    // The statement that the label of one address is read with.
    bool readOne(qint64 id)
    {
        const QString query = "SELECT Label FROM " + m_table + " WHERE id = " + QString::number(id);
        Ref<RowSet> rows;
        try {
            rows = imDB::imDBProps->SelectRows(query);
        } catch (const DatabaseException& error) {
            m_failure = "imDatabase.ErrorMessage: " + error.Message + ", SQL : " + query;
            return false;
        }
        QString label;
        for (; !rows->AfterLastRow(); rows->MoveToNextRow())
            label = rows->ColumnAt(0).StringValue();
        m_labels << label;
        return true;
    }

    const std::vector<qint64> m_ids;
    const QString m_table;
    const bool m_idLists = imDB::connection().TakesIdLists();
    std::vector<qint64> m_byNumber;
    // For each place of the list, that of its id in m_byNumber.
    std::vector<quint32> m_indexOf;
    bool m_sorted = false;
    size_t m_readTo = 0;
    // In the order of m_byNumber: whether the statement of that address went well, and the label it read, empty for
    // an address that is not stored.
    std::vector<bool> m_known;
    std::vector<QString> m_read;
    bool m_lastFailed = false;
    bool m_statementsFail = false;
    bool m_anyFailed = false;
    QStringList m_labels;
    QString m_failure;
};

// The labels of a long selection, read a part at a time behind a window that counts the addresses. On a connection
// that may be lent, each part runs on a thread of its own while the window paints and answers. The window's button
// stops the reading after the part at hand, and the script goes on with no label: those read by then belong to
// whichever addresses come first by id, and a script that prints what it is given would print them after the user
// called the printing off. Once all are given, a last part makes them the script's texts.
class LabelsInParts : public JobInParts {
public:
    explicit LabelsInParts(LabelReading& reading) : m_reading(reading) {}

    ScriptTexts takeLabels() { return std::move(m_labels); }

    // Whether the reading has come to its end, where it was not stopped.
    bool run()
    {
        runInWindow(Main::face(),
                    imStrings::imLabelReadStatus().replace("{total}", QString::number(m_reading.count())));
        if (m_thrown)
            std::rethrow_exception(m_thrown);
        return !isCancelled();
    }

private:
    bool nextPart() override
    {
        // Where the connection cannot be lent, as a server's, a part that reads runs on the window's thread between its
        // events, and is one statement; sorting the ids, giving labels that the statements have read and making the
        // texts read nothing.
        const bool lent = imDB::connection().UsableFromAnyThread();
        const bool reads = m_statements || (!m_given && m_reading.anyFailed());
        size_t most = size_t(std::max<qsizetype>(labelsReadPerPart, 1));
        if (!lent && reads)
            most = std::min(most, LabelReading::kAddressesPerStatement);
        bool more = false;
        const auto part = [&] {
            if (m_statements)
                more = m_reading.readNext(most);
            else if (!m_given)
                more = m_reading.giveNext(most);
            else
                m_labels = ScriptTexts::made(m_reading.takeLabels());
        };
        try {
            if (!m_reading.sorted())
                runBesideEvents([this] { m_reading.sortByNumber(); });
            if (lent || !reads)
                runBesideEvents(part);
            else
                part();
        } catch (...) {
            m_thrown = std::current_exception();
            return false;
        }
        // Once the statements have read what they can, the labels are given in the order of the list.
        return more || std::exchange(m_statements, false) || !std::exchange(m_given, true);
    }

    QString cancelPendingText() const override { return imStrings::imLabelReadCancelPending(); }

    void showStateIn(WindowProgress& window) const override
    {
        const auto total = qint64(m_reading.count());
        const auto done = qint64(m_reading.read());
        window.lblCounter->SetText(imStrings::imAddressProgressCounter()
                                       .replace("{done}", QString::number(done))
                                       .replace("{total}", QString::number(total)));
        window.ProgressBar1->SetValue(int(done * kBarMaximum / std::max<qint64>(total, 1)));
    }

    LabelReading& m_reading;
    bool m_statements = true;
    bool m_given = false;
    ScriptTexts m_labels;
    std::exception_ptr m_thrown;
};

// The ids of the selected addresses greater than 0, in the order of the list; read in one pass as numbers where the
// list keeps them so, which a row at a time held the window for most of a tenth of a second at a million.
std::vector<qint64> selectedAddressNumbers()
{
    const auto list = addressList();
    std::vector<qint64> ids = lists::selectedNumbers(*list);
    const auto none = [](qint64 id) { return id <= 0; };
    if (std::ranges::none_of(ids, none))
        return ids;
    // Rows that a script added may name theirs otherwise.
    const std::vector<int> rows = list->selectedRows();
    for (size_t place = 0; place < ids.size(); ++place) {
        if (ids[place] <= 0)
            ids[place] = number::toInteger(list->rowTagID(rows[place]));
    }
    std::erase_if(ids, none);
    return ids;
}

ScriptTexts selectedLabels(const Call& call)
{
    LabelReading reading(selectedAddressNumbers());
    ScriptTexts labels;
    if (qsizetype(reading.count()) > labelsReadPerPart && Main::face()) {
        const auto job = makeRef<LabelsInParts>(reading);
        const bool whole = job->run();
        labels = job->takeLabels();
        if (!whole) {
            // Stopped as the last part made the texts: a million freed here would hold the window.
            runAside([unused = std::make_shared<ScriptTexts>(std::move(labels))] {});
            return {};
        }
    } else {
        reading.readNext(reading.count());
        reading.giveNext(reading.count());
        labels = ScriptTexts(reading.takeLabels());
    }
    if (!reading.failure().isEmpty())
        call.log(reading.failure());
    return labels;
}

void printLabel(const QString& label)
{
    if (!label.trimmed().isEmpty())
        imMenuToolbarActions::imFilePrintOneLabel(label);
}

void writeLetter(int row, qint64 id)
{
    OpenFileDialog dialog;
    dialog.InitialFolder = App().vFolderTemplate;
    dialog.Filter = {FileTypes1::Rtf};
    const FolderItem letterTemplate = dialog.ShowModal();
    if (!letterTemplate)
        return;
    const FolderItem letter = App().vFolderTemp.Child("printMe" + QString::number(row) + ".doc");
    letter.writeAll(fillLetter(letterTemplate.readAll(), [id](const QString& name) { return letterValue(name, id); }));
    im::imFileOpen(letter);
}

void writeLettersForSelection()
{
    // Both are taken first, since the list may change while a dialog is open.
    const std::vector<int> rows = activeList()->selectedRows();
    const QStringList ids = lists::selectedIds(*activeList());
    for (qsizetype index = 0; index < ids.size(); ++index)
        writeLetter(at(rows, index), number::toInteger(ids[index]));
}

} // namespace

void requireWholeLinkedList(const ListField& list)
{
    list.readWholeFirst();
    list.RowCount();
    if (!list.readFailure.isEmpty())
        throw DatabaseException("The records linked could not be read: " + list.readFailure);
}

QString folderOfAddress(const Call& call, const QString& folderName, qint64 addressId)
{
    if (folderName.isEmpty() || addressId <= 0)
        return {};
    const QString query = QString("SELECT keyword FROM %1keyword_adr a, %1key_adr b"
                                  " WHERE a.id = b.key_id AND b.adr_id = ? AND a.keyword = ?")
                              .arg(imDB::prefix());
    try {
        return imDB::imDBProps->SelectRows(query, {addressId, folderName})->ColumnAt(0).StringValue().trimmed();
    } catch (const DatabaseException& error) {
        call.logDatabaseError("imDatabase", error.Message, query);
        return {};
    }
}

void offerRecords(WindowContext& context)
{
    context.offer("IDArrayOfSelectedRecords", selectedRecords);
    context.bind("IDArrayOfSelectedAddresses", [] { return selectedIdsOf(addressList()); });
    context.bind("GetAddressListColumnCount", [] { return addressList()->ColumnCount(); });
    context.bind("GetAddressListRecordCount", [] {
        addressList()->readWholeFirst();
        return addressList()->RowCount();
    });
    context.bind("GetAddressListRecord", addressLine);
    context.offer("GetTag", folderOfAddress);
    context.offerInLink("LinkList_GetID", selectedInLinkWindow);
    if (!context.isMain())
        return;

    context.bind("GetCurrentID", [] {
        const ActiveRecords& records = *ActiveRecords::current;
        return records.currentId(records.module());
    });
    context.bind("IDArrayOfLinkedRecords",
                 [](const QString& table) { return linkedIds(table, LinkedIds::selectedOrAll); });
    context.bind("IDArrayOfLinkedRecords", [](const QString& table, bool selectedOnly) {
        return linkedIds(table, selectedOnly ? LinkedIds::selected : LinkedIds::all);
    });
    // A search's statement asks the search index as one made now would, as for a refresh of the list.
    context.bind("GetDataBoxSQL", [] {
        const imModul module = ActiveRecords::current->module();
        return imDB::candidatesAsNow(imDB::Schema(imDB::connection(), imDB::prefix()), moduleInfo(module).table,
                                     ActiveRecords::current->listStatement(module));
    });
    context.bind("GetLinkedDataBoxSQL", [] {
        imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::all);
        return LinkedRecords::current->listStatement(LinkedRecords::current->module());
    });
    context.offer("GetAddressLabels", selectedLabels);
    context.bind("PrintLabel", printLabel);
    context.bind("PrintLinkedLabel", [] { imMenuToolbarActions::imFilePrintLabel(true); });
    context.bind("RunTemplateC", writeLettersForSelection);
}

} // namespace script
