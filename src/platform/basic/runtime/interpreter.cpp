// The machine's inner loop. It is one function on purpose: its state must stay in the processor's registers.
#include "platform/basic/runtime/intrinsics.h"
#include "platform/basic/runtime/machine.h"

namespace basic {
namespace {

// Finds the place of a flat, zero-based index. An array of several dimensions comes here with the
// index that flatIndex worked out. The answer points into the array's own storage, so it must be
// used before anything resizes or frees the array.
[[gnu::always_inline]] inline Word& element(const Slot& array, const Slot& index)
{
    Array& cells = dereference<Array>(array.cell);
    // While texts are pending, `items` is empty and the bounds check below would refuse each
    // index. The heap makes the cell of this one place instead.
    if (cells.pending) [[unlikely]]
        return cells.heap->pendingElement(cells, index.word.integer);
    std::vector<Word>& items = cells.items;
    // Read as unsigned, a negative index becomes a huge one, so one comparison covers both ends:
    // -1 turns into 2^64 - 1 and fails.
    if (index.word.natural() >= items.size()) [[unlikely]]
        throwOutOfBounds(index.word.integer, std::ssize(items));
    return items[index.word.natural()];
}

// Nil throws here, but the index is not checked: it comes from the instruction and must fit the
// object's type.
[[gnu::always_inline]] inline Slot& field(const Slot& object, int index)
{
    return dereference<Instance>(object.cell).fields[size_t(index)];
}

[[gnu::always_inline]] inline void copyCell(Slot& to, const Slot& from)
{
    // The new cell is retained before the old one is released. Copying a register onto itself
    // would otherwise free a cell whose only reference it holds.
    replace(to, retain(from.cell));
}

[[gnu::always_inline]] inline void clear(Slot* begin, Slot* end)
{
    // Each slot is emptied as its cell is released, so clearing a range twice does no harm. Slots
    // without a cell pass through unchanged.
    for (; begin < end; ++begin)
        replace(*begin, nullptr);
}

[[gnu::always_inline]] inline qint64 textLength(const Slot& text)
{
    return text.cell ? static_cast<Text*>(text.cell)->positions().length() : 0;
}

[[gnu::always_inline]] inline qint64 compareTexts(const Slot& a, const Slot& b)
{
    // Two registers with the same cell, or both without one, are equal without a look at the
    // characters.
    return a.cell == b.cell ? 0 : intrinsics::compareTexts(a.cell, b.cell);
}

// Turns the subscripts in the registers after the array's into one row-by-row index. With extents
// 3 and 4, the subscripts 1 and 2 give (0 * 3 + 1) * 4 + 2 = 6.
qint64 flatIndex(const Slot* arrayAndSubscripts, int count)
{
    const Array& array = dereference<Array>(arrayAndSubscripts->cell);
    quint64 index = 0;
    for (int dimension = 0; dimension < count; ++dimension) {
        const Word subscript = arrayAndSubscripts[dimension + 1].word;
        // Each subscript is held against its own extent, because the flat index alone can't tell:
        // with extents 3 and 4, the subscripts 0 and 5 would give 5, the place of 1 and 1.
        checkIndex(subscript.integer, array.extents[size_t(dimension)]);
        index = index * quint64(array.extents[size_t(dimension)]) + subscript.natural();
    }
    return qint64(index);
}

/// The delegate's register becomes that of the receiver, or is skipped if there is none. Answers the function.
int openDelegate(Slot*& arguments)
{
    const Delegate& delegate = dereference<Delegate>(arguments->cell);
    // Read before the register is replaced, which may release the last reference to the delegate
    // and free it.
    const int function = delegate.function;
    // A weak delegate whose object has died still counts as having a receiver, but its live
    // receiver is null, so the call throws for Nil. The receiver is retained before the delegate,
    // which may hold it alive, is released.
    if (delegate.hasReceiver())
        replace(*arguments, retain(&dereference<Cell>(delegate.liveReceiver())));
    else
        ++arguments;
    return function;
}

[[noreturn]] void throwStackOverflow()
{
    throw StackOverflowException("The script's calls are nested too deeply.");
}

} // namespace

// A case ends in `continue` if it cannot have released a cell, and else in `break`, after which destructors run.
void Machine::interpret()
{
    // Local copies of the machine's state. `enter` and `leave` must change them together with
    // m_frame, which the rest of the machine sees.
    Frame* frame = m_frame;
    const Instruction* next = frame->next;
    Slot* r = frame->registers;
    // The globals lie at the bottom of the same stack as the registers, so a distance from here is
    // a place in the stack.
    Slot* const globals = m_stack.get();
    const Function* const functions = m_program.functions.data();

    // Taken jumps and calls are what costs a step; straight code runs to its end by itself. With
    // one step left, one more passes and the next throws.
    const auto countStep = [&]() __attribute__((always_inline))
    {
        if (--m_stepsLeft < 0) [[unlikely]]
            throw OutOfSteps();
    };
    const auto jumpIf = [&](bool condition) __attribute__((always_inline))
    {
        if (condition) {
            countStep();
            // `next` is already past the jump, so the distance counts from the instruction after
            // it: a jump at 10 with -3 goes to 8.
            next += next[-1].d;
        }
    };
    // Starts a function whose first registers are the caller's argument slots, so no argument is
    // copied.
    const auto enter = [&](int index, Slot* arguments) __attribute__((always_inline))
    {
        const Function& function = functions[index];
        countStep();
        // Checks room for the whole frame at once, so single instructions need no check. It comes
        // before any change of frame, so a throw leaves the caller's frame current.
        if (frame >= m_frames.get() + kMaxFrames || size_t(arguments - globals + function.frameSize) > kStackSlots)
            throwStackOverflow();
        m_frame = ++frame;
        frame->function = &function;
        frame->registers = r = arguments;
        next = function.code.data();
    };
    // Ends a function and answers the caller's register for the result, named by `a` of the call
    // just before the caller's saved `next`. It releases the function's cells, so a result must be
    // taken out first.
    const auto leave = [&]() __attribute__((always_inline))->Slot&
    {
        clear(r + frame->function->ownedBegin, r + frame->function->ownedEnd);
        m_frame = --frame;
        r = frame->registers;
        next = frame->next;
        return r[next[-1].a];
    };

    for (;;) {
        const Instruction& i = *next;
        // Saved in the frame before the instruction runs, as `leave` later resumes the caller from
        // it.
        frame->next = ++next;
        switch (i.op) {
// Both operands are copied before the result is written, so the target may be one of them.
#define X(name, result)                                                                                                \
    case Op::name: {                                                                                                   \
        [[maybe_unused]] const Word x = r[i.b].word, y = r[i.c].word;                                                  \
        r[i.a].word = Word::of(result);                                                                                \
        continue;                                                                                                      \
    }
            BASIC_ARITHMETIC(X)
#undef X
        // clang-format off
        case Op::AddConstant:     r[i.a].word = Word::of(r[i.b].word.natural() + quint64(qint64(i.c))); continue;
        // A 64-bit constant in two halves. The cast of `c` to unsigned keeps its sign out of the
        // upper half: 0 and -1 give 0xFFFFFFFF, not -1.
        case Op::Load:            r[i.a].word = Word::of(quint64(quint32(i.b)) << 32 | quint32(i.c)); continue;
        // A negative index stands for the empty text, which has no cell.
        case Op::LoadCell:        replace(r[i.a], i.b < 0 ? nullptr : retain(m_texts[size_t(i.b)])); break;
        case Op::Move:            r[i.a].word = r[i.b].word; continue;
        case Op::MoveCell:        copyCell(r[i.a], r[i.b]); break;
        case Op::GetGlobal:       r[i.a].word = globals[i.b].word; continue;
        case Op::GetGlobalCell:   copyCell(r[i.a], globals[i.b]); break;
        case Op::SetGlobal:       globals[i.b].word = r[i.a].word; continue;
        case Op::SetGlobalCell:   copyCell(globals[i.b], r[i.a]); break;
        case Op::GetReferent:     r[i.a].word = r[i.b].referent().word; continue;
        case Op::GetReferentCell: copyCell(r[i.a], r[i.b].referent()); break;
        case Op::SetReferent:     r[i.b].referent().word = r[i.a].word; continue;
        case Op::SetReferentCell: copyCell(r[i.b].referent(), r[i.a]); break;
        case Op::GetField:        r[i.a].word = field(r[i.b], i.c).word; continue;
        case Op::GetFieldCell:    copyCell(r[i.a], field(r[i.b], i.c)); break;
        case Op::SetField:        field(r[i.b], i.c).word = r[i.a].word; continue;
        case Op::SetFieldCell:    copyCell(field(r[i.b], i.c), r[i.a]); break;
        case Op::GetElement:      r[i.a].word = element(r[i.b], r[i.c]); continue;
        // The element is retained first, because the target register may hold the last reference
        // to the array itself.
        case Op::GetElementCell:  replace(r[i.a], retain(element(r[i.b], r[i.c]).cell())); break;
        case Op::SetElement:      element(r[i.b], r[i.c]) = r[i.a].word; continue;
        case Op::FlattenIndex:    r[i.a].word = Word::of(flatIndex(r + i.b, i.c)); continue;
        case Op::CountElements:   r[i.a].word = {dereference<Array>(r[i.b].cell).count()}; continue;
        case Op::SameCell:        r[i.a].word = Word::of(r[i.b].cell == r[i.c].cell); continue;
        case Op::CompareTexts:    r[i.a].word = {compareTexts(r[i.b], r[i.c])}; continue;
        case Op::TextLength:      r[i.a].word = {textLength(r[i.b])}; continue;
        case Op::ReferToLocal:    r[i.a].word = Word::of(r + i.b); continue;
        case Op::ReferToGlobal:   r[i.a].word = Word::of(globals + i.b); continue;
        // The word holds the field's address and the cell holds the object, which keeps the
        // address valid while the reference is in use.
        case Op::ReferToField:    r[i.a].word = Word::of(&field(r[i.b], i.c)); copyCell(r[i.a], r[i.b]); break;
        case Op::Join:            join(r[i.a], {r + i.b, size_t(i.c)}); break;
        case Op::JoinInto:        join(r[i.a].referent(), {r + i.b, size_t(i.c)}); break;
        case Op::Clear:           clear(r + i.a, r + i.a + i.b); break;

        case Op::Jump:                 jumpIf(true); continue;
        case Op::JumpIfTrue:           jumpIf(r[i.a].word.integer != 0); continue;
        case Op::JumpIfFalse:          jumpIf(r[i.a].word.integer == 0); continue;
        case Op::JumpIfEqual:          jumpIf(r[i.a].word.integer == r[i.b].word.integer); continue;
        case Op::JumpIfNotEqual:       jumpIf(r[i.a].word.integer != r[i.b].word.integer); continue;
        case Op::JumpIfLess:           jumpIf(r[i.a].word.integer < r[i.b].word.integer); continue;
        case Op::JumpIfNotLess:        jumpIf(r[i.a].word.integer >= r[i.b].word.integer); continue;
        case Op::JumpIfGreater:        jumpIf(r[i.a].word.integer > r[i.b].word.integer); continue;
        case Op::JumpIfNotGreater:     jumpIf(r[i.a].word.integer <= r[i.b].word.integer); continue;
        // From here on `b` is the number to compare with, not a register.
        case Op::JumpIfEqualTo:        jumpIf(r[i.a].word.integer == i.b); continue;
        case Op::JumpIfNotEqualTo:     jumpIf(r[i.a].word.integer != i.b); continue;
        case Op::JumpIfLessThan:       jumpIf(r[i.a].word.integer < i.b); continue;
        case Op::JumpIfNotLessThan:    jumpIf(r[i.a].word.integer >= i.b); continue;
        case Op::JumpIfGreaterThan:    jumpIf(r[i.a].word.integer > i.b); continue;
        case Op::JumpIfNotGreaterThan: jumpIf(r[i.a].word.integer <= i.b); continue;
        // Keeps the index of the instruction after this one, then jumps to the block; LeaveFinally
        // returns to that index. At instruction 7 it keeps 8.
        case Op::EnterFinally:         r[i.a].word = {next - frame->function->code.data()}; jumpIf(true); continue;
        case Op::LeaveFinally:         next = frame->function->code.data() + r[i.a].word.integer; continue;

        case Op::Call:          enter(i.d, r + i.b); continue;
        // The function is looked up in the type of the object itself, found in the first
        // argument's register, so an override is reached.
        case Op::CallMethod:    enter(dereference<Cell>(r[i.b].cell).type->methods.value(i.d), r + i.b); continue;
        case Op::CallNative:    callNative(i, r); break;
        case Op::CallIntrinsic: callIntrinsic(i, r); break;
        // The exception carries a reference of its own, so the object outlives the register it
        // came from.
        case Op::Raise:         throw Raised{retain(&dereference<Cell>(r[i.a].cell))};
        case Op::Halt:          return;
            // clang-format on

        case Op::SetElementCell: {
            // The place is found first, since that can throw and nothing has been retained yet.
            // The new cell is stored before the old one is released.
            Word& item = element(r[i.b], r[i.c]);
            release(std::exchange(item, Word::of(retain(r[i.a].cell))).cell());
            break;
        }
        case Op::Reset:
            // Empties words as well as cells, from `a` to the end of the frame, where Clear leaves
            // the words alone.
            for (Slot* slot = r + i.a; slot < r + frame->function->frameSize; ++slot)
                release(std::exchange(*slot, {}).cell);
            break;
        case Op::CallDelegate: {
            Slot* arguments = r + i.b;
            // May move `arguments` up by one, past a delegate without a receiver, so the frame
            // must start from the changed pointer.
            const int function = openDelegate(arguments);
            enter(function, arguments);
            continue;
        }
        case Op::Return: {
            // Copied before `leave`, after which `r` is the caller's.
            const Word result = r[i.a].word;
            leave().word = result;
            break;
        }
        case Op::ReturnCell: {
            // Retained before `leave` clears the owned registers, which may hold the only other
            // reference.
            Cell* result = retain(r[i.a].cell);
            replace(leave(), result);
            break;
        }
        default: __builtin_unreachable();
        }
        // Destructors run between instructions, in registers above those of the current frame, so
        // they overwrite none in use. After a return that frame is already the caller's.
        if (m_heap.hasDoomed()) [[unlikely]]
            runDestructors(r + frame->function->frameSize);
    }
}

} // namespace basic
