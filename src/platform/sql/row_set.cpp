/*
 * Holds a query's rows as cells packed end to end in large blocks of bytes, and reads them back
 * through one cursor. The append methods write cells through a common path, and a row is simply
 * the next run of as many cells as there are columns, so nothing marks where one begins. The
 * cursor decodes the current row once, when it is first asked for, and the typed readers,
 * comparison, digest and copying all work from those decoded cells. Values given as variants are
 * first brought to the few kinds that a cell can hold. A row built by name and a per-thread flag
 * for column sources stand apart from this.
 */
#include "platform/sql/row_set.h"

#include "platform/base/exception.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Blocks grow fast, because the allocator keeps large ones for the next query but returns a heap of small ones to the
// system, and fresh pages can cost more than the query itself.
constexpr size_t kFirstBlockSize = 1024;
constexpr size_t kBlockGrowth = 4;
// With these numbers the blocks hold 1024, 4096, 16384 bytes and so on; the eighth reaches 16 MB,
// and later ones stay at that size unless a single request needs more.
constexpr size_t kLargestBlockSize = 16 * 1024 * 1024;
// A cell begins with a byte that holds its type in the low bits and, for a cell shorter than kLongCell bytes, its size
// above them; a longer cell's size follows in four bytes. Most cells of a list are short: the size in four bytes of
// its own took a million rows of nine cells 36 MB more, which a reader that must hold every row before the first
// holds all at once.
constexpr int kTypeBits = 3;
// This is 31, the largest number that the five bits above the type can hold. It marks a long cell,
// so sizes 0 to 30 stand in the first byte, and a cell of exactly 31 bytes already has its size in
// the four bytes after it.
constexpr size_t kLongCell = (1 << (8 - kTypeBits)) - 1;

size_t headerSize(size_t size)
{
    return size < kLongCell ? 1 : 1 + sizeof(quint32);
}

