/*
 * Joins the container file, the parsed workbook stream and the error message behind calls that do
 * not throw. Loading takes the workbook stream out of the container and parses it; the other
 * streams are kept as they are, and saving puts both together again. Workbook and its sheets share
 * one Document, and steps that can fail run inside its attempt(), which answers whether they
 * succeeded.
 */
#include "platform/workbook/workbook.h"

#include "platform/workbook/document.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

using namespace xls;

namespace {

constexpr char kWorkbookStream[] = "Workbook";
constexpr int kMaxSheetName = 31;
/// Spreadsheet programs expect the workbook stream in the container's large blocks, which hold streams from this size
/// on; a smaller one is padded with zeros after its last record.
constexpr int kLeastStreamSize = 4096;

// The stream is removed from the container because saving inserts a newly written one. The content
// is copied out first, as erasing invalidates the iterator.
QByteArray takeWorkbookStream(CompoundEntry& root)
{
    const auto found = std::ranges::find_if(root.children, [](const CompoundEntry& entry) {
        return entry.name.compare(kWorkbookStream, Qt::CaseInsensitive) == 0;
    });
    if (found == root.children.end())
        throw Failure{"The file is not an Excel 97-2003 workbook (.xls)."};
    const auto stream = found->content;
    root.children.erase(found);
    return stream;
}

// Tries the plain name, then " (2)", " (3)" and so on until none of the taken names matches,
// ignoring case. The suffix counts towards the 31 characters, so a long name keeps its first 27
// before " (2)".
QString legalSheetName(QString wanted, const QStringList& taken)
{
    static const QRegularExpression forbidden(R"([:\\/?*\[\]\x00-\x1F])");
    static const QRegularExpression outerQuote("^'|'$");
    wanted = wanted.trimmed().isEmpty() ? "Sheet" : wanted.replace(forbidden, "_");
    for (int number = 1;; ++number) {
        const QString suffix = number == 1 ? QString() : QString(" (%1)").arg(number);
        auto name = wanted.left(kMaxSheetName - suffix.size());
        // The cut may fall inside a surrogate pair, whose first half would be an invalid
        // character.
        if (name.back().isHighSurrogate())
            name.chop(1);
        // Done after the cut, which can bring an inner apostrophe to the end. 'Budget' becomes
        // _Budget_.
        name = name.replace(outerQuote, "_") + suffix;
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

[[noreturn]] void failWith(const QFileDevice& file)
{
    throw Failure{file.fileName() + ": " + file.errorString()};
}

} // namespace

Workbook::Workbook() : m_document(std::make_shared<Document>())
{
    m_document->otherStreams.isFolder = true;
}

bool Workbook::Load(const QString& path)
{
    QFile file(path);
    const bool isOpen = m_document->attempt([&] {
        if (!file.open(QIODevice::ReadOnly))
            failWith(file);
    });
    // LoadFromMemory() must not run after a failed open, or its own error would replace the one
    // about the file.
    return isOpen && LoadFromMemory(file.readAll());
}

bool Workbook::LoadFromMemory(const QByteArray& file)
{
    return m_document->attempt([&] {
        // Everything is read into a new Document, which replaces the current one as the last step,
        // so a damaged file leaves the workbook as it was. Sheets handed out earlier keep the old
        // Document alive and go on changing that.
        auto loaded = std::make_shared<Document>();
        loaded->otherStreams = readCompoundFile(file);
        loaded->book = BookStream(takeWorkbookStream(loaded->otherStreams));
        m_document = std::move(loaded);
    });
}

bool Workbook::Save(const QString& path)
{
    const auto content = SaveToMemory();
    return !content.isEmpty() && m_document->attempt([&] {
        QSaveFile file(path);
        // After a short write commit() is not reached, and QSaveFile then drops its temporary file
        // and leaves the existing one alone.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            failWith(file);
    });
}

// The result is assigned in the last step, so a failure anywhere before it returns an empty array.
QByteArray Workbook::SaveToMemory()
{
    QByteArray content;
    m_document->attempt([&] {
        if (m_document->cellsChanged)
            m_document->book.requestRecalculation();
        CompoundEntry stream;
        stream.name = kWorkbookStream;
        stream.content = m_document->book.write();
        if (stream.content.size() < kLeastStreamSize)
            stream.content.append(kLeastStreamSize - stream.content.size(), '\0');
        // Works on a copy: inserting into the kept streams would leave one more workbook stream
        // behind with each save.
        auto root = m_document->otherStreams;
        root.children.insert(root.children.begin(), std::move(stream));
        content = writeCompoundFile(root);
    });
    return content;
}

QString Workbook::ErrorMessage() const
{
    return m_document->errorMessage;
}

Ref<Worksheet> Workbook::AddSheet(const QString& name)
{
    auto& book = m_document->book;
    book.addSheet(legalSheetName(name, book.sheetNames));
    return GetSheet(int(book.sheets.size()) - 1);
}

// The sheet handed out remembers its index, not the entry itself. The message counts from 1, in 64
// bits so that the largest int does not overflow.
Ref<Worksheet> Workbook::GetSheet(int index)
{
    const auto& sheets = m_document->book.sheets;
    if (index >= 0 && index < std::ssize(sheets) && sheets[index].isWorksheet())
        return makeRef<Worksheet>(m_document, index);
    m_document->errorMessage = QString("Sheet %1 of the workbook is missing or has no cells.").arg(qint64(index) + 1);
    return {};
}

Ref<WorkbookFont> Workbook::AddFont()
{
    Ref<WorkbookFont> font;
    m_document->attempt([&] { font = m_document->book.styles.addFont(); });
    return font;
}

Ref<CellFormat> Workbook::AddFormat()
{
    Ref<CellFormat> format;
    m_document->attempt([&] { format = m_document->book.styles.addFormat(); });
    return format;
}

bool Workbook::SetDefaultFont(const QString& name, int size)
{
    return m_document->attempt([&] { m_document->book.styles.setDefaultFont(name, size); });
}

// Needs no attempt(), as packColor() has no failing path. Transparency is dropped.
int Workbook::PackColor(const QColor& color)
{
    return m_document->book.styles.packColor(color.rgb());
}
