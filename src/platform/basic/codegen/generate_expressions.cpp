/*
 * Turns expression trees into register instructions. evaluate() is the centre: it puts a node's
 * value in a given register, while operand() avoids the copy when a variable already stands in one
 * and push() takes a new register on top. Registers form a stack whose height is `m_top`, and
 * calls, joins and subscript lists rely on successive pushes being adjacent. Evaluation order is
 * kept by copying a variable whenever something evaluated later may change it. Conditions go
 * through branch(), which jumps directly rather than first producing a Boolean.
 */
#include "platform/basic/codegen/generator.h"
#include "platform/basic/library/library.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {
namespace {

// Relies on the order of Op: the form for heap values must directly follow the plain one, as
// MoveCell follows Move. An operation passed here without such a neighbour would become an
// unrelated one.
Op forType(Op unboxed, const Type& type)
{
    return Op(int(unboxed) + type.isOnHeap());
}

// INT_MIN is left out so that operation() can negate the number without overflow.
std::optional<int> smallConstant(const Node& node)
{
    const qint64 value = node.value.integer;
    return node.isConstant() && value > INT_MIN && value <= INT_MAX ? std::optional(int(value)) : std::nullopt;
}

// Such an operation changes only the static type, so it needs no instruction of its own and its
// operand's register serves for both.
bool isRetyping(const Node& node)
{
    return node.kind == Node::Operation && (node.op == Op::Move || node.op == Op::MoveCell);
}

bool anyHasEffects(std::span<const Node* const> nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), std::mem_fn(&Node::hasEffects));
}

// Gives the index of the new entry. Equal entries are not merged.
template <class T>
int append(std::vector<T>& table, T entry)
{
    table.push_back(std::move(entry));
    return int(table.size()) - 1;
}

} // namespace

/// The register in which a value already stands.
std::optional<int> Generator::registerOf(const Node& node) const
{
    if (isRetyping(node))
        return registerOf(*node.operands.front());
    // The register of a ByRef variable holds an address, not the value.
    if (node.kind != Node::Variable || node.variable->byRef)
        return std::nullopt;
    // In the main procedure the globals occupy the first registers, so a global's index is its
    // register number; generate() sets this up. Other procedures must use the global instructions.
    if (node.variable->storage == Variable::Global)
        return m_isMain ? std::optional(node.variable->index) : std::nullopt;
    return m_registers.at(node.variable);
}

/// Any register with the value. With `mustKeepValue` it is a copy, since what is evaluated next may change variables.
int Generator::operand(const Node& node, bool mustKeepValue)
{
    // In `x + f()`, f may assign to x, so x is copied before the call. Without effects to come,
    // its own register is used.
    const std::optional<int> present = mustKeepValue ? std::nullopt : registerOf(node);
    return present ? *present : push(node);
}

int Generator::push(const Node& node)
{
    // Allocated before the evaluation, so that inner temporaries lie above the target and are
    // given up again, leaving the target on top. A reference counts as holding a cell whatever
    // type it refers to.
    const int target = allocate(node.kind == Node::Reference || node.type->isOnHeap());
    evaluate(node, target);
    return target;
}

// The values stand in adjacent registers from the answered one on. For an empty list that is
// merely the next free register.
int Generator::pushAll(const Nodes& nodes)
{
    const int first = m_top;
    for (const Node* node : nodes)
        push(*node);
    return first;
}

void Generator::discard(const Node& node)
{
    // Gives back the register numbers only. The marks for cells remain until releaseFrom(), which
    // emits the clearing.
    const QScopedValueRollback temporaries(m_top);
    push(node);
}

/// The target is written last, so it may be a variable that the expression reads.
void Generator::evaluate(const Node& node, int target)
{
    const QScopedValueRollback temporaries(m_top);
    switch (node.kind) {
    case Node::Constant: return constant(node, target);
    case Node::Variable: return variable(*node.variable, target);
    case Node::Field:
        return put(forType(Op::GetField, *node.type), target, operand(*node.operands[0]), node.variable->index);
    case Node::Element: {
        const auto [array, index] = arrayAndIndex(node, false);
        return put(forType(Op::GetElement, *node.type), target, array, index);
    }
    case Node::Operation: return operation(node, target);
    case Node::Join: return put(Op::Join, target, pushAll(node.operands), int(node.operands.size()));
    case Node::Call:
    case Node::CallMethod:
    case Node::CallDelegate:
    case Node::CallIntrinsic: return call(node, target);
    case Node::And:
    case Node::Or:
    case Node::Conditional: return select(node, target);
    case Node::Reference: return reference(*node.operands[0], target);
    case Node::Assign: return assignment(*node.operands[0], *node.operands[1]);
    case Node::Let:
        // The register stays reserved while the steps run. The variable is read after them, so the
        // result includes any change they made.
        m_registers[node.variable] = push(*node.operands[0]);
        for (const Node* step : std::span(node.operands).subspan(1))
            discard(*step);
        return variable(*node.variable, target);
    }
}

