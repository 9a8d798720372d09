// What a script can reach of the program: named functions, each bound in one line with its signature deduced.
//
//     class Calculator : public ScriptContext {
//     public:
//         Calculator()
//         {
//             bind("Twice", &Calculator::Twice);                       // a member of this class or of a base
//             bind("Count", qOverload<qint64>(&Calculator::Count));    // bind a name again for each overload
//             bind("Open", &m_files, &Files::Open);                    // a member of another object
//             bind("EOL", [] { return QString("\n"); });               // a lambda or a free function
//         }
//     };
//
// Parameters and results may be QString, QStringList (an array of String), qint64 or int (Integer), double, bool and
// ScriptColor. A `qint64&` parameter is ByRef. A RuntimeException thrown by the function can be caught in the script.
#pragma once

#include "platform/basic/runtime/slot.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

class TextsInParts;

namespace basic {
struct Array;
class Heap;
class TextPositions;
struct LooseTexts;
struct Type;
} // namespace basic

/// A script's Color: 0xAARRGGBB, where an alpha of 0 is opaque.
struct ScriptColor {
    quint32 value = 0;
};

/// A parameter that takes any number, Boolean, Color, text or Variant, and receives it as text.
struct ScriptAnyText {
    QString text;
};

/// A String result that is a part of a String parameter's text, made a text of its own only as the script takes it: a
/// single character of Latin-1 then needs no memory of its own, and the whole text none beside the parameter's.
struct ScriptTextPart {
    const QString& source;
    qsizetype start = 0; ///< In UTF-16 units, as `size`.
    qsizetype size = 0;
};

/// A String parameter that knows where its characters begin, so that a position costs the same anywhere in a long
/// text. Characters count from 0 and are clamped to the text; a pair of UTF-16 units is one character.
class ScriptText {
public:
    /// `pairs` holds where the characters begin in a text with pairs of units, and is null in one without.
    ScriptText(const QString& value, const basic::TextPositions* pairs, qint64 length)
        : value(value), m_pairs(pairs), m_length(length)
    {}

    const QString& value;

    qint64 length() const { return m_length; }
    qsizetype unitOf(qint64 character) const
    {
        return m_pairs ? unitWithPairs(character) : qsizetype(std::clamp<qint64>(character, 0, m_length));
    }
    qint64 characterOf(qsizetype unit) const
    {
        return m_pairs ? characterWithPairs(unit) : std::clamp<qsizetype>(unit, 0, value.size());
    }
    ScriptTextPart middle(qint64 from, qint64 count = -1) const
    {
        const qint64 first = std::clamp<qint64>(from, 0, length());
        const qsizetype start = unitOf(first);
        const qsizetype end = count < 0 ? value.size() : unitOf(first + std::min(count, length() - first));
        return {value, start, end - start};
    }

private:
    qsizetype unitWithPairs(qint64 character) const;
    qint64 characterWithPairs(qsizetype unit) const;

    const basic::TextPositions* m_pairs;
    qint64 m_length;
};

/// An array of String as a result, as a QStringList is, or with the script's cells of its texts made beforehand by
/// made(), on whichever thread, while the function still waits for something else: the script's heap then takes them
/// as they are. A million made as the function answered held the window for most of a tenth of a second. Or told(): the
/// cells are made as the function hands the texts over, with no list between.
class ScriptTexts {
public:
    ScriptTexts();
    explicit ScriptTexts(QStringList values);
    ScriptTexts(ScriptTexts&& other) noexcept;
    ScriptTexts& operator=(ScriptTexts&& other) noexcept;
    ~ScriptTexts();

    static ScriptTexts made(QStringList values);
    /// `tell` hands the texts over once the script takes the result; until then, whatever it reads must stay.
    static ScriptTexts told(std::function<void(TextsInParts&)> tell);

private:
    friend class ScriptCall;

    QStringList m_values;
    std::unique_ptr<basic::LooseTexts> m_made;
    std::function<void(TextsInParts&)> m_tell;
};

enum class ScriptType : quint8 { None, Boolean, Integer, IntegerByRef, Double, String, StringArray, Color, AnyText };

/// The arguments and the result of one call from a script. Only the code that `ScriptContext::bind` generates uses it.
class ScriptCall {
public:
    ScriptCall(basic::Heap& heap, const basic::Type& textArray, basic::Slot* arguments, basic::Slot& result)
        : m_heap(heap), m_textArray(textArray), m_arguments(arguments), m_result(result)
    {}

    qint64 integer(size_t index) const { return m_arguments[index].word.integer; }
    qint64& integerByRef(size_t index) const { return m_arguments[index].referent().word.integer; }
    double real(size_t index) const { return m_arguments[index].word.real(); }
    const QString& text(size_t index) const;
    ScriptText positionedText(size_t index) const;
    QStringList texts(size_t index) const;

    void setResult(qint64 value);
    void setResult(int value) { setResult(qint64(value)); }
    void setResult(bool value) { setResult(qint64(value)); }
    void setResult(ScriptColor value) { setResult(qint64(value.value)); }
    void setResult(double value);
    void setResult(QString value);
    void setResult(ScriptTextPart part) { setResultPart(part.source, part.start, part.size); }
    void setResult(QStringList values);
    void setResult(ScriptTexts texts);

private:
    /// Takes the part's fields one by one: a part passed whole went through memory, and reading it back waited for its
    /// writes, a third of the time of a loop over a text's characters.
    void setResultPart(const QString& source, qsizetype start, qsizetype size);
    /// The result as an array of String of `count` places that `fill` fills; should it fail, the array goes at once.
    void setTextArray(qint64 count, const std::function<void(basic::Array&)>& fill);

