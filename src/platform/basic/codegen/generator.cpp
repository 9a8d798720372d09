/*
 * Builds the code of each procedure, statement by statement. Registers are handed out as a stack,
 * and releasing them emits the instructions that clear the cells they held. `m_open` lists the
 * constructs around the current statement, so that a jump outwards can run the Finally blocks and
 * clear the registers it leaves behind. Jumps to places not yet reached wait in their Label until
 * place() fills in the distance.
 */
#include "platform/basic/codegen/generator.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {

void generateCode(const TypedScript& script, Program& program, Diagnostics& diagnostics)
{
    for (const Procedure* procedure : script.functions) {
        // Calls refer to a procedure by its place in this list, so a function is added even when
        // its frame turns out too large.
        program.functions.push_back(Generator(program, *procedure).generate());
        if (size_t(program.functions.back().frameSize) > Program::kStackSlots) {
            const ast::Declaration* declaration = procedure->declaration;
            diagnostics.error(Error::BackendFailed,
                              declaration && declaration->name ? declaration->name->where : ScriptLocation());
        }
    }
}

Generator::Generator(Program& program, const Procedure& procedure)
    : m_program(program), m_procedure(procedure), m_isMain(procedure.function == Program::kMain)
{}

Function Generator::generate()
{
    // Must come first: registerOf() takes a global's index as its register number here. They lie
    // below `ownedBegin` and are not marked as cells.
    while (m_isMain && m_top < m_program.globalCount)
        allocate(false); // the machine releases the globals, after everything else
    m_function.ownedBegin = m_top;
    // The order must match the row of arguments that call() pushes. A ByRef argument holds a
    // reference, which counts as a cell even for a number.
    for (const Variable* argument : m_procedure.arguments)
        m_registers[argument] = allocate(argument->byRef || argument->type->isOnHeap());
    block(*m_procedure.body);
    return std::move(m_function);
}

// Code and lines grow together, so an instruction's index also finds its line.
void Generator::put(Op op, int a, int b, int c, int d)
{
    m_function.code.push_back({op, a, b, c, d});
    m_function.lines.push_back(m_line);
}

void Generator::jump(Op op, Label& target, int a, int b)
{
    if (target.position < 0)
        target.waiting.push_back(here());
    // The distance counts from the following instruction: from 10 to 15 is 4. If the label is not
    // placed yet, this value is provisional and place() overwrites it.
    put(op, a, b, 0, target.position - here() - 1);
}

void Generator::place(Label& label)
{
    label.position = here();
    for (const int from : label.waiting)
        m_function.code[size_t(from)].d = here() - from - 1;
}

// `frameSize` and `ownedEnd` keep the highest level ever reached. The cell marks outlive a
// rollback of `m_top`, so a temporary is still cleared when its statement ends.
int Generator::allocate(bool holdsCell)
{
    const int index = m_top++;
    m_function.frameSize = std::max(m_function.frameSize, m_top);
    if (holdsCell) {
        m_holdsCell.resize(std::max(m_holdsCell.size(), size_t(m_top)));
        m_holdsCell[size_t(index)] = true;
        m_function.ownedEnd = std::max(m_function.ownedEnd, m_top);
    }
    return index;
}

// One range from the first marked register to the last, plain ones between them included: marks at
// 1 and 3 give start 1 and count 3.
Generator::Range Generator::cellsFrom(int first) const
{
    const int end = int(m_holdsCell.size());
    while (first < end && !m_holdsCell[size_t(first)])
        ++first;
    return {first, std::max(end - first, 0)};
}

void Generator::clear(Range range)
{
    if (range.count > 0)
        put(Op::Clear, range.first, range.count);
}

/// Frees the registers from `first` on. Answers those that it cleared, for a jump that went past to do the same.
Generator::Range Generator::releaseFrom(int first)
{
    const Range range = cellsFrom(first);
    clear(range);
    m_holdsCell.resize(std::min(m_holdsCell.size(), size_t(first)));
    m_top = first;
    return range;
}

void Generator::statement(const Statement& statement)
{
    const QScopedValueRollback line(m_line, statement.line);
    int top = m_top;
    switch (statement.kind) {
    case Statement::Evaluate: discard(*statement.value); break;
    case Statement::Declare:
        m_registers[statement.variable] = push(*statement.value);
        // Raises the level to which the statement is released, so the variable lives until its
        // block ends.
        top = m_top;
        break;
    case Statement::Block: block(statement); break;
    case Statement::If: choice(statement); break;
    case Statement::Loop: loop(statement); break;
    case Statement::Try: guarded(statement); break;
    case Statement::Return: giveBack(statement.value); break;
    case Statement::Raise: put(Op::Raise, operand(*statement.value)); break;
    case Statement::Exit:
        // Clears for the path that jumps only. The generator's own state stays as it is, because
        // the following statements are still translated with these registers in use.
        leave(statement.target, false);
        jump(Op::Jump, m_labels[statement.target].exit);
        break;
    case Statement::Continue:
        leave(statement.target, false);
        jump(Op::Jump, m_labels[statement.target].next);
        break;
    case Statement::GoTo: // it may skip a Dim, whose variable must not show what its register held before
        leave(statement.target->target, true);
        jump(Op::Jump, m_labels[statement.target].next);
        break;
    case Statement::Label:
        place(m_labels[&statement].next);
        put(Op::Reset, m_top);
        break;
    }
    releaseFrom(top);
}

