// A list's whole content as delimited text, as JSON and as an exported file.
#include "controls/dialogs/job_in_parts.h"
#include "controls/fields/lists/list_field.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/streams.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/ui/dialogs/file_dialogs.h"

QStringList ListField::valuesOf(int row) const
{
    QStringList values;
    for (int column = 0; column < ColumnCount(); ++column) {
        if (effectiveCellType(row, column) == CellTypes::CheckBox)
            values << (CellCheckBoxStateAt(row, column) == CheckStates::Checked ? "1" : "0");
        else
            values << CellTextAt(row, column);
    }
    return values;
}

void ListField::addValues(const QStringList& values)
{
    AddRow();
    const int row = LastAddedRowIndex();
    for (int column = 0; column < ColumnCount() && column < values.size(); ++column) {
        if (effectiveCellType(row, column) == CellTypes::CheckBox)
            SetCellCheckBoxValueAt(row, column, values[column] == "1");
        else
            SetCellTextAt(row, column, values[column]);
    }
}

QString ListField::imListboxContentsRetrieve() const
{
    QString contents;
    for (int row = 0; row < RowCount(); ++row)
        contents += valuesOf(row).join(im::DelimiterField) + im::DelimiterRecord;
    return contents;
}

void ListField::addContents(const QString& contents)
{
    // What follows the last delimiter is no row.
    const QStringList rows = text::split(contents, im::DelimiterRecord);
    for (qsizetype row = 0; row + 1 < rows.size(); ++row)
        addValues(text::split(rows[row], im::DelimiterField));
}

void ListField::imListboxContentsPopulate(const QString& contents)
{
    DeleteAllRows();
    addContents(contents);
}

QString ListField::imListboxToJSON() const
{
    JSONItem rows;
    for (int row = 0; row < RowCount(); ++row) {
        JSONItem cells = JSONItem::array();
        for (const QString& value : valuesOf(row))
            cells.Add(value);
        rows.Add(cells);
    }
    return rows.ToString();
}

namespace {

// A delimited text may begin as JSON does, but ends as JSON never does.
bool isJSON(const QString& contents)
{
    return contents.startsWith("[[") && !contents.endsWith(im::DelimiterRecord);
}

// The rows of the JSON form as far as they can be read; false unless all of it could be.
bool readJSON(const QString& json, QList<QStringList>& rows)
{
    try {
        const JSONItem items = JSONItem::parse(json);
        if (!items.IsArray())
            return false;
        for (const JSONValue& row : items.values()) {
            const JSONItem cells = row.item();
            // An object is no row, though it is read like an array.
            if (!cells.IsArray())
                return false;
            QStringList values;
            for (const JSONValue& cell : cells.values())
                values << cell.StringValue();
            rows << values;
        }
        return true;
    } catch (const JSONException&) {
        return false;
    }
}

} // namespace

void ListField::imListboxFromJSON(const QString& json)
{
    DeleteAllRows();
    // The rows read before a failure stay.
    QList<QStringList> rows;
    readJSON(json, rows);
    for (const QStringList& values : rows)
        addValues(values);
}

void ListField::setContents(const QString& contents)
{
    if (isJSON(contents))
        imListboxFromJSON(contents);
    else
        imListboxContentsPopulate(contents);
}

bool ListField::holdsAllOf(const QString& contents) const
{
    QList<QStringList> rows;
    if (isJSON(contents)) {
        if (!readJSON(contents, rows))
            return false;
    } else {
        // What follows the last delimiter is no row, and would be lost.
        const QStringList records = text::split(contents, im::DelimiterRecord);
        if (!records.isEmpty() && !records.last().isEmpty())
            return false;
        for (qsizetype row = 0; row + 1 < records.size(); ++row)
            rows << text::split(records[row], im::DelimiterField);
    }
    if (rows.size() != RowCount())
        return false;
    for (int row = 0; row < RowCount(); ++row) {
        if (rows[row] != valuesOf(row))
            return false;
    }
    return true;
}

