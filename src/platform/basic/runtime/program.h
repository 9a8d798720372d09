// A compiled script: typed bytecode for a register machine. It does not change while it runs.
#pragma once

#include "platform/basic/runtime/arithmetic.h"
#include "platform/basic/script_context.h"

#include <deque>

namespace basic {

/// `a`, `b` and `c` are registers of the running function unless said otherwise; `a` receives the result. A jump goes
/// `d` instructions on from the next one. Each "Cell" operation directly follows its twin for unboxed values.
enum class Op : quint8 {
#define X(name, result) name,
    BASIC_ARITHMETIC(X) // a = b op c
#undef X
    AddConstant, ///< a = b + the number c
    Load,        ///< a = the Word whose halves are b and c
    LoadCell,    ///< a = text number b, or nil for -1
    Move,
    MoveCell,
    GetGlobal,
    GetGlobalCell, ///< a = global b
    SetGlobal,
    SetGlobalCell, ///< global b = a
    GetReferent,
    GetReferentCell, ///< a = what b refers to
    SetReferent,
    SetReferentCell, ///< what b refers to = a
    GetField,
    GetFieldCell, ///< a = field number c of b
    SetField,
    SetFieldCell, ///< field number c of b = a
    GetElement,
    GetElementCell, ///< a = b(c)
    SetElement,
    SetElementCell, ///< b(c) = a
    FlattenIndex,   ///< a = the place in array b of the c subscripts that follow b
    CountElements,
    SameCell,
    CompareTexts, ///< a = the order of the texts b and c, ignoring case: negative, 0 or positive
    TextLength,   ///< a = the characters of text b, as the library's Len counts them
    ReferToLocal,
    ReferToGlobal,
    ReferToField,
    Join,     ///< a = the c texts from b on; grows in place where it can
    JoinInto, ///< the same, into what a refers to
    Clear,    ///< releases the b registers from a on
    Reset,    ///< zeroes the frame from a on

    Jump,
    JumpIfTrue,
    JumpIfFalse,
    // Integers a and b, then a and the number b. Each condition stands next to its opposite.
    JumpIfEqual,
    JumpIfNotEqual,
    JumpIfLess,
    JumpIfNotLess,
    JumpIfGreater,
    JumpIfNotGreater,
    JumpIfEqualTo,
    JumpIfNotEqualTo,
    JumpIfLessThan,
    JumpIfNotLessThan,
    JumpIfGreaterThan,
    JumpIfNotGreaterThan,
    EnterFinally, ///< jumps, and notes in a where to come back
    LeaveFinally,

    // The c arguments stand from b on, where the frame of the callee begins.
    Call,          ///< function d
    CallMethod,    ///< selector d of the first argument
    CallDelegate,  ///< the first argument
    CallNative,    ///< native d
    CallIntrinsic, ///< intrinsic d
    Return,
    ReturnCell,
    Raise,
    Halt,
};

struct Instruction {
    Op op = Op::Halt;
    qint32 a = 0;
    qint32 b = 0;
    qint32 c = 0;
    qint32 d = 0;
};

struct Function {
    /// An exception between `begin` and `end` goes into register `exception`, and the code goes on at `target`.
    struct Handler {
        int begin, end, target, exception;
    };

    std::vector<Instruction> code;
    std::vector<Handler> handlers; ///< Inner ones first.
    int frameSize = 1;
    /// The registers to release on leaving; an empty range if they never hold a cell.
    int ownedBegin = 0;
    int ownedEnd = 0;
    std::vector<int> lines{}; ///< The source line of each instruction; 0 where it has none.
};

/// What an intrinsic works on: an operation of the language that is too rare or too large for an instruction.
struct Invocation {
    Heap& heap;
    std::span<Slot> arguments;
    const Type& result;
    const Type& first; ///< The static type of the first argument.
};

/// A cell in the result is already counted.
using Intrinsic = Slot (*)(const Invocation&);

struct Program {
    struct IntrinsicCall {
        Intrinsic function;
        const Type* result;
        const Type* first;
    };

    /// The script's own statements. Its frame lies at the bottom of the stack, and its first registers are the globals.
    static constexpr int kMain = 0;
    /// The registers of all running functions together; a function needs fewer to be run at all.
    static constexpr size_t kStackSlots = 1 << 19;
    static constexpr int kMessageField = 0;
    static constexpr int kErrorNumberField = 1;

    std::deque<Type> types;
    std::vector<Function> functions;
    std::vector<QString> texts;
    std::vector<ScriptFunction> natives;
    std::vector<IntrinsicCall> intrinsics;
    int globalCount = 0;
    const Type* textArray = nullptr;
    QHash<QString, const Type*> exceptionClasses; ///< The built-in ones, by name.
};

} // namespace basic
