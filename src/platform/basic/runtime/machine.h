// The virtual machine. Calls within a script use its own stacks and not the processor's, so that recursion has a limit
// which can be reported.
#pragma once

#include "platform/basic/runtime/program.h"

#include <cstdlib>

namespace basic {

/// How a run ends that the script did not bring to a good end.
class UncaughtException : public RuntimeException {
public:
    UncaughtException(QString className, QString message, qint64 errorNumber, int line)
        : RuntimeException(std::move(message), errorNumber), line(line), m_className(std::move(className))
    {}

    QString className() const override { return m_className; }

    int line;

private:
    QString m_className;
};

class Machine {
public:
    Machine(const Program& program, qint64 byteLimit, qint64 stepLimit);

    /// Runs the program, once. Throws a RuntimeException if it fails.
    void run();

private:
    static constexpr size_t kStackSlots = Program::kStackSlots;
    static constexpr size_t kMaxFrames = 20'000;

    struct Frame {
        const Instruction* next;
        Slot* registers;
        const Function* function;
    };

    /// Carries a script's exception object, counted, through C++ frames.
    struct Raised {
        Cell* exception;
    };
    struct OutOfSteps {};

    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };

    void execute(int function, Slot* registers, int argumentCount);
    void interpret();
    int currentLine() const;
    Cell* currentException();
    Cell* outOfMemory();
    Cell* makeException(const QString& className, const QString& message, qint64 errorNumber);
    bool unwind(Cell* exception, const Frame* entry);
    void destroyGlobals();
    void runDestructors(Slot* freeRegisters);
    void runDestructor(int destructor, Instance& object, Slot* freeRegisters);
    void callNative(const Instruction& instruction, Slot* registers);
    void callIntrinsic(const Instruction& instruction, Slot* registers);
    void join(Slot& target, std::span<Slot> pieces);

    const Program& m_program;
    Heap m_heap;
    std::vector<Cell*> m_texts;
    std::unique_ptr<Slot[], Free> m_stack;
    std::unique_ptr<Frame[], Free> m_frames;
    Frame* m_frame;
    qint64 m_stepsLeft;
    int m_destructorDepth = 0;
    Cell* m_outOfMemory = nullptr; ///< Made beforehand, for when there is no room to make it.
};

} // namespace basic
