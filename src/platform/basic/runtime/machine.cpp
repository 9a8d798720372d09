#include "platform/basic/runtime/machine.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace basic {
namespace {

/// Destructors are the one thing that the machine runs by recursion. Deeper ones wait for an outer one to end.
constexpr int kMaxDestructorDepth = 16;

/// The system hands out such memory page by page as it is touched, so a large stack costs a small script nothing.
template <class T>
T* allocateZeroed(size_t count)
{
    void* memory = std::calloc(count, sizeof(T));
    if (!memory)
        throw OutOfMemoryException("There is no memory to run the script.");
    return static_cast<T*>(memory);
}

} // namespace

Machine::Machine(const Program& program, qint64 byteLimit, qint64 stepLimit)
    : m_program(program), m_heap(byteLimit), m_stack(allocateZeroed<Slot>(kStackSlots + 1)),
      m_frames(allocateZeroed<Frame>(kMaxFrames + kMaxDestructorDepth + 1)), m_frame(m_frames.get()),
      m_stepsLeft(stepLimit)
{
    for (const QString& text : program.texts)
        m_texts.push_back(text.size() == 1 ? m_heap.makeSharedText(text) : m_heap.makeText(text));
    m_outOfMemory = makeException("OutOfMemoryException", "The script needs more memory than it may use.", 0);
}

void Machine::run()
{
    if (size_t(m_program.functions[Program::kMain].frameSize) > kStackSlots)
        throw StackOverflowException("The script has too many variables.");

    Cell* failure = nullptr;
    const auto completes = [&](auto step) {
        try {
            step();
            return true;
        } catch (const Raised& raised) {
            failure = failure ? failure : raised.exception;
            return false;
        }
    };
    try {
        completes([&] { execute(Program::kMain, m_stack.get(), m_program.globalCount); });
        while (!completes([&] { destroyGlobals(); })) {
        }
    } catch (const OutOfSteps&) {
        throw RuntimeException("The script ran for too long.");
    }
    if (failure) {
        const Instance& exception = *static_cast<Instance*>(failure);
        throw UncaughtException(exception.type->name, textOf(exception.fields[Program::kMessageField].cell),
                                exception.fields[Program::kErrorNumberField].word.integer, exception.raisedInLine);
    }
}

/// The last one declared goes first, so that a destructor still finds what was declared before its object.
void Machine::destroyGlobals()
{
    Slot* const end = m_stack.get() + m_program.globalCount;
    runDestructors(end);
    for (Slot* global = end; global != m_stack.get();) {
        replace(*--global, nullptr);
        runDestructors(end);
    }
}

/// Runs a function, whose arguments are in place, to its end. Throws Raised for an exception that it does not catch.
void Machine::execute(int function, Slot* registers, int argumentCount)
{
    const Function caller{{{Op::Call, argumentCount, 0, argumentCount, function}, {Op::Halt}}, {}, argumentCount + 1};
    Frame* const entry = ++m_frame;
    const auto leave = qScopeGuard([&] { m_frame = entry - 1; });
    *entry = {caller.code.data(), registers, &caller};
    for (;;) {
        Cell* exception = nullptr;
        try {
            return interpret();
        } catch (...) {
            exception = currentException();
        }
        if (int& line = static_cast<Instance*>(exception)->raisedInLine; line == 0)
            line = currentLine();
        if (!unwind(exception, entry))
            throw Raised{exception};
    }
}

/// That of the innermost call which stands in a line of the script, or 0.
int Machine::currentLine() const
{
    for (const Frame* frame = m_frame; frame != m_frames.get(); --frame) {
        const std::vector<int>& lines = frame->function->lines;
        const auto position = size_t(frame->next - 1 - frame->function->code.data());
        if (position < lines.size() && lines[position] > 0)
            return lines[position];
    }
    return 0;
}

/// The script's object for the C++ exception that is being handled. Lets through what no script may catch.
Cell* Machine::currentException()
{
    try {
        throw;
    } catch (const Raised& raised) {
        return raised.exception;
    } catch (const RuntimeException& exception) {
        return makeException(exception.className(), exception.Message, exception.ErrorNumber);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    } catch (const std::exception& exception) {
        return makeException({}, QString::fromUtf8(exception.what()), 0);
    }
}