namespace {

// A longer list is written behind a progress window, some thousands of rows at a time between its events, so that the
// window paints and takes a Cancel meanwhile; the file changes only once every row is written.
constexpr int kRowsExportedAtOnce = 20'000;
constexpr int kRowsInAPart = 10'000;

// Encoded row by row: the text of a million rows, held whole before it is encoded, would take three times the memory
// of the file.
void appendRows(const ListField& list, QByteArray& table, int first, int end)
{
    for (int row = first; row < end; ++row) {
        table += list.CellTextAt(row, DesktopListBox::AllColumns).toUtf8();
        table += '\n';
    }
}

// Each part goes into the file aside as it is made. Closing the file puts it in place once the disk holds it, which
// takes a while for the tens of megabytes of a long list: that runs on a thread of its own while the window paints, and
// can no longer be called off.
class ExportInParts : public JobInParts {
public:
    ExportInParts(const ListField& list, OutputStream& output)
        : m_list(list), m_output(output), m_total(list.RowCount())
    {}

    // Whether the file is in place; throws what writing it threw.
    bool run()
    {
        runInWindow(m_list.Window(), imStrings::imListboxExportStatus().replace("{total}", QString::number(m_total)));
        if (m_thrown)
            std::rethrow_exception(m_thrown);
        return m_closed;
    }

    bool cancelIfRunning() override { return m_closing || JobInParts::cancelIfRunning(); }

private:
    bool nextPart() override
    {
        try {
            if (m_done < m_total) {
                QByteArray part;
                const int end = std::min(m_done + kRowsInAPart, m_total);
                appendRows(m_list, part, m_done, end);
                m_output.Write(part);
                m_done = end;
                return true;
            }
            m_closing = true;
            if (const auto shown = window())
                shown->PushButton1->SetEnabled(false);
            runBesideEvents([this] { m_output.Close(); });
            m_closed = true;
        } catch (...) {
            m_thrown = std::current_exception();
        }
        return false;
    }

    QString cancelPendingText() const override { return imStrings::imListboxExportCancelPending(); }

    void showStateIn(WindowProgress& window) const override
    {
        window.lblCounter->SetText(imStrings::imListboxExportCounter()
                                       .replace("{done}", QString::number(m_done))
                                       .replace("{total}", QString::number(m_total)));
        window.ProgressBar1->SetValue(int(qint64(m_done) * kBarMaximum / std::max(m_total, 1)));
    }

    const ListField& m_list;
    OutputStream& m_output;
    const int m_total;
    int m_done = 0;
    bool m_closing = false;
    bool m_closed = false;
    std::exception_ptr m_thrown;
};

} // namespace

void ListField::imListboxExportTabDelimited() const
{
    readWholeFirst();
    if (RowCount() == 0)
        return;
    QString baseName = !imName.isEmpty() ? imName : imModul.isEmpty() ? QString("list") : QString("list_" + imModul);
    baseName = baseName.toLower().replace(u'/', u'_');

    SaveFileDialog dialog;
    dialog.Title = imStrings::imListboxSaveAsTabDelimited();
    dialog.PromptText = imStrings::imListboxSaveEnterFileName();
    dialog.InitialFolder = im::GetPublicDocumentsFolder();
    dialog.SuggestedFileName = im::GetNewFileName(dialog.InitialFolder, baseName, ".txt");
    const FolderItem target = dialog.ShowModal();
    if (!target)
        return;

    QStringList headers;
    for (int column = 0; column < ColumnCount(); ++column)
        headers << HeaderAt(column);
    QByteArray table = headers.join(u'\t').toUtf8() + '\n';
    try {
        if (RowCount() <= kRowsExportedAtOnce) {
            appendRows(*this, table, 0, RowCount());
            target.writeAll(table);
        } else {
            OutputStream output(target);
            output.Write(table);
            if (!makeRef<ExportInParts>(*this, output)->run())
                return;
        }
    } catch (const IOException& error) {
        im::imMessageBox(arbStrings::Failed_to_save_file() + im::nl2() + error.Message);
        return;
    }
    im::imFileOpenSaved(target);
}