template <class Number>
Number readNumber(const char* bytes)
{
    // Cells lie at any offset in a block, so a number may not be aligned for its type; copying its
    // bytes reads it all the same.
    Number number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

// Gives the first name that matches without regard to case, or -1.
int indexOfName(const QStringList& names, const QString& name)
{
    const auto found = std::find_if(names.begin(), names.end(), [&name](const QString& candidate) {
        return candidate.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == names.end() ? -1 : int(found - names.begin());
}

} // namespace

// Brings a value to one of the kinds a cell can hold: null, 64-bit integer, double, text or bytes.
// A bool becomes 0 or 1, dates become text, and an invalid date becomes null. A null QString stays
// a string, so it is stored as an empty text and not as null.
QVariant sql::storedForm(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return {};
    case QMetaType::QString:
    case QMetaType::QByteArray: return value;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QDate:
        return value.toDate().isValid() ? QVariant(value.toDate().toString(Qt::ISODate)) : QVariant();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? QVariant(dates::sqlDateTime(value.toDateTime())) : QVariant();
    default: throw InvalidArgumentException(QString("A value of type %1 cannot be stored.").arg(value.typeName()));
    }
}

QString DatabaseColumn::StringValue() const
{
    if (m_value.typeId() != QMetaType::Double)
        return m_value.toString();
    // Fifteen digits, as the engines print it: 0.1 + 0.2 reads as 0.3, and 1000000 has no exponent.
    return QString::number(m_value.toDouble(), 'g', 15);
}

qint64 DatabaseColumn::IntegerValue() const
{
    // A double goes through its text of fifteen digits too, as does any value that is not an
    // integer already.
    return m_value.typeId() == QMetaType::LongLong ? m_value.toLongLong() : number::toInteger(StringValue());
}

double DatabaseColumn::DoubleValue() const
{
    const bool isNumber = m_value.typeId() == QMetaType::LongLong || m_value.typeId() == QMetaType::Double;
    return isNumber ? m_value.toDouble() : number::val(StringValue());
}

// True for any number other than 0, also one read from text, and for the word "true" in any case.
bool DatabaseColumn::BooleanValue() const
{
    return DoubleValue() != 0 || StringValue().compare(u"true", Qt::CaseInsensitive) == 0;
}

QDateTime DatabaseColumn::DateTimeValue() const
{
    return dates::parseSql(StringValue());
}

QByteArray DatabaseColumn::BlobValue() const
{
    return m_value.typeId() == QMetaType::QByteArray ? m_value.toByteArray() : StringValue().toUtf8();
}

RowSet::RowSet(const QStringList& columnNames) : m_names(columnNames) {}

int RowSet::RowCount() const
{
    // Counts whole rows only: with three columns, seven cells are two rows until two more cells
    // have come.
    return m_names.isEmpty() ? 0 : int(m_cellCount / m_names.size());
}

void RowSet::MoveToFirstRow()
{
    m_row = 0;
    m_unread = {};
    m_currentRow.clear();
}

void RowSet::MoveToNextRow()
{
    if (AfterLastRow())
        return;
    // Only reading a row's cells tells how long they are, so a row that nobody looked at must
    // still be read here; otherwise m_unread would stay at its start and the next row would show
    // its cells.
    readCurrentRow();
    m_currentRow.clear();
    ++m_row;
}

void RowSet::Close()
{
    clearRows();
    m_blocks.clear();
}

// Starting a loop rewinds the set itself. The position belongs to the set and not to the Cursor,
// so two loops over one set at the same time would move each other.
RowSet::Cursor RowSet::begin()
{
    MoveToFirstRow();
    return {this};
}

int RowSet::ColumnIndex(const QString& name) const
{
    auto known = m_indexByName.constFind(name);
    // A name that is not found is remembered as well, with -1. Names are remembered as they were
    // spelled, so "Name" and "name" are two entries with the same index.
    if (known == m_indexByName.constEnd())
        known = m_indexByName.insert(name, indexOfName(m_names, name));
    return *known;
}

DatabaseColumn RowSet::Column(const QString& name) const
{
    const int index = ColumnIndex(name);
    if (index < 0)
        throw InvalidArgumentException(QString("The result has no column \"%1\".").arg(name));
    return ColumnAt(index);
}

DatabaseColumn RowSet::ColumnAt(int index) const
{
    // This also checks the index, and so has to come before m_names is read with it.
    const Cell cell = currentCell(index);
    return {m_names[index], valueOf(cell)};
}

QString RowSet::StringAt(int index) const
{
    // Texts and integers, and nulls, are turned into a string without a QVariant between; reals
    // and blobs take the way through DatabaseColumn, so that they read the same as its
    // StringValue.
    const Cell cell = currentCell(index);
    switch (cell.type) {
    case Type::text: return QString::fromUtf8(cell.bytes);
    case Type::integer: return QString::number(readNumber<qint64>(cell.bytes.data()));
    case Type::null: return {};
    default: return DatabaseColumn({}, valueOf(cell)).StringValue();
    }
}

// The view points into the block itself. It outlasts later appends, since a block's bytes never
// move, but not clearRows or Close.
std::optional<std::string_view> RowSet::textOfUnreadRow(int index) const
{
    const Cell cell = currentCell(index);
    return cell.type == Type::text ? std::optional(cell.bytes) : std::nullopt;
}

// Gives a value only for a cell stored as an integer: a text "5" or a real 5.0 gives none, where
// IntegerAt would convert it.
std::optional<qint64> RowSet::StoredIntegerAt(int index) const
{
    const Cell cell = currentCell(index);
    return cell.type == Type::integer ? std::optional(readNumber<qint64>(cell.bytes.data())) : std::nullopt;
}

double RowSet::DoubleAt(int index) const
{
    const Cell cell = currentCell(index);
    switch (cell.type) {
    case Type::integer: return double(readNumber<qint64>(cell.bytes.data()));
    case Type::real: return readNumber<double>(cell.bytes.data());
    default: return DatabaseColumn({}, valueOf(cell)).DoubleValue();
    }
}

qint64 RowSet::IntegerAt(int index) const
{
    const Cell cell = currentCell(index);
    if (cell.type == Type::integer)
        return readNumber<qint64>(cell.bytes.data());
    return DatabaseColumn({}, valueOf(cell)).IntegerValue();
}

bool RowSet::IsNullAt(int index) const
{
    return currentCell(index).type == Type::null;
}

RowSet::Cell RowSet::currentCell(int column) const
{
    if (column < 0 || column >= ColumnCount())
        throw OutOfBoundsException(QString("The result has no column %1.").arg(column));
    readCurrentRow();
    return m_currentRow.empty() ? Cell() : m_currentRow[column];
}

// The cells as they are stored, each its type and size and then its bytes, in one hash: a hash of each cell's parts on
// its own took the merge of a search's parts a sixth of its time, where every row handed on has its digest taken.
// A row that goes on in the next block is hashed from a copy of its cells end to end, so that the digest does not
// depend on where a block ended.
quint64 RowSet::RowDigest() const
{
    readCurrentRow();
    if (m_currentRow.empty())
        return 0;
    // Both ways hash the same bytes, each cell's header and then its content. An integer 1 and a
    // real 1.0 therefore differ here, though CompareAt finds them equal.
    if (const auto stored = storedCells(m_currentRow.size()))
        return qHashBits(stored->data(), stored->size());
    QVarLengthArray<char, 1024> stored;
    for (const Cell& cell : m_currentRow)
        stored.append(storedBegin(cell), qsizetype(cell.bytes.data() + cell.bytes.size() - storedBegin(cell)));
    return qHashBits(stored.constData(), size_t(stored.size()));
}

// Finds the start of the header by going back from the content: the size alone tells whether the
// header takes one byte or five.
const char* RowSet::storedBegin(const Cell& cell)
{
    return cell.bytes.data() - headerSize(cell.bytes.size());
}

// The first `count` cells of the current row as one run of bytes, or none if they are spread over
// blocks. The row must have been read, and `count` must be from 1 to the number of its cells.
std::optional<std::string_view> RowSet::storedCells(size_t count) const
{
    const char* begin = storedBegin(m_currentRow.front());
    const char* end = m_currentRow[count - 1].bytes.data() + m_currentRow[count - 1].bytes.size();
    const auto holds = [&](size_t block) {
        if (block >= m_blocks.size())
            return false;
        const char* bytes = m_blocks[block].bytes.get();
        // The pointers compared may belong to different blocks, for which the plain operators
        // promise no order; std::less_equal does.
        const std::less_equal<const char*> atOrBefore;
        return atOrBefore(bytes, begin) && atOrBefore(begin, end) && atOrBefore(end, bytes + m_blocks[block].used);
    };
    // The row begins where the one before it ended, or at the start of the next block.
    if (holds(m_currentStart.block) || holds(m_currentStart.block + 1))
        return std::string_view(begin, size_t(end - begin));
    return std::nullopt;
}

// Orders null before numbers, numbers before text and text before blobs. Only the sign of the
// answer means anything: it may be a difference of ranks or what memcmp gave.
int RowSet::CompareAt(int column, const RowSet& other) const
{
    const Cell mine = currentCell(column);
    const Cell theirs = other.currentCell(column);
    const auto rank = [](Type type) {
        switch (type) {
        case Type::null: return 0;
        case Type::integer:
        case Type::real: return 1;
        case Type::text: return 2;
        case Type::blob: return 3;
        }
        return 0;
    };
    if (const int byRank = rank(mine.type) - rank(theirs.type); byRank != 0)
        return byRank;
    switch (mine.type) {
    case Type::null: return 0;
    case Type::integer:
    case Type::real:
        if (mine.type == Type::integer && theirs.type == Type::integer) {
            const auto a = readNumber<qint64>(mine.bytes.data());
            const auto b = readNumber<qint64>(theirs.bytes.data());
            return a < b ? -1 : a > b ? 1 : 0;
        } else {
            // A double cannot tell 9007199254740993 from 9007199254740992; a long double with a
            // mantissa of 64 bits holds every qint64 exactly, so there an integer and a real that
            // close still compare rightly.
            const auto number = [](const Cell& cell) {
                return cell.type == Type::integer ? static_cast<long double>(readNumber<qint64>(cell.bytes.data()))
                                                  : static_cast<long double>(readNumber<double>(cell.bytes.data()));
            };
            const long double a = number(mine);
            const long double b = number(theirs);
            return a < b ? -1 : a > b ? 1 : 0;
        }
    case Type::text:
    case Type::blob: {
        // Texts compare by their UTF-8 bytes, so "B" comes before "a"; where one is the beginning
        // of the other, the shorter comes first, as "ab" before "abc".
        const size_t shared = std::min(mine.bytes.size(), theirs.bytes.size());
        const int bytes = shared == 0 ? 0 : std::memcmp(mine.bytes.data(), theirs.bytes.data(), shared);
        if (bytes != 0)
            return bytes;
        return mine.bytes.size() < theirs.bytes.size() ? -1 : mine.bytes.size() > theirs.bytes.size() ? 1 : 0;
    }
    }
    return 0;
}

// Decodes the current row into m_currentRow, once: a filled m_currentRow means that it is done.
// Afterwards m_unread stands at the start of the next row, which is why m_currentStart keeps where
// this one began.
void RowSet::readCurrentRow() const
{
    if (!m_currentRow.empty() || AfterLastRow())
        return;
    m_currentStart = m_unread;
    for (int column = 0; column < ColumnCount(); ++column) {
        // A cell never spans two blocks, so the next one begins in the following block once this
        // one is used up. A block may even be empty: clearRows keeps one with nothing in it, and a
        // first cell too big for it goes into a new block.
        while (m_unread.offset == m_blocks[m_unread.block].used)
            m_unread = {m_unread.block + 1, 0};
        const char* cell = m_blocks[m_unread.block].bytes.get() + m_unread.offset;
        const auto lead = quint8(*cell);
        size_t size = lead >> kTypeBits;
        if (size == kLongCell)
            size = readNumber<quint32>(cell + 1);
        const size_t header = headerSize(size);
        m_currentRow.push_back({Type(lead & ((1 << kTypeBits) - 1)), {cell + header, size}});
        // A text of 5 bytes moves this on by 6, one of 40 bytes by 45.
        m_unread.offset += header + size;
    }
}

// Texts and blobs are copied out of the block, so the value may outlive the rows.
QVariant RowSet::valueOf(const Cell& cell)
{
    switch (cell.type) {
    case Type::integer: return readNumber<qint64>(cell.bytes.data());
    case Type::real: return readNumber<double>(cell.bytes.data());
    case Type::text: return QString::fromUtf8(cell.bytes);
    case Type::blob: return QByteArray(cell.bytes.data(), qsizetype(cell.bytes.size()));
    case Type::null: break;
    }
    return {};
}

void RowSet::appendNull()
{
    append(Type::null, nullptr, 0);
}

void RowSet::appendInteger(qint64 value)
{
    append(Type::integer, &value, sizeof value);
}

void RowSet::appendDouble(double value)
{
    append(Type::real, &value, sizeof value);
}

void RowSet::appendText(const char* utf8, qsizetype size)
{
    append(Type::text, utf8, size);
}

void RowSet::appendBlob(const char* bytes, qsizetype size)
{
    append(Type::blob, bytes, size);
}

// Gives the place for `needed` bytes in one piece, in a new block if the last has too little left;
// what was left there stays unused. It does not count the bytes as used: the caller adds them to
// `used` once they are written.
char* RowSet::room(size_t needed)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < needed) {
        const size_t grown = m_blocks.empty() ? kFirstBlockSize : kBlockGrowth * m_blocks.back().capacity;
        const size_t capacity = std::max(needed, std::min(grown, kLargestBlockSize));
        m_blocks.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    return m_blocks.back().bytes.get() + m_blocks.back().used;
}

