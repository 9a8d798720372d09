#include "platform/sql/row_set.h"

#include "platform/base/dates.h"
#include "platform/base/exception.h"
#include "platform/base/numbers.h"

#include <bit>

namespace {

int indexOfName(const QStringList& names, const QString& name)
{
    const auto found = std::find_if(names.begin(), names.end(), [&name](const QString& candidate) {
        return candidate.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == names.end() ? -1 : int(found - names.begin());
}

} // namespace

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
    return m_value.typeId() == QMetaType::LongLong ? m_value.toLongLong() : number::toInteger(StringValue());
}

double DatabaseColumn::DoubleValue() const
{
    const bool isNumber = m_value.typeId() == QMetaType::LongLong || m_value.typeId() == QMetaType::Double;
    return isNumber ? m_value.toDouble() : number::val(StringValue());
}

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
    return m_names.isEmpty() ? 0 : int(m_cells.size() / m_names.size());
}

void RowSet::MoveToNextRow()
{
    if (!AfterLastRow())
        ++m_row;
}

void RowSet::Close()
{
    clearRows();
    m_cells.shrink_to_fit();
    m_bytes.shrink_to_fit();
}

RowSet::Cursor RowSet::begin()
{
    MoveToFirstRow();
    return {this};
}

int RowSet::ColumnIndex(const QString& name) const
{
    auto known = m_indexByName.constFind(name);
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
    const Cell cell = currentCell(index);
    return {m_names[index], valueOf(cell)};
}

QString RowSet::StringAt(int index) const
{
    const Cell cell = currentCell(index);
    if (cell.type == Type::text)
        return QString::fromUtf8(m_bytes.data() + cell.payload, cell.size);
    return DatabaseColumn({}, valueOf(cell)).StringValue();
}

RowSet::Cell RowSet::currentCell(int column) const
{
    if (column < 0 || column >= ColumnCount())
        throw OutOfBoundsException(QString("The result has no column %1.").arg(column));
    const size_t position = size_t(m_row) * m_names.size() + column;
    return position < m_cells.size() ? m_cells[position] : Cell{0, 0, Type::null};
}

QVariant RowSet::valueOf(const Cell& cell) const
{
    switch (cell.type) {
    case Type::integer: return cell.payload;
    case Type::real: return std::bit_cast<double>(cell.payload);
    case Type::text: return QString::fromUtf8(m_bytes.data() + cell.payload, cell.size);
    case Type::blob: return QByteArray(m_bytes.data() + cell.payload, cell.size);
    case Type::null: break;
    }
    return {};
}

void RowSet::appendNull()
{
    m_cells.push_back({0, 0, Type::null});
}

void RowSet::appendInteger(qint64 value)
{
    m_cells.push_back({value, 0, Type::integer});
}

void RowSet::appendDouble(double value)
{
    m_cells.push_back({std::bit_cast<qint64>(value), 0, Type::real});
}

void RowSet::appendText(const char* utf8, qsizetype size)
{
    appendBytes(Type::text, utf8, size);
}

void RowSet::appendBlob(const char* bytes, qsizetype size)
{
    appendBytes(Type::blob, bytes, size);
}

void RowSet::appendBytes(Type type, const char* bytes, qsizetype size)
{
    m_cells.push_back({qint64(m_bytes.size()), quint32(size), type});
    if (size > 0)
        m_bytes.append(bytes, size);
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
            const QByteArray bytes = value.toByteArray();
            appendBytes(value.typeId() == QMetaType::QString ? Type::text : Type::blob, bytes, bytes.size());
        }
    }
}

void RowSet::clearRows()
{
    m_cells.clear();
    m_bytes.clear();
    m_row = 0;
}

DatabaseRow::DatabaseRow(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& [name, value] : values)
        Set(name, value);
}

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
    return {name, m_values.value(indexOfName(m_names, name))};
}
