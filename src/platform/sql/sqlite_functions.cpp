#include "platform/sql/sqlite_functions.h"

#include "platform/base/exception.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/language_order.h"
#include "platform/sql/row_set.h"
#include "platform/sql/search_runs.h"

#include <QChar>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace sql {
namespace {

// Reads one character of UTF-8 and moves past it, as the engine and its full-text index read it: a lead byte takes
// every continuation byte after it, a lone continuation byte stands for itself, and a character written in more bytes
// than it needs, a surrogate or a non-character is U+FFFD, so that no ASCII letter hides in other bytes.
char32_t next(const unsigned char*& at, const unsigned char* end)
{
    const unsigned char lead = *at++;
    if (lead < 0xC0)
        return lead;
    char32_t character = lead < 0xE0   ? lead & 0x1F
                         : lead < 0xF0 ? lead & 0x0F
                         : lead < 0xF8 ? lead & 0x07
                         : lead < 0xFC ? lead & 0x03
                                       : char32_t(lead == 0xFD);
    while (at != end && (*at & 0xC0) == 0x80)
        character = (character << 6) + (*at++ & 0x3F);
    if (character < 0x80 || (character & 0xFFFFF800) == 0xD800 || (character & 0xFFFFFFFE) == 0xFFFE)
        return 0xFFFD;
    return character;
}

char32_t folded(char32_t character)
{
    if (character < 0x80)
        return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
    return QChar::toCaseFolded(character);
}

// One character of a pattern: what it is, and whether it is a wildcard.
struct PatternCharacter {
    char32_t character;
    bool isWildcard;
};

PatternCharacter nextOfPattern(const unsigned char*& at, const unsigned char* end, char32_t escape)
{
    const char32_t character = next(at, end);
    if (escape != 0 && character == escape && at != end)
        return {next(at, end), false};
    return {character, character == '%' || character == '_'};
}

// A pattern that is a text between two "%", of ASCII characters and no wildcard, the form of most searches: that text
// in lower case, which a text of ASCII characters alone holds in any case exactly where the pattern matches. Empty for
// any other pattern.
QByteArray plainInner(QByteArrayView pattern, char32_t escape)
{
    if (pattern.size() < 3 || !pattern.startsWith('%') || !pattern.endsWith('%') || escape == '%' || escape == '_')
        return {};
    QByteArray inner;
    for (const char character : pattern.sliced(1, pattern.size() - 2)) {
        if (character == '%' || character == '_' || (character & 0x80) || char32_t(character) == escape)
            return {};
        inner += character >= 'A' && character <= 'Z' ? char(character + ('a' - 'A')) : character;
    }
    return inner;
}

enum class Found { yes, no, unsure };

constexpr unsigned char lowerAscii(unsigned char character)
{
    return character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
}

// Whether any byte of the text lies outside ASCII, eight at a time.
bool holdsOtherThanAscii(const unsigned char* at, qsizetype size)
{
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    qsizetype index = 0;
    for (; index + 8 <= size; index += 8) {
        quint64 word;
        std::memcpy(&word, at + index, sizeof word);
        if (word & kHighBits)
            return true;
    }
    for (; index < size; ++index) {
        if (at[index] & 0x80)
            return true;
    }
    return false;
}

// The next place from `at` on where the text may hold `inner`: its first byte, in either case of a letter. Null where
// there is none.
const unsigned char* nextStart(const unsigned char* at, const unsigned char* last, unsigned char first)
{
    if (at > last)
        return nullptr;
    if (first < 'a' || first > 'z')
        return static_cast<const unsigned char*>(std::memchr(at, first, size_t(last - at + 1)));
    // Only the two cases of a letter have its bits with that of lower case set. Eight bytes at a time: the lowest byte
    // that the word's test finds equal is.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr quint64 kOnes = 0x0101010101010101ull;
        const quint64 wanted = kOnes * first;
        for (; last - at >= 7; at += 8) {
            quint64 word;
            std::memcpy(&word, at, sizeof word);
            const quint64 differ = (word | (kOnes * 0x20)) ^ wanted;
            const quint64 equal = (differ - kOnes) & ~differ & (kOnes * 0x80);
            if (equal)
                return at + std::countr_zero(equal) / 8;
        }
    }
    for (; at <= last; ++at) {
        if ((*at | 0x20) == first)
            return at;
    }
    return nullptr;
}