Cell* Machine::outOfMemory()
{
    static_cast<Instance*>(m_outOfMemory)->raisedInLine = 0;
    return retain(m_outOfMemory);
}

Cell* Machine::makeException(const QString& className, const QString& message, qint64 errorNumber)
{
    const auto& classes = m_program.exceptionClasses;
    try {
        Instance* exception = m_heap.makeInstance(classes.value(className, classes.value("RuntimeException")));
        exception->fields[Program::kMessageField].cell = m_heap.makeText(message);
        exception->fields[Program::kErrorNumberField].word = Word::of(errorNumber);
        return exception;
    } catch (const OutOfMemoryException&) {
        if (!m_outOfMemory)
            throw;
        return outOfMemory();
    }
}

/// Leaves frames until one has a handler, and points it there. False if none above `entry` has.
bool Machine::unwind(Cell* exception, const Frame* entry)
{
    for (; m_frame != entry; --m_frame) {
        const Function& function = *m_frame->function;
        const auto position = m_frame->next - 1 - function.code.data();
        for (const Function::Handler& handler : function.handlers) {
            if (position >= handler.begin && position < handler.end) {
                replace(m_frame->registers[handler.exception], exception);
                m_frame->next = function.code.data() + handler.target;
                return true;
            }
        }
        for (int i = function.ownedBegin; i < function.ownedEnd; ++i)
            replace(m_frame->registers[i], nullptr);
    }
    return false;
}

/// All waiting destructors run even if one raises; the first exception goes on afterwards.
void Machine::runDestructors(Slot* freeRegisters)
{
    if (m_destructorDepth >= kMaxDestructorDepth || freeRegisters >= m_stack.get() + kStackSlots)
        return;
    const QScopedValueRollback depth(m_destructorDepth, m_destructorDepth + 1);
    Cell* failure = nullptr;
    while (m_heap.hasDoomed()) {
        for (Instance* object : m_heap.takeDoomed()) {
            for (const int destructor : object->type->destructors) {
                try {
                    runDestructor(destructor, *object, freeRegisters);
                } catch (const Raised& raised) {
                    release(failure ? raised.exception : std::exchange(failure, raised.exception));
                }
            }
            release(object);
        }
    }
    if (failure)
        throw Raised{failure};
}

void Machine::runDestructor(int destructor, Instance& object, Slot* freeRegisters)
{
    if (size_t(object.generation) >= kMaxFrames)
        throw Raised{makeException("StackOverflowException", "Destructors make new objects without end.", 0)};
    const QScopedValueRollback generation(m_heap.generation, object.generation + 1);
    replace(*freeRegisters, retain(&object));
    execute(destructor, freeRegisters, 1);
}

void Machine::callNative(const Instruction& instruction, Slot* registers)
{
    Slot result;
    ScriptCall call(m_heap, *m_program.textArray, registers + instruction.b, result);
    m_program.natives[size_t(instruction.d)].invoke(call);
    registers[instruction.a].word = result.word;
    replace(registers[instruction.a], result.cell);
}

void Machine::callIntrinsic(const Instruction& instruction, Slot* registers)
{
    const Program::IntrinsicCall& call = m_program.intrinsics[size_t(instruction.d)];
    const Slot result =
        call.function({m_heap, {registers + instruction.b, size_t(instruction.c)}, *call.result, *call.first});
    registers[instruction.a].word = result.word;
    replace(registers[instruction.a], result.cell);
}

/// If nobody but the target knows the first piece, the others are appended to it: `s = s + x` takes no copy of `s`.
void Machine::join(Slot& target, std::span<Slot> pieces)
{
    qint64 length = 0;
    for (const Slot& piece : pieces)
        length += textOf(piece.cell).size();

    auto* text = static_cast<Text*>(pieces.front().cell);
    const bool alsoInTarget = target.cell == text && &target != &pieces.front();
    if (!text || text->references != (alsoInTarget ? 2 : 1)) {
        text = m_heap.makeText(textOf(text));
        replace(pieces.front(), text);
    }
    m_heap.charge(*text, length, sizeof(QChar));
    text->knownPositions.reset();
    for (const Slot& piece : pieces.subspan(1))
        text->value += textOf(piece.cell);
    replace(target, std::exchange(pieces.front().cell, nullptr));
}

} // namespace basic