void Generator::constant(const Node& node, int target)
{
    // A heap constant without text gets -1 rather than an entry in the table. A number is split
    // into its upper and lower 32 bits to fit the int operands: 4294967301 becomes 1 and 5.
    if (node.type->isOnHeap())
        put(Op::LoadCell, target, node.text.isEmpty() ? -1 : append(m_program.texts, node.text));
    else
        put(Op::Load, target, int(node.value.natural() >> 32), int(node.value.natural()));
}

void Generator::variable(const Variable& variable, int target)
{
    if (variable.storage == Variable::Global)
        put(forType(Op::GetGlobal, *variable.type), target, variable.index);
    else
        put(forType(variable.byRef ? Op::GetReferent : Op::Move, *variable.type), target, m_registers.at(&variable));
}

std::pair<int, int> Generator::arrayAndIndex(const Node& element, bool mustKeepValue)
{
    const Nodes& operands = element.operands;
    // For `a(i, j)` with a in register 10, the subscripts land in 11 and 12, and FlattenIndex puts
    // the single index in 11, over the first subscript. Everything pushed is a copy, so
    // `mustKeepValue` is met already.
    if (operands.size() > 2) {
        const int array = pushAll(operands);
        put(Op::FlattenIndex, array + 1, array, int(operands.size()) - 1);
        return {array, array + 1};
    }
    // A subscript with effects could assign another array to the variable, so the array is then
    // held in a copy.
    const int array = operand(*operands[0], mustKeepValue || operands[1]->hasEffects);
    return {array, operand(*operands[1], mustKeepValue)};
}

void Generator::operation(const Node& node, int target)
{
    const Node& left = *node.operands.front();
    const Node& right = *node.operands.back();
    if (isRetyping(node))
        return evaluate(left, target);
    if (node.operands.size() == 1)
        return put(node.op, target, operand(left));
    // `x - 5` becomes AddConstant with -5. Only a constant on the right is noticed.
    if (const auto number = smallConstant(right);
        number && (node.op == Op::AddInteger || node.op == Op::SubtractInteger))
        return put(Op::AddConstant, target, operand(left), node.op == Op::AddInteger ? *number : -*number);
    const int first = operand(left, right.hasEffects);
    put(node.op, target, first, operand(right));
}

void Generator::assignment(const Node& place, const Node& value)
{
    const Type& type = *place.type;
    // The value is computed straight into the variable. That suits `x = x + 1` because evaluate()
    // writes its target last.
    if (const std::optional<int> target = registerOf(place))
        return evaluate(value, *target);
    // An element is excluded because reference() handles only fields and variables.
    if (value.kind == Node::Join && place.kind != Node::Element) { // so that a field or a global grows in place too
        const int target = allocate(true);
        reference(place, target);
        return put(Op::JoinInto, target, pushAll(value.operands), int(value.operands.size()));
    }

    // The value is evaluated before the place's own operands, and copied if those have effects: in
    // `a(f()) = x`, f may change x.
    const int source = operand(value, anyHasEffects(place.operands));
    if (place.kind == Node::Element) {
        const auto [array, index] = arrayAndIndex(place, false);
        put(forType(Op::SetElement, type), source, array, index);
    } else if (place.kind == Node::Field) {
        put(forType(Op::SetField, type), source, operand(*place.operands[0]), place.variable->index);
    } else if (place.variable->byRef) {
        put(forType(Op::SetReferent, type), source, m_registers.at(place.variable));
    } else {
        put(forType(Op::SetGlobal, type), source, place.variable->index);
    }
}

// For a field or a variable only; call() deals with elements through loans.
void Generator::reference(const Node& place, int target)
{
    const QScopedValueRollback temporaries(m_top);
    if (place.kind == Node::Field)
        put(Op::ReferToField, target, operand(*place.operands[0]), place.variable->index);
    else if (place.variable->storage == Variable::Global)
        put(Op::ReferToGlobal, target, place.variable->index);
    else // a ByRef parameter passes on its address; the caller keeps the owner alive
        put(place.variable->byRef ? Op::Move : Op::ReferToLocal, target, m_registers.at(place.variable));
}