void Generator::block(const Statement& block)
{
    const int top = m_top;
    m_open.push_back({&block, top});
    for (const Statement* child : block.children)
        statement(*child);
    m_open.pop_back();
    // Looked up without creating an entry, as few blocks are exited by name. The exit stands
    // before the release, so a jump there passes the same clearing.
    if (const auto labels = m_labels.find(&block); labels != m_labels.end())
        place(labels->second.exit);
    releaseFrom(top);
}

/// For a condition that stands below the first line of its statement; 0 for one that does not.
void Generator::branchInLine(int line, const Node& condition, bool when, Label& target)
{
    const QScopedValueRollback own(m_line, line > 0 ? line : m_line);
    branch(condition, when, target);
}

void Generator::choice(const Statement& statement)
{
    Label end;
    for (const Statement::Arm& arm : statement.arms) {
        Label otherwise;
        if (arm.condition)
            branchInLine(arm.line, *arm.condition, false, otherwise);
        // The condition's temporaries are cleared before the body. A failed condition jumps past
        // that, so the same range is cleared again after `otherwise`.
        const Range temporaries = releaseFrom(m_top);
        block(*arm.body);
        if (&arm != &statement.arms.back())
            jump(Op::Jump, end);
        place(otherwise);
        clear(temporaries);
    }
    place(end);
}

void Generator::loop(const Statement& statement)
{
    // Held while nested statements add entries, so `m_labels` must keep its references valid on
    // insertion.
    Labels& labels = m_labels[&statement];
    Label start;
    Label body;
    place(start);
    if (statement.value)
        branch(*statement.value, false, labels.exit);
    const Range entryTemporaries = releaseFrom(m_top);

    place(body);
    m_open.push_back({&statement, m_top});
    block(*statement.body);
    m_open.pop_back();

    // Continue lands here, so it still tests `until` and runs the step.
    place(labels.next);
    if (statement.until)
        branchInLine(statement.untilLine, *statement.until, true, labels.exit);
    const Range exitTemporaries = releaseFrom(m_top);
    if (statement.step)
        discard(*statement.step);
    releaseFrom(m_top);
    // Jumping to `body` skips the clearing after the first test. If that test left cells, the
    // round must start again from `start`.
    if (statement.value && entryTemporaries.count == 0) // a second copy of the test saves a jump in every round
        branch(*statement.value, true, body);
    else
        jump(Op::Jump, start);

    place(labels.exit);
    // The exit is reached from either test or from within the body, so the cells of both tests are
    // cleared here.
    clear(entryTemporaries);
    clear(exitTemporaries);
}

/// The Finally block exists once, as a subroutine that every way out of the Try enters.
void Generator::guarded(const Statement& statement)
{
    // These three registers must stay adjacent: leave() finds the exception just below the return
    // address, and giveBack() keeps a returned value just above it.
    const int exception = m_registers[statement.variable] = allocate(true);
    const int returnAddress = allocate(false);
    allocate(true);
    Label finally;
    Label done;
    const int begin = here();
    const auto catchHere = [&] {
        // Both handlers begin at `begin`, so the second also covers the Catch block: an exception
        // raised there still runs Finally.
        m_function.handlers.push_back({begin, here(), here(), exception});
        put(Op::Reset, m_top);
    };

    m_open.push_back({&statement, m_top, statement.finally ? &finally : nullptr, returnAddress});
    block(*statement.body);
    jump(Op::Jump, done);
    catchHere();
    block(*statement.handler);
    // Closed before the Finally block is translated, so a Return inside it does not enter it
    // again.
    m_open.pop_back();
    if (!statement.finally)
        return place(done);

    Label end;
    jump(Op::Jump, done);
    catchHere();
    // After an uncaught exception, Finally comes back to the Raise; on the normal way it comes
    // back to the jump to `end`.
    jump(Op::EnterFinally, finally, returnAddress);
    put(Op::Raise, exception);
    place(done);
    jump(Op::EnterFinally, finally, returnAddress);
    jump(Op::Jump, end);
    place(finally);
    block(*statement.finally);
    put(Op::LeaveFinally, returnAddress);
    place(end);
}

/// Runs the Finally blocks and releases the variables of everything that is open within `destination`.
void Generator::leave(const Statement* destination, bool zeroRegisters)
{
    int top = m_top;
    for (auto open = m_open.rbegin(); open != m_open.rend() && open->statement != destination; ++open) {
        // For a Try, the release begins at its exception register, which lies below the level
        // recorded for its body.
        top = open->statement->kind == Statement::Try ? open->returnAddress - 1 : open->top;
        if (open->finally) {
            put(Op::Reset, open->top);
            jump(Op::EnterFinally, *open->finally, open->returnAddress);
        }
    }
    // A return passes null and clears nothing here, as the whole frame ends.
    if (zeroRegisters)
        put(Op::Reset, top);
    else if (destination)
        clear(cellsFrom(top));
}

void Generator::giveBack(const Node* result)
{
    // With Try blocks inside one another, the value goes to the outermost one's spare register. If
    // that Try holds 3 to 5 and the inner one 6 to 8, the value waits in 5, below what either
    // Finally resets. It is computed before they run, so changes they make to variables do not
    // alter it.
    const auto outermost = std::find_if(m_open.begin(), m_open.end(), std::mem_fn(&Open::finally));
    int source = 0;
    if (result && outermost != m_open.end())
        evaluate(*result, source = outermost->returnAddress + 1);
    else if (result)
        source = operand(*result);
    leave(nullptr, false);
    put(result && result->type->isOnHeap() ? Op::ReturnCell : Op::Return, source);
}

} // namespace basic
