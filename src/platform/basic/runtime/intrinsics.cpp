/*
 * Carries out the operations of a script that are too involved for the machine's inner loop:
 * conversions, arithmetic and comparison of Variants, casts, new objects, delegates and event
 * handlers. Most take an Invocation, with the arguments in slots beside the types and the heap,
 * and answer a Slot whose cell, if any, carries a reference for the receiver. A Variant is a cell
 * or, for Nil, none; the helpers at the top tell a boxed number from a text or an object and turn
 * it into a word or a text. Values of two Variants are first brought to one common type, and then
 * added, multiplied or compared in it.
 */
#include "platform/basic/runtime/intrinsics.h"

#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

#include <array>

namespace basic::intrinsics {
namespace {

// A boxed value's cell has the type of the value, which does not live on the heap; that is what
// tells it from texts and objects. The casts to Boxed below rely on this check.
bool isBoxed(const Cell* variant)
{
    return variant && !variant->type->isOnHeap();
}

// Nil is not a text here, although textOf would read it as an empty one.
bool isText(const Cell* variant)
{
    return variant && variant->type->is(TypeKind::String);
}

[[noreturn]] void throwMismatch(const Type& from, const Type& to)
{
    throw TypeMismatchException(QString("A value of type %1 cannot be used as %2.").arg(from.name, to.name));
}

Word variantToWord(const Cell* variant, const Type& to)
{
    if (isBoxed(variant))
        return convertWord(static_cast<const Boxed*>(variant)->value, *variant->type, to);
    // Objects throw, while Nil goes on and is read like the empty text.
    if (variant && !isText(variant))
        throwMismatch(*variant->type, to);
    return textToWord(textOf(variant), to);
}

QString variantToText(const Cell* variant)
{
    if (isBoxed(variant))
        return wordToText(static_cast<const Boxed*>(variant)->value, *variant->type);
    if (variant && !isText(variant))
        throwMismatch(*variant->type, *primitive(TypeKind::String));
    return textOf(variant);
}

Slot box(Heap& heap, Word value, const Type& type)
{
    Boxed* boxed = heap.make<Boxed>(&type);
    boxed->value = value;
    return {{}, boxed};
}

// Answers the same cell with one more reference and converts nothing. Nil passes for any type but
// a structure.
Slot cast(Cell* cell, const Type& to)
{
    if (cell && !cell->type->isA(to))
        throw IllegalCastException(QString("A value of type %1 cannot be used as %2.").arg(cell->type->name, to.name));
    if (!cell && to.is(TypeKind::Structure))
        throwNilObject();
    return {{}, retain(cell)};
}

/// The type in which two Variants are added or compared as numbers.
const Type& commonNumber(const Cell* a, const Cell* b)
{
    // Asks whether either side passes the test; Nil passes none. The order of the questions
    // decides: a text or a floating number makes it Double even beside Currency, then Currency
    // wins over the rest, and what remains, two Nils included, is Int64.
    const auto has = [&](auto test) { return (a && test(*a->type)) || (b && test(*b->type)); };
    if (has([](const Type& type) { return type.isFloating() || type.isOnHeap(); }))
        return *primitive(TypeKind::Double);
    return *primitive(has([](const Type& type) { return type.is(TypeKind::Currency); }) ? TypeKind::Currency
                                                                                        : TypeKind::Int64);
}

template <class Operation>
Slot calculate(const Invocation& call, Operation operation)
{
    const Type& type = commonNumber(call.arguments[0].cell, call.arguments[1].cell);
    const Word a = variantToWord(call.arguments[0].cell, type);
    const Word b = variantToWord(call.arguments[1].cell, type);
    if (type.isFloating())
        return box(call.heap, Word::of(operation(a.real(), b.real())), type);
    // Sums and differences of Currency can be taken on the plain integers, but a product needs its
    // own routine.
    if (type.is(TypeKind::Currency) && std::is_same_v<Operation, std::multiplies<>>)
        return box(call.heap, Word::of(multiplyCurrency(a.integer, b.integer)), type);
    // Done unsigned, so that an overflow wraps around instead of being undefined; the bits are
    // those of the signed result.
    return box(call.heap, Word::of(operation(a.natural(), b.natural())), type);
}

// Answers -1, 0 or 1 without subtracting, which could overflow. A NaN would come out as 1 from
// either side, so `compare` sorts those out before.
template <class T>
int order(T a, T b)
{
    return a == b ? 0 : a < b ? -1 : 1;
}

int compareVariant(Cell* a, Cell* b)
{
    if (isText(a) && isText(b))
        return text::compare(textOf(a), textOf(b));
    // With Nil or an object on either side, only identity counts. The 1 means different, not
    // greater: it is the same with the sides exchanged.
    if (!(isBoxed(a) || isText(a)) || !(isBoxed(b) || isText(b)))
        return a == b ? 0 : 1;
    // Two texts were dealt with above, so at most one side is a text here. One that reads as a
    // number is compared as such: "10" is greater than 9, though as texts it would come first.
    const Cell* textSide = isText(a) ? a : isText(b) ? b : nullptr;
    if (textSide && !number::parse(textOf(textSide), QLocale::c())) // or "abc" would equal 0
        return text::compare(variantToText(a), variantToText(b));
    const Type& type = commonNumber(a, b);
    return compare(variantToWord(a, type), variantToWord(b, type), type);
}

// The event's field in the object of argument 0, by the index in argument 1.
Slot& handlerField(const Invocation& call)
{
    return dereference<Instance>(call.arguments[0].cell).fields[size_t(call.arguments[1].word.integer)];
}

} // namespace

int compareTexts(const Cell* a, const Cell* b)
{
    const QString& first = textOf(a);
    const QString& second = textOf(b);
    // A character of a text against another, as a loop over a text's characters compares them, without the general
    // comparison's preparations: the difference of the two characters' case-folded forms, as that gives it.
    if (first.size() == 1 && second.size() == 1 && first[0].unicode() < 256 && second[0].unicode() < 256) {
        // Built at the first use. The entries are 16 bits wide because a folded form can lie
        // beyond Latin-1: the micro sign folds to U+03BC.
        static const auto kFolded = [] {
            std::array<char16_t, 256> folded{};
            for (char16_t unit = 0; unit < folded.size(); ++unit)
                folded[unit] = QChar::toCaseFolded(unit);
            return folded;
        }();
        // Only the sign and zero have a meaning: "a" against "B" gives 97 - 98 = -1, while "a"
        // against "D" gives -3.
        return int(kFolded[first[0].unicode()]) - int(kFolded[second[0].unicode()]);
    }
    return text::compare(first, second);
}

int compare(Word a, Word b, const Type& type)
{
    if (type.is(TypeKind::String))
        return compareTexts(a.cell(), b.cell());
    if (type.is(TypeKind::Variant))
        return compareVariant(a.cell(), b.cell());
    // With a NaN on either side, the two flags are compared instead of the numbers: two NaNs are
    // equal, and one is greater than any number.
    if (type.isFloating()) // NaN sorts last, because sorting needs a total order
        return std::isnan(a.real()) || std::isnan(b.real()) ? order(std::isnan(a.real()), std::isnan(b.real()))
                                                            : order(a.real(), b.real());
    // From 2^63 on, a UInt64 would look negative as a signed integer and sort before 0.
    return type.is(TypeKind::UInt64) ? order(a.natural(), b.natural()) : order(a.integer, b.integer);
}

Slot convert(const Invocation& call)
{
    const Slot& value = call.arguments[0];
    const Type& from = call.first;
    const Type& to = call.result;
    // A source outside the heap has its value in the word; all others have it in the cell and are
    // handled below.
    if (!from.isOnHeap()) {
        if (to.is(TypeKind::Variant))
            return box(call.heap, value.word, from);
        if (to.is(TypeKind::String))
            return {{}, call.heap.makeText(wordToText(value.word, from))};
        return {convertWord(value.word, from, to)};
    }
    if (to.is(TypeKind::Variant)) // in a Variant, no cell means Nil and not the empty text
        return {{}, !value.cell && from.is(TypeKind::String) ? call.heap.makeText({}) : retain(value.cell)};
    // A text is shared with one more reference, not copied. Numbers and Nil get a new text, and
    // objects throw.
    if (to.is(TypeKind::String))
        return {{}, isText(value.cell) ? retain(value.cell) : call.heap.makeText(variantToText(value.cell))};
    return to.isOnHeap() ? cast(value.cell, to) : Slot{variantToWord(value.cell, to)};
}

Slot isA(const Invocation& call)
{
    // The value is in argument 1, and the type asked for is the call's `first`. Nil is of no type.
    const Cell* cell = call.arguments[1].cell;
    return {Word::of(cell && cell->type->isA(call.first))};
}

Slot newInstance(const Invocation& call)
{
    return {{}, call.heap.makeInstance(&call.result)};
}

Slot clone(const Invocation& call)
{
    return {{}, call.heap.clone(call.arguments[0].cell)};
}

Slot className(const Invocation& call)
{
    // The name is that of the object's own type, not of the variable's; Nil throws.
    return {{}, call.heap.makeText(dereference<Cell>(call.arguments[0].cell).type->name)};
}

Slot clipText(const Invocation& call)
{
    // The limit counts bytes of UTF-8, not characters. "aé" takes three bytes: with a limit of 2,
    // the byte at 2 continues the é, so the length goes back to 1 and "a" is left.
    const QByteArray bytes = textOf(call.arguments[0].cell).toUtf8();
    qint64 length = std::min<qint64>(call.arguments[1].word.integer, bytes.size());
    while (length > 0 && length < bytes.size() && (bytes[length] & 0xC0) == 0x80) // not in the middle of a character
        --length;
    return {{}, call.heap.makeText(QString::fromUtf8(bytes.constData(), length))};
}

Slot compareVariants(const Invocation& call)
{
    return {{compareVariant(call.arguments[0].cell, call.arguments[1].cell)}};
}

Slot addVariants(const Invocation& call)
{
    // Only two texts are joined: "2" and "3" give "23", but "2" and 3 are added as Doubles and
    // give 5.
    if (isText(call.arguments[0].cell) && isText(call.arguments[1].cell))
        return {{}, call.heap.makeText(textOf(call.arguments[0].cell) + textOf(call.arguments[1].cell))};
    return calculate(call, std::plus<>());
}

Slot subtractVariants(const Invocation& call)
{
    return calculate(call, std::minus<>());
}

Slot multiplyVariants(const Invocation& call)
{
    return calculate(call, std::multiplies<>());
}

Slot isNumeric(const Invocation& call)
{
    const Cell* variant = call.arguments[0].cell;
    return {Word::of(isText(variant) ? number::parseTyped(textOf(variant)).has_value()
                                     : variant && variant->type->isNumber())};
}

Slot nearlyEqual(const Invocation& call)
{
    // Doubles of one sign are ordered like their bit patterns, and neighbours differ by 1.
    const Word a = call.arguments[0].word;
    const Word b = call.arguments[1].word;
    const quint64 distance = std::max(a.natural(), b.natural()) - std::min(a.natural(), b.natural());
    // The first comparison is needed for 0.0 and -0.0, which are equal though their bit patterns
    // lie 2^63 apart.
    return {Word::of(a.real() == b.real() || (!std::isnan(a.real()) && distance <= call.arguments[2].word.natural()))};
}

Slot makeDelegate(const Invocation& call)
{
    // Resolved before the delegate is made, so Nil throws before there is a new cell.
    Instance* receiver = call.arguments.size() > 1 ? &dereference<Instance>(call.arguments[1].cell) : nullptr;
    Delegate* delegate = call.heap.make<Delegate>(&call.result);
    delegate->function = int(call.arguments[0].word.integer);
    if (!receiver)
        return {{}, delegate};
    // With a receiver, argument 0 names a method, and the receiver's own type gives the function.
    // It is settled here, not at each call.
    delegate->function = receiver->type->methods.value(delegate->function);
    if (call.arguments[2].word.integer) {
        // All weak delegates of an object share one pointer, which is nulled when the object dies,
        // so each of them sees it. They hold no reference, whereas a strong delegate keeps its
        // receiver alive.
        if (!receiver->weakSelf)
            receiver->weakSelf = std::make_shared<Instance*>(receiver);
        delegate->weakReceiver = receiver->weakSelf;
    } else {
        delegate->receiver = retain(receiver);
    }
    return {{}, delegate};
}

Slot addHandler(const Invocation& call)
{
    Slot& field = handlerField(call);
    if (field.cell)
        throw RuntimeException("This event already has a handler.");
    // The field is known to be empty, so nothing has to be released. Nil as the handler throws
    // before the field changes.
    field.cell = retain(&dereference<Delegate>(call.arguments[2].cell));
    return {};
}

Slot removeHandler(const Invocation& call)
{
    Slot& field = handlerField(call);
    const auto* present = static_cast<const Delegate*>(field.cell);
    const Delegate& given = dereference<Delegate>(call.arguments[2].cell);
    // Compares function and receiver, not the cells, so a second delegate made from the same
    // method and object removes the first.
    if (!present || present->function != given.function || present->liveReceiver() != given.liveReceiver())
        throw RuntimeException("This is not the handler of the event.");
    replace(field, nullptr);
    return {};
}

} // namespace basic::intrinsics