void RowSet::append(Type type, const void* bytes, size_t size)
{
    const size_t header = headerSize(size);
    const size_t needed = header + size;
    char* cell = room(needed);
    Block& block = m_blocks.back();
    *cell = char(quint8(type) | quint8(std::min(size, kLongCell) << kTypeBits));
    if (size >= kLongCell) {
        const auto storedSize = quint32(size);
        std::memcpy(cell + 1, &storedSize, sizeof storedSize);
    }
    // A null or an empty text is its header alone, and `bytes` may then be a null pointer, which
    // memcpy must not be given.
    if (size > 0)
        std::memcpy(cell + header, bytes, size);
    block.used += needed;
    ++m_cellCount;
}

void RowSet::appendRow(const QVariantList& values)
{
    if (values.size() != ColumnCount())
        throw InvalidArgumentException("A row needs one value for each column.");
    for (const QVariant& given : values) {
        const QVariant value = sql::storedForm(given);
        if (!value.isValid()) {
            appendNull();
        } else if (value.typeId() == QMetaType::LongLong) {
            appendInteger(value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            appendDouble(value.toDouble());
        } else {
            // For a string this gives its UTF-8 bytes, the form in which text cells are kept.
            const QByteArray bytes = value.toByteArray();
            append(value.typeId() == QMetaType::QString ? Type::text : Type::blob, bytes.constData(), bytes.size());
        }
    }
}

void RowSet::appendRowOf(const RowSet& rows)
{
    if (rows.ColumnCount() != ColumnCount())
        throw InvalidArgumentException("A row needs one value for each column.");
    if (rows.AfterLastRow())
        throw OutOfBoundsException("The rows have no current row.");
    // The row's cells must be decoded before they are counted or copied; the other set stays at
    // its current row.
    rows.readCurrentRow();
    appendCellsOf(rows, rows.m_currentRow.size());
}

// Cells that lie end to end are copied as they are stored, in one go: cell by cell, the merge of a search's parts
// took a twentieth of its time to copy its rows.
void RowSet::appendCellsOf(const RowSet& rows, size_t count)
{
    // storedCells needs at least one cell, and there is none to copy in one go when the chosen
    // columns do not begin with column 0.
    if (count == 0)
        return;
    if (const auto stored = rows.storedCells(count)) {
        std::memcpy(room(stored->size()), stored->data(), stored->size());
        m_blocks.back().used += stored->size();
        m_cellCount += count;
        return;
    }
    for (size_t column = 0; column < count; ++column) {
        const Cell& cell = rows.m_currentRow[column];
        append(cell.type, cell.bytes.data(), cell.bytes.size());
    }
}

void RowSet::appendRowOf(const RowSet& rows, const std::vector<int>& columns)
{
    if (qsizetype(columns.size()) != ColumnCount())
        throw InvalidArgumentException("A row needs one value for each column.");
    if (rows.AfterLastRow())
        throw OutOfBoundsException("The rows have no current row.");
    rows.readCurrentRow();
    // All columns are checked before the first cell is appended, so that a wrong one does not
    // leave part of a row behind, which would shift the cells of every row after it.
    for (size_t index = 0; index < columns.size(); ++index)
        if (columns[index] < 0 || columns[index] >= rows.ColumnCount())
            throw OutOfBoundsException("The rows have no such column.");
    // The first columns in their order, as a merge hands them on without the keys that follow them.
    size_t leading = 0;
    // For columns 0, 1 and 4 this stops at 2: the first two cells are copied together and the cell
    // of column 4 on its own. For 1 and 0 it stops at once, and each cell is copied singly.
    while (leading < columns.size() && columns[leading] == int(leading))
        ++leading;
    appendCellsOf(rows, leading);
    for (size_t index = leading; index < columns.size(); ++index) {
        const Cell& cell = rows.m_currentRow[size_t(columns[index])];
        append(cell.type, cell.bytes.data(), cell.bytes.size());
    }
}

RowSet::Place RowSet::CurrentPlace() const
{
    readCurrentRow();
    // Reading the row has moved m_unread past it, so its start is in m_currentStart; after the
    // last row nothing is read, and m_unread is the end itself.
    const Position start = m_currentRow.empty() ? m_unread : m_currentStart;
    return {m_row, start.block, start.offset};
}

// The place must come from this same set, and from no earlier than its last clearing, since it is
// not checked against the blocks. The decoded cells are dropped, or the row left behind would be
// taken for the new one.
void RowSet::MoveTo(const Place& place)
{
    m_row = place.row;
    m_unread = {place.block, place.offset};
    m_currentRow.clear();
}

void RowSet::clearRows()
{
    m_made.reset();
    if (!m_blocks.empty()) {
        // The last block is kept for the rows to come, so that a set filled again and again need
        // not allocate each time.
        m_blocks.erase(m_blocks.begin(), m_blocks.end() - 1);
        m_blocks.back().used = 0;
    }
    m_cellCount = 0;
    // The decoded cells point into the blocks just dropped or about to be overwritten, so they
    // must go as well.
    MoveToFirstRow();
}

DatabaseRow::DatabaseRow(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& [name, value] : values)
        Set(name, value);
}