    basic::Heap& m_heap;
    const basic::Type& m_textArray;
    basic::Slot* m_arguments;
    basic::Slot& m_result;
};

struct ScriptFunction {
    ScriptType result = ScriptType::None;
    std::span<const ScriptType> parameters;
    std::function<void(ScriptCall&)> invoke;
};

namespace basic::binding {

template <class T>
consteval ScriptType typeOf()
{
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<T, qint64&>)
        return ScriptType::IntegerByRef;
    else if constexpr (std::is_void_v<T>)
        return ScriptType::None;
    else if constexpr (std::is_same_v<Plain, bool>)
        return ScriptType::Boolean;
    else if constexpr (std::is_same_v<Plain, qint64> || std::is_same_v<Plain, int>)
        return ScriptType::Integer;
    else if constexpr (std::is_same_v<Plain, double>)
        return ScriptType::Double;
    else if constexpr (std::is_same_v<Plain, QString> || std::is_same_v<Plain, ScriptText> ||
                       std::is_same_v<Plain, ScriptTextPart>)
        return ScriptType::String;
    else if constexpr (std::is_same_v<Plain, QStringList> || std::is_same_v<Plain, ScriptTexts>)
        return ScriptType::StringArray;
    else if constexpr (std::is_same_v<Plain, ScriptColor>)
        return ScriptType::Color;
    else {
        static_assert(std::is_same_v<Plain, ScriptAnyText>, "This type cannot cross between C++ and a script");
        return ScriptType::AnyText;
    }
}

template <class T>
decltype(auto) argument(const ScriptCall& call, size_t index)
{
    constexpr ScriptType type = typeOf<T>();
    if constexpr (type == ScriptType::IntegerByRef)
        return call.integerByRef(index);
    else if constexpr (type == ScriptType::Boolean)
        return call.integer(index) != 0;
    else if constexpr (std::is_same_v<std::remove_cvref_t<T>, int>)
        return int(
            std::clamp<qint64>(call.integer(index), INT_MIN, INT_MAX)); // a huge index must not wrap to a valid one
    else if constexpr (type == ScriptType::Integer)
        return call.integer(index);
    else if constexpr (type == ScriptType::Double)
        return call.real(index);
    else if constexpr (std::is_same_v<std::remove_cvref_t<T>, ScriptText>)
        return call.positionedText(index);
    else if constexpr (type == ScriptType::String)
        return call.text(index);
    else if constexpr (type == ScriptType::StringArray)
        return call.texts(index);
    else if constexpr (type == ScriptType::Color)
        return ScriptColor{quint32(call.integer(index))};
    else
        return ScriptAnyText{call.text(index)};
}

template <class Result, class... Parameters>
struct Signature {
    static constexpr ScriptType kTypes[] = {typeOf<Parameters>()..., ScriptType::None};

    /// `target` is the object of a member function, and absent for any other callable.
    template <class Callable, class... Target>
    static ScriptFunction wrap(Callable callable, Target*... target)
    {
        return {typeOf<Result>(), {kTypes, sizeof...(Parameters)}, [callable, target...](ScriptCall& call) {
                    apply(call, std::index_sequence_for<Parameters...>(), callable, target...);
                }};
    }

    template <size_t... Index, class Callable, class... Target>
    static void apply([[maybe_unused]] ScriptCall& call, std::index_sequence<Index...>, const Callable& callable,
                      Target*... target)
    {
        if constexpr (std::is_void_v<Result>)
            std::invoke(callable, target..., argument<Parameters>(call, Index)...);
        else
            call.setResult(std::invoke(callable, target..., argument<Parameters>(call, Index)...));
    }
};

template <class R, class... P>
Signature<R, P...> signatureOf(R (*)(P...));
template <class R, class C, class... P>
Signature<R, P...> signatureOf(R (C::*)(P...));
template <class R, class C, class... P>
Signature<R, P...> signatureOf(R (C::*)(P...) const);
template <class Lambda>
auto signatureOf(const Lambda&) -> decltype(signatureOf(&Lambda::operator()));

} // namespace basic::binding

class ScriptContext {
public:
    ScriptContext() = default;
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;
    virtual ~ScriptContext() = default;

    /// Binds a member function of the class that derives from this context.
    template <class Member, class Derived>
    void bind(const char* name, Member Derived::*member)
    {
        bind(name, static_cast<Derived*>(this), member);
    }

    /// Binds a member function of `object`, which must live as long as this context.
    template <class Object, class Member>
    void bind(const char* name, Object* object, Member member)
    {
        add(name, decltype(basic::binding::signatureOf(member))::wrap(member, object));
    }

    /// Binds a lambda or a free function.
    template <class Callable>
    void bind(const char* name, Callable callable)
    {
        add(name, decltype(basic::binding::signatureOf(callable))::wrap(std::move(callable)));
    }

    /// The overloads bound under a name, which is given in lower case.
    std::span<const ScriptFunction> overloads(const std::string& key) const;

    /// Every bound name once, in lower case and in no particular order.
    QStringList functionNames() const;
    /// Every bound name once, written as it was first bound, in the order of binding.
    const QStringList& boundNames() const { return m_boundNames; }

private:
    void add(const char* name, ScriptFunction function);

    std::unordered_map<std::string, std::vector<ScriptFunction>> m_functions;
    QStringList m_boundNames;
};
