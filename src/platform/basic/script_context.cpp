/*
 * Carries arguments and results between a script's slots and C++, and keeps the table of functions
 * that a script can call. The readers rely on each slot holding the kind that the bound signature
 * names. Text results become cells on the script's heap, and array results are built by
 * setTextArray(), whichever way their texts come.
 */
#include "platform/basic/script_context.h"

#include "platform/basic/runtime/heap.h"

#include <algorithm>

qsizetype ScriptText::unitWithPairs(qint64 character) const
{
    return m_pairs->unitOf(value, character);
}

qint64 ScriptText::characterWithPairs(qsizetype unit) const
{
    return m_pairs->characterOf(value, unit);
}

const QString& ScriptCall::text(size_t index) const
{
    return basic::textOf(m_arguments[index].cell);
}

ScriptText ScriptCall::positionedText(size_t index) const
{
    basic::Cell* cell = m_arguments[index].cell;
    // An empty text is held as a null cell, which has no positions to ask.
    if (!cell)
        return ScriptText(basic::textOf(cell), nullptr, 0);
    const basic::TextPositions& positions = static_cast<basic::Text*>(cell)->positions();
    // Without pairs the null pointer lets ScriptText answer positions by clamping alone.
    return ScriptText(basic::textOf(cell), positions.hasPairs() ? &positions : nullptr, positions.length());
}

QStringList ScriptCall::texts(size_t index) const
{
    QStringList texts;
    auto& array = basic::dereference<basic::Array>(m_arguments[index].cell);
    m_heap.settle(array);
    for (const basic::Word item : array.items)
        texts.append(basic::textOf(item.cell()));
    return texts;
}

void ScriptCall::setResult(qint64 value)
{
    m_result.word = basic::Word::of(value);
}

void ScriptCall::setResult(double value)
{
    m_result.word = basic::Word::of(value);
}

void ScriptCall::setResult(QString value)
{
    m_result.cell = value.size() == 1 ? m_heap.makeSharedText(value)
                    : value.isEmpty() ? nullptr
                                      : m_heap.makeText(std::move(value));
}

void ScriptCall::setResultPart(const QString& source, qsizetype start, qsizetype size)
{
    // One unit is looked up through a view, without first making a QString of it.
    if (size == 1)
        m_result.cell = m_heap.makeSharedText(QStringView(source).sliced(start, 1));
    else
        setResult(source.mid(start, size));
}

void ScriptCall::setResult(QStringList values)
{
    // The texts of a list that nothing else holds are taken over: shared, each would be counted once more, which at
    // a million texts made on another thread takes a third of a second.
    setTextArray(values.size(),
                 [&](basic::Array& array) { m_heap.makeTexts(values, values.isDetached(), array.items); });
}

void ScriptCall::setResult(ScriptTexts texts)
{
    if (texts.m_tell) {
        // How many texts will come is not known yet, so the array starts with no places and grows
        // as they are told.
        setTextArray(0, [&](basic::Array& array) { m_heap.tellTexts(array, texts.m_tell); });
        return;
    }
    if (!texts.m_made) {
        setResult(std::move(texts.m_values));
        return;
    }
    setTextArray(qint64(texts.m_made->items.size()),
                 [&](basic::Array& array) { m_heap.adoptTexts(*texts.m_made, array.items); });
}

void ScriptCall::setTextArray(qint64 count, const std::function<void(basic::Array&)>& fill)
{
    // Kept until the script ended, an array whose texts failed to come kept its places counted against the script's
    // memory: a script that caught the failure of a million ids and tried again soon had none left.
    basic::Array* array = m_heap.makeArray(&m_textArray);
    try {
        // Bounds are last indexes, so a count of 3 gives 2 and a count of 0 gives -1, an array
        // without places.
        const qint64 lastIndex = count - 1;
        m_heap.resize(*array, {&lastIndex, 1});
        fill(*array);
    } catch (...) {
        basic::release(array);
        throw;
    }
    // Set only once the array is filled, so a failed call leaves the result slot as it was.
    m_result.cell = array;
}

// These are defined here because the header only declares LooseTexts, and the unique_ptr needs the
// whole type to destroy it.
ScriptTexts::ScriptTexts() = default;
ScriptTexts::ScriptTexts(QStringList values) : m_values(std::move(values)) {}
ScriptTexts::ScriptTexts(ScriptTexts&& other) noexcept = default;
ScriptTexts& ScriptTexts::operator=(ScriptTexts&& other) noexcept = default;
ScriptTexts::~ScriptTexts() = default;

ScriptTexts ScriptTexts::made(QStringList values)
{
    ScriptTexts texts;
    // A list that nothing else shares gives its texts up to the cells; a shared one is copied from
    // and left intact.
    texts.m_made = basic::LooseTexts::of(values, values.isDetached());
    return texts;
}

ScriptTexts ScriptTexts::told(std::function<void(TextsInParts&)> tell)
{
    ScriptTexts texts;
    texts.m_tell = std::move(tell);
    return texts;
}

std::span<const ScriptFunction> ScriptContext::overloads(const std::string& key) const
{
    const auto found = m_functions.find(key);
    // The span looks into the stored vector, so binding another overload under this name may leave
    // it dangling.
    return found == m_functions.end() ? std::span<const ScriptFunction>() : found->second;
}

QStringList ScriptContext::functionNames() const
{
    QStringList names;
    for (const auto& [key, functions] : m_functions)
        names.append(QString::fromStdString(key));
    return names;
}

void ScriptContext::add(const char* name, ScriptFunction function)
{
    // Names that differ only in case share one entry: "Count" and "COUNT" become overloads of
    // "count", listed under the spelling bound first.
    std::vector<ScriptFunction>& overloads = m_functions[QByteArray(name).toLower().toStdString()];
    if (overloads.empty())
        m_boundNames.append(QString::fromLatin1(name));
    overloads.push_back(std::move(function));
}