// Whether the text holds `inner` in any case of its ASCII letters; unsure when it does not and holds other characters,
// since some of them fold to an ASCII letter.
Found holdsPlain(QByteArrayView text, const QByteArray& inner)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* wanted = reinterpret_cast<const unsigned char*>(inner.data());
    const qsizetype size = inner.size();
    if (text.size() >= size) {
        const unsigned char* last = begin + (text.size() - size);
        for (const unsigned char* at = nextStart(begin, last, wanted[0]); at; at = nextStart(at + 1, last, wanted[0])) {
            qsizetype index = 1;
            while (index < size && lowerAscii(at[index]) == wanted[index])
                ++index;
            if (index == size)
                return Found::yes;
        }
    }
    return holdsOtherThanAscii(begin, text.size()) ? Found::unsure : Found::no;
}

// A pattern as a statement reads it once: the engine keeps it beside the statement for every row while the pattern
// stays the same, as a text or a bound value does, and has it read again where it changes, as a column's does.
struct ReadPattern {
    char32_t escape = 0;
    QByteArray plainInner;
};

QByteArrayView textOf(const Engine& e, sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(e.value_text(value));
    return {text, text ? e.value_bytes(value) : 0};
}

// The pattern of the statement's first argument, read where it is not kept yet, or null where it cannot be kept. The
// caller has found it not NULL, unless the engine kept it from the call before.
const ReadPattern* readPattern(const Engine& e, sqlite3_context* context, const ReadPattern* kept,
                               sqlite3_value* pattern, char32_t escape)
{
    if (kept && kept->escape == escape)
        return kept;
    e.set_auxdata(context, 0, new ReadPattern{escape, plainInner(textOf(e, pattern), escape)},
                  [](void* read) { delete static_cast<ReadPattern*>(read); });
    return static_cast<const ReadPattern*>(e.get_auxdata(context, 0));
}

bool matches(const Engine& e, const ReadPattern* read, sqlite3_value* pattern, QByteArrayView text, char32_t escape)
{
    const Found found = !read || read->plainInner.isEmpty() ? Found::unsure : holdsPlain(text, read->plainInner);
    return found == Found::yes || (found == Found::unsure && matchesLike(textOf(e, pattern), text, escape));
}

// The engine hands both texts over as UTF-8 and wants NULL if either is NULL, as its own LIKE does.
template <const Engine& (*engine)()>
void like(sqlite3_context* context, int count, sqlite3_value** values)
{
    const Engine& e = engine();
    if (e.value_type(values[1]) == SQLITE_NULL || (count == 3 && e.value_type(values[2]) == SQLITE_NULL))
        return e.result_null(context);
    // A pattern kept is the one of the call before, which was not NULL.
    const auto* kept = static_cast<const ReadPattern*>(e.get_auxdata(context, 0));
    if (!kept && e.value_type(values[0]) == SQLITE_NULL)
        return e.result_null(context);
    char32_t escape = 0;
    if (count == 3) {
        const QByteArrayView given = textOf(e, values[2]);
        const auto* at = reinterpret_cast<const unsigned char*>(given.data());
        const auto* end = at + given.size();
        escape = at == end ? 0 : next(at, end);
        if (escape == 0 || at != end)
            return e.result_error(context, "ESCAPE expression must be a single character", -1);
    }
    const ReadPattern* read = readPattern(e, context, kept, values[0], escape);
    e.result_int(context, matches(e, read, values[0], textOf(e, values[1]), escape));
}

// like_any(pattern, value...): what `value LIKE pattern OR ...` gives for each of the values, in one call for a row
// where the engine would call LIKE for each and combine them: 1 where any is LIKE the pattern, else NULL where the
// pattern or any value is NULL, else 0.
template <const Engine& (*engine)()>
void likeAny(sqlite3_context* context, int count, sqlite3_value** values)
{
    const Engine& e = engine();
    if (count < 1)
        return e.result_error(context, "like_any needs a pattern", -1);
    const auto* kept = static_cast<const ReadPattern*>(e.get_auxdata(context, 0));
    if (!kept && e.value_type(values[0]) == SQLITE_NULL)
        return e.result_null(context);
    const ReadPattern* read = nullptr;
    bool anyNull = false;
    for (int index = 1; index < count; ++index) {
        // The text of a value that is not NULL is never null, unless the engine ran out of memory.
        const auto* text = reinterpret_cast<const char*>(e.value_text(values[index]));
        if (!text) {
            if (e.value_type(values[index]) != SQLITE_NULL)
                return e.result_error(context, "out of memory", -1);
            anyNull = true;
            continue;
        }
        const QByteArrayView value(text, e.value_bytes(values[index]));
        if (!read)
            read = readPattern(e, context, kept, values[0], 0);
        if (matches(e, read, values[0], value, 0))
            return e.result_int(context, 1);
    }
    if (anyNull)
        return e.result_null(context);
    e.result_int(context, 0);
}