void Generator::call(const Node& node, int target)
{
    // An element has no lasting address, since its array may be resized. It is lent as a copy and written back.
    struct Loan {
        const Node* argument;
        int array, index, copy;
    };
    // The loans are set up before any argument is pushed, since their registers would otherwise
    // break up the adjacent row of arguments.
    std::vector<Loan> loans;
    for (const Node* argument : node.operands) {
        if (argument->kind != Node::Reference || argument->operands[0]->kind != Node::Element)
            continue;
        // Array and index are kept as copies because they are used again after the call. If the
        // call changes i, `f(a(i), i)` still writes back to the element it read.
        const auto [array, index] = arrayAndIndex(*argument->operands[0], true);
        loans.push_back({argument, array, index, allocate(argument->type->isOnHeap())});
        put(forType(Op::GetElement, *argument->type), loans.back().copy, array, index);
    }

    const int first = m_top;
    auto loan = loans.begin();
    for (const Node* argument : node.operands) {
        // Loans were gathered in operand order, so one iterator moving forward pairs them with
        // their arguments.
        if (loan != loans.end() && loan->argument == argument)
            put(Op::ReferToLocal, allocate(false), (loan++)->copy);
        else
            push(*argument);
    }

    const int count = int(node.operands.size());
    if (node.kind == Node::CallIntrinsic) {
        // The intrinsic also receives its first argument's type, or the result type when there are
        // no arguments.
        const Type* firstType = count > 0 ? node.operands.front()->type : node.type;
        put(Op::CallIntrinsic, target, first, count,
            append(m_program.intrinsics, {node.intrinsic, node.type, firstType}));
    } else if (node.kind == Node::CallDelegate) {
        put(Op::CallDelegate, target, first, count);
    } else if (node.kind == Node::CallMethod) {
        put(Op::CallMethod, target, first, count, node.procedure->selector);
    } else if (node.procedure->native && isTextLength(*node.procedure->native)) {
        put(Op::TextLength, target, first);
    } else if (node.procedure->native) {
        put(Op::CallNative, target, first, count, append(m_program.natives, *node.procedure->native));
    } else {
        put(Op::Call, target, first, count, node.procedure->function);
    }
    // Goes in argument order, so if one element is lent twice, the later copy stands.
    for (const Loan& lent : loans)
        put(forType(Op::SetElement, *lent.argument->type), lent.copy, lent.array, lent.index);
}

/// A value that depends on a condition: If(), or the outcome of And and Or.
void Generator::select(const Node& node, int target)
{
    // And and Or are handed whole to branch() and their outcome loaded as 1 or 0. For If(), only
    // the chosen operand is evaluated.
    const bool isConditional = node.kind == Node::Conditional;
    const auto outcome = [&](bool holds) {
        if (isConditional)
            evaluate(*node.operands[holds ? 1 : 2], target);
        else
            put(Op::Load, target, 0, holds);
    };
    Label otherwise;
    Label end;
    branch(isConditional ? *node.operands[0] : node, false, otherwise);
    outcome(true);
    jump(Op::Jump, end);
    place(otherwise);
    outcome(false);
    place(end);
}

/// Jumps to `target` if the condition is `when`, and else goes on.
void Generator::branch(const Node& condition, bool when, Label& target)
{
    const QScopedValueRollback temporaries(m_top);
    if (condition.kind == Node::And || condition.kind == Node::Or) {
        // The value that settles the matter early: True for Or, False for And. For `a And b` with
        // `when` false, either part being false jumps to `target`. For `a Or b` with `when` false,
        // a true `a` skips to the end and only a false `b` jumps.
        const bool decisive = condition.kind == Node::Or;
        Label decidedOtherwise;
        for (const Node* part : std::span(condition.operands).first(condition.operands.size() - 1))
            branch(*part, decisive, decisive == when ? target : decidedOtherwise);
        branch(*condition.operands.back(), when, target);
        place(decidedOtherwise);
    } else if (condition.kind == Node::Operation && condition.op == Op::Not) {
        // Not costs no instruction; it swaps the awaited outcome.
        branch(*condition.operands[0], !when, target);
    } else if (!branchOnComparison(condition, when, target)) {
        jump(when ? Op::JumpIfTrue : Op::JumpIfFalse, target, operand(condition));
    }
}

/// Integers are compared and jumped on in one instruction.
bool Generator::branchOnComparison(const Node& condition, bool when, Label& target)
{
    if (condition.kind != Node::Operation || condition.op < Op::EqualInteger || condition.op > Op::GreaterInteger)
        return false;
    const Node& right = *condition.operands[1];
    const std::optional<int> number = smallConstant(right);
    // The jumps must stand in the order of the comparisons, each as a pair for true and false. The
    // third comparison, awaited as false, is at 2 * 2 + 1 = 5. Jumps against a constant form a
    // second row in the same order.
    const int offset = 2 * (int(condition.op) - int(Op::EqualInteger)) + !when;
    const int left = operand(*condition.operands[0], right.hasEffects);
    jump(Op(int(number ? Op::JumpIfEqualTo : Op::JumpIfEqual) + offset), target, left,
         number ? *number : operand(right));
    return true;
}

} // namespace basic
