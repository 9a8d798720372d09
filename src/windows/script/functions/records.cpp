// The records that the user has in front of them, their folders, and their labels and letters.
#include "core/app/app.h"
#include "core/app/file_types.h"
#include "core/app/main_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/lists/list_selection.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/commands/actions.h"
#include "windows/main/main_window.h"
#include "windows/script/functions/topics.h"
#include "windows/script/letter_template.h"

#include <QHash>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

namespace script {

namespace {

Ref<imListbox> activeList()
{
    return Main::WindowMain->imDataBox1->imGetActiveListbox();
}

Ref<imListbox> addressList()
{
    return Main::WindowMain->imDataBox1->lists[imModul::address];
}

QStringList selectedRecords(const Call& call)
{
    return call.isMain() && !Main::WindowMain ? QStringList() : lists::selectedIds(*activeList());
}

template <auto chooseIds>
QStringList linkedIds(const QString& table)
{
    const ModuleInfo* module = moduleByTable(table);
    return module ? chooseIds(*Main::WindowMain->imLinkedDataBox1->lists[module->module], &imRowTag::ID_TO)
                  : QStringList();
}

QStringList linkedRecords(const QString& table, bool selectedOnly)
{
    return selectedOnly ? linkedIds<lists::selectedIds>(table) : linkedIds<lists::allIds>(table);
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
        for (const auto& side : {Main::WindowLink->imLinkListA, Main::WindowLink->imLinkListB}) {
            const auto list = side->imGetVisibleListbox();
            const int row = list->SelectedRowIndex();
            if (row >= 0 && text::same(list->RowTagAt(row).toString(), module->word))
                return number::toInteger(list->CellTextAt(row, imLinkList::kIdColumn).trimmed());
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
// order still 5 to 7 s, since each then looked for its rows all over the file. An address that is not stored has an
// empty label. Where a statement of some hundreds fails, the labels it should have read are read one by one in the
// list's order, so that those of the addresses before the one that fails are given, and that one's failure is logged.
// Where the next statement fails as well, as with a file that another program keeps locked, no more are tried, since
// each would wait for the file in vain: the rest are read one by one until one fails.
QStringList selectedLabels(const Call& call)
{
    constexpr size_t kAddressesPerStatement = 500;
    std::vector<qint64> ids;
    for (const QString& idText : lists::selectedIds(*addressList()))
        if (const qint64 id = number::toInteger(idText); id > 0)
            ids.push_back(id);
    std::vector<qint64> byNumber = ids;
    std::ranges::sort(byNumber);
    byNumber.erase(std::ranges::unique(byNumber).begin(), byNumber.end());
    QHash<qint64, QString> labelOf; // of the addresses whose statement went well
    labelOf.reserve(qsizetype(byNumber.size()));
    bool lastFailed = false;
    for (size_t start = 0; start < byNumber.size(); start += kAddressesPerStatement) {
        const auto part = std::span(byNumber).subspan(start, std::min(kAddressesPerStatement, byNumber.size() - start));
        QStringList numbers;
        for (const qint64 id : part)
            numbers << QString::number(id);
        std::vector<std::pair<qint64, QString>> read;
        try {
            const QString query =
                "SELECT id, Label FROM " + imDB::prefix() + "addresses WHERE id IN (" + numbers.join(',') + ")";
            for (const auto rows = imDB::imDBProps->SelectRows(query); !rows->AfterLastRow(); rows->MoveToNextRow())
                read.emplace_back(rows->ColumnAt(0).IntegerValue(), rows->ColumnAt(1).StringValue());
        } catch (const DatabaseException&) {
            if (std::exchange(lastFailed, true))
                break;
            continue;
        }
        lastFailed = false;
        for (const qint64 id : part)
            labelOf.insert(id, {});
        for (auto& [id, label] : read)
            labelOf[id] = std::move(label);
    }
    QStringList labels;
    labels.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids) {
        if (const auto known = labelOf.constFind(id); known != labelOf.cend()) {
            labels << *known;
            continue;
        }
        const QString query = "SELECT Label FROM " + imDB::prefix() + "addresses WHERE id = " + QString::number(id);
        Ref<RowSet> rows;
        try {
            rows = imDB::imDBProps->SelectRows(query);
        } catch (const DatabaseException& error) {
            call.log("imDatabase.ErrorMessage: " + error.Message + ", SQL : " + query);
            return labels;
        }
        QString label;
        for (; !rows->AfterLastRow(); rows->MoveToNextRow())
            label = rows->ColumnAt(0).StringValue();
        labels << label;
    }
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
    context.bind("IDArrayOfSelectedAddresses", [] { return lists::selectedIds(*addressList()); });
    context.bind("GetAddressListColumnCount", [] { return addressList()->ColumnCount(); });
    context.bind("GetAddressListRecordCount", [] { return addressList()->RowCount(); });
    context.bind("GetAddressListRecord", addressLine);
    context.offer("GetTag", folderOfAddress);
    context.offerInLink("LinkList_GetID", selectedInLinkWindow);
    if (!context.isMain())
        return;

    context.bind("GetCurrentID", [] { return Main::WindowMain->imDataBox1->imGetCurrentID(); });
    context.bind("IDArrayOfLinkedRecords", linkedIds<lists::selectedOrAllIds>);
    context.bind("IDArrayOfLinkedRecords", linkedRecords);
    context.bind("GetDataBoxSQL", [] { return activeList()->imSQL; });
    context.bind("GetLinkedDataBoxSQL", [] { return Main::WindowMain->imLinkedDataBox1->imGetActiveListbox()->imSQL; });
    context.offer("GetAddressLabels", selectedLabels);
    context.bind("PrintLabel", printLabel);
    context.bind("PrintLinkedLabel", [] { imMenuToolbarActions::imFilePrintLabel(true); });
    context.bind("RunTemplateC", writeLettersForSelection);
}

} // namespace script