// search_runs(value): the search index's terms of the value's text, as the LIKE reads it, or NULL where it is NULL.
template <const Engine& (*engine)()>
void searchRuns(sqlite3_context* context, int, sqlite3_value** values)
{
    const Engine& e = engine();
    if (e.value_type(values[0]) == SQLITE_NULL)
        return e.result_null(context);
    const QByteArray runs = searchRunsOf(textOf(e, values[0]));
    e.result_text64(context, runs.constData(), sqlite3_uint64(runs.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// search_digest(value...): the bytes of each value's text, or of its blob, with its type and length before them, in
// one digest (FNV-1a), of 32 bits with a sign.
template <const Engine& (*engine)()>
void searchDigest(sqlite3_context* context, int count, sqlite3_value** values)
{
    const Engine& e = engine();
    quint32 digest = 2166136261u;
    const auto add = [&](const void* data, qsizetype size) {
        for (qsizetype at = 0; at < size; ++at)
            digest = (digest ^ static_cast<const unsigned char*>(data)[at]) * 16777619u;
    };
    for (int index = 0; index < count; ++index) {
        const int type = e.value_type(values[index]);
        const QByteArrayView bytes =
            type == SQLITE_NULL ? QByteArrayView()
            : type == SQLITE_BLOB
                ? QByteArrayView(static_cast<const char*>(e.value_blob(values[index])), e.value_bytes(values[index]))
                : textOf(e, values[index]);
        const qint64 size = bytes.size();
        add(&type, sizeof type);
        add(&size, sizeof size);
        add(bytes.data(), bytes.size());
    }
    e.result_int(context, int(qint32(digest)));
}

// Whether the comparisons of a connection whose statement is to end unread give up (collationsGiveUpWhile).
bool givenUp(void* flag)
{
    return flag && static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed);
}

int inLanguageOrder(void* givingUp, int sizeA, const void* a, int sizeB, const void* b)
{
    if (givenUp(givingUp))
        return 0;
    return text::LanguageOrder::user().compareUtf8({static_cast<const char*>(a), size_t(sizeA)},
                                                   {static_cast<const char*>(b), size_t(sizeB)});
}

// The bytes whose plain order is that of LANGUAGE: NULL gives an empty key, which comes first, as NULL comes first in
// that collation; a number is keyed by its text.
template <const Engine& (*engine)()>
void languageKey(sqlite3_context* context, int, sqlite3_value** values)
{
    const Engine& e = engine();
    if (e.value_type(values[0]) == SQLITE_NULL) {
        e.result_blob64(context, "", 0, SQLITE_STATIC);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(e.value_text(values[0]));
    const QString value = QString::fromUtf8(text, e.value_bytes(values[0]));
    const QByteArray key = text::LanguageOrder::user().key(value);
    e.result_blob64(context, key.constData(), sqlite3_uint64(key.size()), SQLITE_TRANSIENT);
}

// The bytes whose plain order is that of LISTED: the case-folded text's UTF-16 units, high byte first; NULL gives an
// empty key, as its empty text would.
template <const Engine& (*engine)()>
void listedKey(sqlite3_context* context, int, sqlite3_value** values)
{
    const Engine& e = engine();
    const auto* text = reinterpret_cast<const char*>(e.value_text(values[0]));
    const QString folded = QString::fromUtf8(text, text ? e.value_bytes(values[0]) : 0).toCaseFolded();
    QByteArray key(folded.size() * 2, Qt::Uninitialized);
    for (qsizetype at = 0; at < folded.size(); ++at) {
        key[at * 2] = char(folded[at].unicode() >> 8);
        key[at * 2 + 1] = char(folded[at].unicode() & 0xFF);
    }
    e.result_blob64(context, key.constData(), sqlite3_uint64(key.size()), SQLITE_TRANSIENT);
}

// The stored value as a row read from the engine holds it.
template <const Engine& (*engine)()>
QVariant valueOf(sqlite3_value* value)
{
    const Engine& e = engine();
    const auto bytes = [&](const void* data) {
        return QByteArray(static_cast<const char*>(data), e.value_bytes(value));
    };
    switch (e.value_type(value)) {
    case SQLITE_INTEGER: return qint64(e.value_int64(value));
    case SQLITE_FLOAT: return e.value_double(value);
    case SQLITE_TEXT: return QString::fromUtf8(bytes(e.value_text(value)));
    case SQLITE_BLOB: return bytes(e.value_blob(value));
    default: return {};
    }
}

template <const Engine& (*engine)()>
void listText(sqlite3_context* context, int, sqlite3_value** values)
{
    const Engine& e = engine();
    if (e.value_type(values[0]) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(e.value_text(values[0]));
        return e.result_text64(context, text, sqlite3_uint64(e.value_bytes(values[0])), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    const QByteArray text = DatabaseColumn({}, valueOf<engine>(values[0])).StringValue().toUtf8();
    e.result_text64(context, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

template <const Engine& (*engine)()>
void listTruth(sqlite3_context* context, int, sqlite3_value** values)
{
    engine().result_int(context, DatabaseColumn({}, valueOf<engine>(values[0])).BooleanValue());
}

// What list_number gives: the number that a list reads in a cell, or the text of a cell that shows none.
struct ListNumber {
    std::optional<double> number;
    QByteArray units; // UTF-16, high byte first

    static ListNumber of(const QString& shown)
    {
        if (const auto number = number::parseStrict(shown); number && std::isfinite(*number))
            return {number, {}};
        QByteArray units;
        units.reserve(2 * shown.size());
        for (const QChar unit : shown)
            units.append(char(unit.unicode() >> 8)).append(char(unit.unicode() & 0xFF));
        return {std::nullopt, units};
    }

    void give(const Engine& engine, sqlite3_context* context) const
    {
        if (number)
            return engine.result_double(context, *number);
        engine.result_blob64(context, units.constData(), sqlite3_uint64(units.size()), SQLITE_TRANSIENT);
    }
};

// The numbers of the amounts that one statement has met, by the bits of their values: amounts repeat in a long list,
// and their texts take long to make and to read.
struct AmountNumbers {
    static constexpr size_t kSlots = 4096;
    struct Slot {
        quint64 bits = 0;
        bool used = false;
        ListNumber number;
    };
    std::vector<Slot> kept = std::vector<Slot>(kSlots);
};

// list_number(text): the number that a list reads in a cell that shows the text (number::parseStrict in the locale);
// else the text's UTF-16 units, high byte first, as a blob: blobs come after every number, and compare as
// QString::compare does. Any other stored value counts as the text that a cell shows for it, and a whole number is
// read at once. list_number(value, pattern): the same for the cell of an amount shown by the pattern.
template <const Engine& (*engine)()>
void listNumber(sqlite3_context* context, int count, sqlite3_value** values)
{
    const Engine& e = engine();
    if (count == 1) {
        if (e.value_type(values[0]) == SQLITE_INTEGER)
            return e.result_double(context, double(e.value_int64(values[0])));
        return ListNumber::of(DatabaseColumn({}, valueOf<engine>(values[0])).StringValue()).give(e, context);
    }
    const double amount = DatabaseColumn({}, valueOf<engine>(values[0])).DoubleValue();
    const auto shown = [&] {
        return ListNumber::of(number::format(amount, DatabaseColumn({}, valueOf<engine>(values[1])).StringValue()));
    };
    auto* numbers = static_cast<AmountNumbers*>(e.get_auxdata(context, 1));
    if (!numbers) {
        e.set_auxdata(context, 1, new AmountNumbers, [](void* kept) { delete static_cast<AmountNumbers*>(kept); });
        numbers = static_cast<AmountNumbers*>(e.get_auxdata(context, 1));
    }
    if (!numbers)
        return shown().give(e, context);
    const quint64 bits = std::bit_cast<quint64>(amount);
    AmountNumbers::Slot& slot = numbers->kept[(bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull >> 52];
    if (!slot.used || slot.bits != bits)
        slot = {bits, true, shown()};
    slot.number.give(e, context);
}

// The text of a stored value read as a number (DatabaseColumn::DoubleValue) and formatted by the pattern
// (number::format in the locale), as an amount's cell shows it.
template <const Engine& (*engine)()>
void listFormat(sqlite3_context* context, int, sqlite3_value** values)
{
    const Engine& e = engine();
    const double value = DatabaseColumn({}, valueOf<engine>(values[0])).DoubleValue();
    const QByteArray text =
        number::format(value, DatabaseColumn({}, valueOf<engine>(values[1])).StringValue()).toUtf8();
    e.result_text64(context, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool isAscii(QByteArrayView text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// As text::key orders: case-folded, then by UTF-16 units. Texts of ASCII alone, such as dates, fold and compare here.
int inListOrder(void* givingUp, int sizeA, const void* a, int sizeB, const void* b)
{
    if (givenUp(givingUp))
        return 0;
    const QByteArrayView first(static_cast<const char*>(a), sizeA);
    const QByteArrayView second(static_cast<const char*>(b), sizeB);
    if (isAscii(first) && isAscii(second)) {
        for (qsizetype index = 0; index < first.size() && index < second.size(); ++index) {
            const auto x = folded(static_cast<unsigned char>(first[index]));
            const auto y = folded(static_cast<unsigned char>(second[index]));
            if (x != y)
                return x < y ? -1 : 1;
        }
        return int(first.size() > second.size()) - int(first.size() < second.size());
    }
    return QString::fromUtf8(first).toCaseFolded().compare(QString::fromUtf8(second).toCaseFolded());
}

// The table of id_list(ids): a row for each id of the value, a blob of whole numbers of eight bytes in this machine's
// order, which the statement binds. Its functions reach the engine that runs it through the module's data.
struct IdListTable {
    sqlite3_vtab base{};
};

struct IdListCursor {
    sqlite3_vtab_cursor base{};
    std::vector<qint64> ids;
    size_t next = 0;
};

// The columns of the value that the statement gives, hidden, so that `id_list(?1)` names it, and of whether its ids
// come in ascending order, `id_list(?1, 1)`, rather than as given.
constexpr int kIdsColumn = 1;
constexpr int kAscendingColumn = 2;
// The plan's bits: the value is given, and the order is asked for.
constexpr int kIdsGiven = 1;
constexpr int kAscendingAsked = 2;

// The ids of a value of sql::idListValue; none for any other value, or a blob that is no whole number of ids.
std::vector<qint64> idsOf(const Engine& api, sqlite3_value* value)
{
    const auto bytes = size_t(api.value_bytes(value));
    if (api.value_type(value) != SQLITE_BLOB || bytes % sizeof(qint64) != 0)
        return {};
    std::vector<qint64> ids(bytes / sizeof(qint64));
    if (bytes > 0)
        std::memcpy(ids.data(), api.value_blob(value), bytes);
    return ids;
}

// The ids of such a value where they lie in it, read without a copy of them all; none as idsOf() gives none.
class IdsInValue {
public:
    IdsInValue(const Engine& api, sqlite3_value* value)
    {
        const auto bytes = size_t(api.value_bytes(value));
        if (api.value_type(value) != SQLITE_BLOB || bytes % sizeof(qint64) != 0 || bytes == 0)
            return;
        m_bytes = static_cast<const char*>(api.value_blob(value));
        m_count = bytes / sizeof(qint64);
    }

    size_t size() const { return m_count; }
    qint64 operator[](size_t place) const
    {
        qint64 id = 0;
        std::memcpy(&id, m_bytes + place * sizeof id, sizeof id);
        return id;
    }

private:
    const char* m_bytes = nullptr;
    size_t m_count = 0;
};

int connectIdList(sqlite3* handle, void* engine, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int result = static_cast<const Engine*>(engine)->declare_vtab(
        handle, "CREATE TABLE x(value INTEGER, ids HIDDEN, ascending HIDDEN)");
    if (result != SQLITE_OK)
        return result;
    *table = &(new IdListTable)->base;
    return SQLITE_OK;
}

int disconnectIdList(sqlite3_vtab* table)
{
    delete reinterpret_cast<IdListTable*>(table);
    return SQLITE_OK;
}

// Only the value of the ids can be asked for; without it the table has no rows, and the plan that gives it first is
// the one taken.
int planIdList(sqlite3_vtab*, sqlite3_index_info* plan)
{
    plan->estimatedCost = 1e99;
    int ids = -1;
    int ascending = -1;
    for (int index = 0; index < plan->nConstraint; ++index) {
        const auto& constraint = plan->aConstraint[index];
        if (constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || !constraint.usable)
            continue;
        if (constraint.iColumn == kIdsColumn)
            ids = index;
        else if (constraint.iColumn == kAscendingColumn)
            ascending = index;
    }
    if (ids < 0)
        return SQLITE_OK;
    plan->aConstraintUsage[ids].argvIndex = 1;
    plan->aConstraintUsage[ids].omit = 1;
    plan->estimatedCost = 1000;
    plan->idxNum = kIdsGiven;
    if (ascending >= 0) {
        plan->aConstraintUsage[ascending].argvIndex = 2;
        plan->aConstraintUsage[ascending].omit = 1;
        plan->idxNum |= kAscendingAsked;
    }
    return SQLITE_OK;
}

int openIdList(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = &(new IdListCursor)->base;
    return SQLITE_OK;
}

int closeIdList(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<IdListCursor*>(cursor);
    return SQLITE_OK;
}

template <const Engine& (*engine)()>
int filterIdList(sqlite3_vtab_cursor* base, int plan, const char*, int count, sqlite3_value** values)
{
    auto& cursor = *reinterpret_cast<IdListCursor*>(base);
    cursor.ids.clear();
    cursor.next = 0;
    if ((plan & kIdsGiven) == 0 || count < 1)
        return SQLITE_OK;
    const Engine& api = engine();
    cursor.ids = idsOf(api, values[0]);
    // Here, on the thread that runs the statement, rather than by its caller.
    if ((plan & kAscendingAsked) != 0 && count > 1 && api.value_int64(values[1]) != 0)
        std::ranges::sort(cursor.ids);
    return SQLITE_OK;
}

int nextOfIdList(sqlite3_vtab_cursor* cursor)
{
    ++reinterpret_cast<IdListCursor*>(cursor)->next;
    return SQLITE_OK;
}

int endOfIdList(sqlite3_vtab_cursor* base)
{
    const auto& cursor = *reinterpret_cast<IdListCursor*>(base);
    return cursor.next >= cursor.ids.size() ? 1 : 0;
}

template <const Engine& (*engine)()>
int columnOfIdList(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto& cursor = *reinterpret_cast<IdListCursor*>(base);
    if (column == 0)
        engine().result_int64(context, cursor.ids[cursor.next]);
    else
        engine().result_null(context);
    return SQLITE_OK;
}

int rowidOfIdList(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<IdListCursor*>(base)->next);
    return SQLITE_OK;
}

template <const Engine& (*engine)()>
sqlite3_module idListModule()
{
    sqlite3_module module{};
    // The first form, which both engines know. Without xCreate it is only ever this function, never a table that a
    // file could hold.
    module.iVersion = 1;
    module.xConnect = &connectIdList;
    module.xBestIndex = &planIdList;
    module.xDisconnect = &disconnectIdList;
    module.xOpen = &openIdList;
    module.xClose = &closeIdList;
    module.xFilter = &filterIdList<engine>;
    module.xNext = &nextOfIdList;
    module.xEof = &endOfIdList;
    module.xColumn = &columnOfIdList<engine>;
    module.xRowid = &rowidOfIdList;
    return module;
}

// The ids of a value of sql::idListValue, asked whether they hold one: a bit for each number from the least to the
// greatest where they lie that close, as a table's ids mostly do, made in one pass over the value itself, where a copy
// of a million ids first took as long again; else a copy of them in ascending order.
class IdLookUp {
public:
    explicit IdLookUp(const IdsInValue& ids)
    {
        if (ids.size() == 0)
            return;
        qint64 least = ids[0];
        qint64 greatest = least;
        for (size_t place = 1; place < ids.size(); ++place) {
            const qint64 id = ids[place];
            least = std::min(least, id);
            greatest = std::max(greatest, id);
        }
        m_least = least;
        // At most a word of bits for each id.
        const quint64 span = quint64(greatest) - quint64(least);
        if (span / kBitsPerWord < ids.size()) {
            m_bits.assign(size_t(span / kBitsPerWord) + 1, 0);
            for (size_t place = 0; place < ids.size(); ++place) {
                const quint64 bit = quint64(ids[place]) - quint64(least);
                m_bits[size_t(bit / kBitsPerWord)] |= quint64(1) << (bit % kBitsPerWord);
            }
            return;
        }
        m_sorted.resize(ids.size());
        for (size_t place = 0; place < ids.size(); ++place)
            m_sorted[place] = ids[place];
        std::ranges::sort(m_sorted);
    }

    bool holds(qint64 id) const
    {
        if (m_bits.empty())
            return std::ranges::binary_search(m_sorted, id);
        if (id < m_least)
            return false;
        const quint64 place = quint64(id) - quint64(m_least);
        return place / kBitsPerWord < m_bits.size() &&
               ((m_bits[size_t(place / kBitsPerWord)] >> (place % kBitsPerWord)) & 1) != 0;
    }

private:
    static constexpr quint64 kBitsPerWord = 64;
    qint64 m_least = 0;
    std::vector<quint64> m_bits;
    std::vector<qint64> m_sorted;
};

// in_id_list(id, ids): whether the id is one of the ids of the value. The ids are made ready once for the statement,
// which gives the value as its own, and kept beside it.
template <const Engine& (*engine)()>
void idInIdList(sqlite3_context* context, int, sqlite3_value** values)
{
    const Engine& e = engine();
    const auto* ids = static_cast<const IdLookUp*>(e.get_auxdata(context, 1));
    if (!ids) {
        e.set_auxdata(context, 1, new IdLookUp(IdsInValue(e, values[1])),
                      [](void* kept) { delete static_cast<IdLookUp*>(kept); });
        ids = static_cast<const IdLookUp*>(e.get_auxdata(context, 1));
    }
    const bool isId = e.value_type(values[0]) == SQLITE_INTEGER;
    if (!ids)
        return e.result_int(context,
                            isId && IdLookUp(IdsInValue(e, values[1])).holds(e.value_int64(values[0])) ? 1 : 0);
    e.result_int(context, isId && ids->holds(e.value_int64(values[0])) ? 1 : 0);
}

const sqlite3_module kIdListOfPlain = idListModule<&Engine::plain>();
const sqlite3_module kIdListOfCipher = idListModule<&Engine::cipher>();

} // namespace

bool matchesLike(QByteArrayView pattern, QByteArrayView text, char32_t escape)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto* patternEnd = p + pattern.size();
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* textEnd = t + text.size();
    // Where matching resumes after the last "%" when what follows it fails: the text moves on by one character.
    const unsigned char* afterPercent = nullptr;
    const unsigned char* resumeInText = nullptr;
    // An ASCII letter or digit after that "%", in both cases, or 0. Searches are mostly "%word%", and a text is then
    // skipped quickly up to where the word may begin.
    char lower = 0, upper = 0;
    while (t != textEnd) {
        if (p != patternEnd) {
            const unsigned char* atPattern = p;
            const PatternCharacter wanted = nextOfPattern(p, patternEnd, escape);
            if (wanted.isWildcard && wanted.character == '%') {
                afterPercent = p;
                resumeInText = t;
                const unsigned char* ahead = p;
                const PatternCharacter first =
                    p == patternEnd ? PatternCharacter{0, true} : nextOfPattern(ahead, patternEnd, escape);
                const bool isAnchor =
                    !first.isWildcard && first.character < 0x80 && QChar::isLetterOrNumber(first.character);
                lower = isAnchor ? char(folded(first.character)) : 0;
                upper = isAnchor ? char(QChar::toUpper(first.character)) : 0;
                continue;
            }
            const unsigned char* atText = t;
            const char32_t character = next(t, textEnd);
            if ((wanted.isWildcard && wanted.character == '_') || folded(wanted.character) == folded(character))
                continue;
            p = atPattern;
            t = atText;
        }
        if (!afterPercent)
            return false;
        p = afterPercent;
        next(resumeInText, textEnd);
        if (lower != 0) {
            while (resumeInText != textEnd && *resumeInText < 0x80 && *resumeInText != lower && *resumeInText != upper)
                ++resumeInText;
        }
        t = resumeInText;
    }
    while (p != patternEnd) {
        const PatternCharacter rest = nextOfPattern(p, patternEnd, escape);
        if (!rest.isWildcard || rest.character != '%')
            return false;
    }
    return true;
}

QByteArray searchRunTerm(QByteArrayView run)
{
    return run.toByteArray().toHex();
}

QByteArray searchRunsOf(QByteArrayView text)
{
    std::vector<char32_t> characters;
    characters.reserve(size_t(text.size()));
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    while (at != end)
        characters.push_back(folded(next(at, end)));
    QByteArray runs;
    char run[kSearchRun];
    for (size_t from = 0; from + 2 <= characters.size(); from += 2) {
        const size_t size = std::min<size_t>(kSearchRun, characters.size() - from);
        const auto outsideAscii = [](char32_t character) { return character >= 0x80; };
        if (std::any_of(characters.begin() + from, characters.begin() + from + size, outsideAscii))
            continue;
        for (size_t index = 0; index < size; ++index)
            run[index] = char(characters[from + index]);
        if (!runs.isEmpty())
            runs += ' ';
        runs += searchRunTerm({run, qsizetype(size)});
    }
    return runs;
}

namespace {

void addCollations(const Engine& engine, sqlite3* handle, const std::atomic<bool>* givingUp)
{
    for (const auto& [name, order] :
         {std::pair{kLanguageCollation, &inLanguageOrder}, {kListCollation, &inListOrder}}) {
        const int result = engine.create_collation_v2(handle, name, SQLITE_UTF8,
                                                      const_cast<std::atomic<bool>*>(givingUp), order, nullptr);
        if (result != SQLITE_OK)
            throw DatabaseException(QString::fromUtf8(engine.errmsg(handle)), result);
    }
}

} // namespace

void collationsGiveUpWhile(const Engine& engine, sqlite3* handle, const std::atomic<bool>& givingUp)
{
    addCollations(engine, handle, &givingUp);
}

void addFunctions(const Engine& engine, sqlite3* handle)
{
    const auto function = engine.key ? &like<&Engine::cipher> : &like<&Engine::plain>;
    for (const int count : {2, 3}) {
        const int result = engine.create_function_v2(handle, "like", count, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                     function, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            throw DatabaseException(QString::fromUtf8(engine.errmsg(handle)), result);
    }
    const bool cipher = engine.key != nullptr;
    const int anyResult = engine.create_function_v2(handle, kLikeAny, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                    cipher ? &likeAny<&Engine::cipher> : &likeAny<&Engine::plain>,
                                                    nullptr, nullptr, nullptr);
    if (anyResult != SQLITE_OK)
        throw DatabaseException(QString::fromUtf8(engine.errmsg(handle)), anyResult);
    const struct {
        const char* name;
        int arguments;
        void (*implementation)(sqlite3_context*, int, sqlite3_value**);
    } ofValue[] = {{"list_text", 1, cipher ? &listText<&Engine::cipher> : &listText<&Engine::plain>},
                   {"list_truth", 1, cipher ? &listTruth<&Engine::cipher> : &listTruth<&Engine::plain>},
                   {"list_number", 1, cipher ? &listNumber<&Engine::cipher> : &listNumber<&Engine::plain>},
                   {"list_number", 2, cipher ? &listNumber<&Engine::cipher> : &listNumber<&Engine::plain>},
                   {"list_format", 2, cipher ? &listFormat<&Engine::cipher> : &listFormat<&Engine::plain>},
                   {kInIdList, 2, cipher ? &idInIdList<&Engine::cipher> : &idInIdList<&Engine::plain>},
                   {kLanguageKey, 1, cipher ? &languageKey<&Engine::cipher> : &languageKey<&Engine::plain>},
                   {kListedKey, 1, cipher ? &listedKey<&Engine::cipher> : &listedKey<&Engine::plain>},
                   {kSearchRuns, 1, cipher ? &searchRuns<&Engine::cipher> : &searchRuns<&Engine::plain>},
                   {kSearchDigest, -1, cipher ? &searchDigest<&Engine::cipher> : &searchDigest<&Engine::plain>}};
    for (const auto& [name, arguments, implementation] : ofValue) {
        const int result = engine.create_function_v2(handle, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                     nullptr, implementation, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            throw DatabaseException(QString::fromUtf8(engine.errmsg(handle)), result);
    }
    addCollations(engine, handle, nullptr);
    const int result = engine.create_module_v2(handle, kIdList, cipher ? &kIdListOfCipher : &kIdListOfPlain,
                                               const_cast<Engine*>(&engine), nullptr);
    if (result != SQLITE_OK)
        throw DatabaseException(QString::fromUtf8(engine.errmsg(handle)), result);
}

} // namespace sql