// A name already there, in any case, keeps its place and spelling and takes the new value: setting
// "Name" to 1 and then "name" to 2 leaves one column "Name" with 2.
void DatabaseRow::Set(const QString& name, const QVariant& value)
{
    const QVariant stored = sql::storedForm(value);
    if (const int index = indexOfName(m_names, name); index >= 0) {
        m_values[index] = stored;
    } else {
        m_names << name;
        m_values << stored;
    }
}

DatabaseColumn DatabaseRow::Column(const QString& name) const
{
    // An unknown name has index -1, for which value() gives an empty QVariant: it reads as null,
    // where RowSet::Column throws.
    return {name, m_values.value(indexOfName(m_names, name))};
}

namespace {

// One flag for each thread, so that asking on one does not change what queries on another see.
thread_local bool sourcesAsked = false;

} // namespace

// Asks for as long as the object lives. It remembers what held before, so that the end of an inner
// one leaves an outer one's request standing; they must end in the reverse order, on the thread
// that made them.
sql::ColumnSourcesKept::ColumnSourcesKept() : m_before(sourcesAsked)
{
    sourcesAsked = true;
}

sql::ColumnSourcesKept::~ColumnSourcesKept()
{
    sourcesAsked = m_before;
}

bool sql::ColumnSourcesKept::asked()
{
    return sourcesAsked;
}
