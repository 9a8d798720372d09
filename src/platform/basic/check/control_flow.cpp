// Reduces the branches and loops of the language to the typed tree's If, Loop and Try.
#include "platform/basic/check/checker.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {

using ast::Operator;

// Each branch becomes an arm, in the order written. The body is checked even when its condition
// failed, so errors in it are reported in the same run.
void Checker::checkIf(const ast::Statement& statement)
{
    Statement& result = add(Statement::If);
    for (const ast::Branch& branch : statement.branches) {
        const Node* test = nullptr;
        if (branch.condition)
            attempt([&] { test = condition(*branch.condition); });
        // A null test marks the arm that is taken without asking, as for Else, which also has no
        // line of its own and gets 0.
        result.arms.push_back({test, block(branch.body), branch.condition ? branch.condition->where.Line : 0});
    }
}

// Becomes a block that first stores the subject and then runs an If with one arm per Case.
void Checker::checkSelect(const ast::Statement& statement)
{
    const Statement* whole = block([&] {
        // Stored once, so `Select Case Roll()` calls Roll a single time however many tests read
        // the result.
        const Operand subject{temporary(value(*statement.value).node), statement.value->where};
        Statement& choice = add(Statement::If);
        // At this point back() is the block that holds both the stored subject and the If, so Exit
        // Select leaves the whole construct.
        m_body.exitables.push_back({"select", nullptr, m_body.blocks.back()});
        for (const ast::Branch& branch : statement.branches) {
            Nodes tests;
            // Each test gets its own attempt, so a bad one does not hide errors in the others of
            // the same Case.
            for (const ast::CaseTest& test : branch.tests)
                attempt([&] { tests.push_back(caseTest(subject, test)); });
            // Case Else has no tests and gets the arm without a condition. Otherwise the tests are
            // joined: `Case 1, 3 To 5` asks for 1, or for at least 3 and at most 5.
            if (tests.empty())
                choice.arms.push_back({nullptr, block(branch.body)});
            else
                choice.arms.push_back(
                    {m_make.logic(Node::Or, tests), block(branch.body), branch.tests.front().value->where.Line});
        }
        m_body.exitables.pop_back();
    });
    // Only now is back() the enclosing block again; pushed inside the lambda, the block would
    // become its own child.
    m_body.blocks.back()->children.push_back(whole);
}

const Node* Checker::caseTest(const Operand& subject, const ast::CaseTest& test)
{
    const Operand here{subject.node, test.value->where};
    // `Case IsA T` has nothing to its left, so the subject takes that place. An IsA with a left
    // side is an ordinary value and is compared like one.
    if (test.value->kind == Expression::IsA && !test.value->left)
        return typeTest(here, test.value->type);
    if (!test.upper)
        return binary(test.op, here, value(*test.value));
    // Both ends belong to the range: `3 To 5` accepts 3 and 5. With the larger number first, as in
    // `5 To 3`, no number passes both tests.
    return m_make.logic(Node::And, {binary(Operator::GreaterOrEqual, here, value(*test.value)),
                                    binary(Operator::LessOrEqual, here, value(*test.upper))});
}

// Wraps the loop in a block that also holds what the header sets up, such as its variable and
// temporaries.
void Checker::checkLoop(const ast::Statement& statement)
{
    using Syntax = ast::Statement;
    const Statement* whole = block([&] {
        // Made without being added, because the header first puts its own statements into the
        // block and these must run before the loop. It is pushed at the end.
        Statement& loop = newStatement(Statement::Loop);
        const Node* fetchElement = nullptr;
        // A failed header does not keep the body from being checked.
        attempt([&] {
            // loop.value is the condition for going on, so `Do Until x` is stored as the negation
            // of x, while a plain Do leaves it unset.
            if (statement.kind == Syntax::For)
                checkForHeader(statement, loop);
            else if (statement.kind == Syntax::ForEach)
                fetchElement = checkForEachHeader(statement, loop);
            else if (statement.kind == Syntax::While)
                loop.value = condition(*statement.value);
            else if (statement.value)
                loop.value = m_make.negation(condition(*statement.value));
        });
        const char* word = statement.kind == Syntax::While ? "while" : statement.kind == Syntax::Do ? "do" : "for";
        m_body.exitables.push_back({word, statement.name, &loop});
        loop.body = block([&] {
            // The element has to be fetched before the first statement of the body, which may
            // already read the variable.
            if (fetchElement)
                add(Statement::Evaluate, fetchElement);
            checkStatements(statement.body);
        });
        m_body.exitables.pop_back();
        // loop.until is the condition for stopping, so here `Until x` is kept as it is, without
        // the negation used at the head of the loop.
        if (statement.kind == Syntax::Do && statement.limit) {
            loop.until = condition(*statement.limit);
            loop.untilLine = statement.limit->where.Line;
        }
        m_body.blocks.back()->children.push_back(&loop);
    });
    m_body.blocks.back()->children.push_back(whole);
}

// Either an existing place named in the header or a new local. The local is declared in the block
// around the loop, so all rounds share one variable.
Checker::Operand Checker::loopVariable(const ast::Statement& statement)
{
    if (statement.variables.empty())
        return value(*statement.target);
    const Type* type = resolveType(statement.variables.front().type);
    return {m_make.read(declareLocal(statement.name, type, m_make.constant(type))), statement.target->where};
}

/// The limit is evaluated anew for every round, so a loop up to `list.LastIndex` follows a list that changes.
void Checker::checkForHeader(const ast::Statement& statement, Statement& loop)
{
    const Operand counter = loopVariable(statement);
    if (!counter.type().isNumber() && !counter.type().is(TypeKind::Variant))
        fail(Error::TypeMismatch, counter.where);
    // The start value is assigned before a computed step is stored, so a step that reads the
    // counter sees the start value.
    add(Statement::Evaluate, assignTo(counter, value(*statement.value)));
    const Operand limit = value(*statement.limit);
    const Operand zero{m_make.integer(0), counter.where};

    Operand step = statement.step ? value(*statement.step) : Operand{m_make.integer(1), counter.where};
    // An Int64 can carry a sign whatever the counter's own type. A fraction in the step is dropped
    // here, and coerce warns of it.
    if (counter.type().isInteger())
        step.node = coerce(step, primitive(TypeKind::Int64));
    // Unlike the limit, a computed step is evaluated once, before the first round.
    if (!step.node->isConstant())
        step.node = temporary(step.node);
    // Picks the step itself if it is negative and its negation otherwise, so Step 2 and Step -2
    // both count down by 2. The conversion gives both choices the same type.
    if (statement.countsDown) // downwards, whatever the sign of the step
        step.node = m_make.conditional(binary(Operator::Less, step, zero),
                                       m_make.conversion(step.node, unary(Operator::Negate, step)->type),
                                       unary(Operator::Negate, step));
    const Node* goesDown = binary(Operator::Less, step, zero);
    // An unsigned counter cannot go below 0, so a test such as `counter >= 0` would hold for every
    // value it can take.
    if (goesDown->isConstant() && goesDown->value.integer && counter.type().isUnsigned())
        fail(Error::UnsignedCountdown, counter.where);

    const auto isWithinLimit = [&](const Operand& position) {
        const auto test = [&](bool down) {
            return binary(down ? Operator::GreaterOrEqual : Operator::LessOrEqual, position, limit);
        };
        // With a constant step one comparison is enough. Otherwise both are built and the sign of
        // the step picks one at run time.
        return goesDown->isConstant() ? test(goesDown->value.integer)
                                      : m_make.conditional(goesDown, test(true), test(false));
    };
    const Operand next{binary(Operator::Add, counter, step), counter.where};
    loop.value = isWithinLimit(counter);
    loop.step = m_make.assign(counter.node, m_make.conversion(next.node, &counter.type()));
    // For a Byte at 255 with step 1, `next` is 256, which reads back from a Byte as 0; the two
    // differ and the loop ends. The test works from the counter of the round just done, so it must
    // run before loop.step. Counters of 64 bits are left out, as no wider integer type could show
    // the overflow.
    if (counter.type().isInteger() && counter.type().integerBits() < 64) { // a Byte must not wrap from 255 to 0
        const Node* stored = m_make.conversion(m_make.conversion(next.node, &counter.type()), &next.type());
        loop.until = m_make.negation(compareWords(Operator::Equal, stored, next.node));
    }
}

/// Answers the assignment with which every round begins.
const Node* Checker::checkForEachHeader(const ast::Statement& statement, Statement& loop)
{
    const Operand variable = loopVariable(statement);
    const Operand source = value(*statement.value);
    if (!source.type().is(TypeKind::Array))
        fail(Error::NotAnArray, source.where);
    // The source is evaluated once, and the position is counted in a hidden variable that the
    // script cannot change.
    const Node* array = temporary(source.node);
    const Node* index = temporary(m_make.integer(0));
    // The count is asked for in every round, so elements appended by the body are visited too.
    loop.value = compareWords(Operator::Less, index, m_make.operation(Op::CountElements, index->type, {array}));
    loop.step = m_make.assign(index, m_make.operation(Op::AddInteger, index->type, {index, m_make.integer(1)}));
    return assignTo(variable, {m_make.node(Node::Element, source.type().base, {array, index}), variable.where});
}

void Checker::checkJump(const ast::Statement& statement)
{
    const bool isExit = statement.kind == ast::Statement::Exit;
    const ast::Name word = statement.name;
    const auto isMeant = [&](const Exitable& block) {
        // A bare Exit passes over a Select: inside a Select within a For it leaves the For.
        // Continue does not stop at a Select either.
        if (block.word == "select")
            return isExit && word && word->is("select");
        const ast::Name counter = statement.target ? statement.target->token : nullptr;
        return (!word || word->is(block.word)) && (!counter || (block.counter && block.counter->key == counter->key));
    };
    // Searched backwards, so the innermost block that fits is chosen.
    const auto found = std::find_if(m_body.exitables.rbegin(), m_body.exitables.rend(), isMeant);
    if (found != m_body.exitables.rend()) {
        add(isExit ? Statement::Exit : Statement::Continue).target = found->statement;
        return;
    }
    const Type* result = m_body.procedure->result;
    const bool isSub = result->is(TypeKind::Void);
    // Reached when no open block fits. A bare Exit then leaves the procedure, and a function
    // returns the default value of its result type.
    if (isExit && (!word || word->is(isSub ? "sub" : "function")))
        add(Statement::Return, isSub ? nullptr : m_make.defaultValue(result));
    else if (!word || (!isExit && m_body.exitables.empty()))
        fail(Error::ContinueOutsideLoop, statement.where);
    else
        fail(Error::NoSuchBlock, word);
}

void Checker::checkTry(const ast::Statement& statement)
{
    Statement& result = newStatement(Statement::Try);
    // One hidden variable receives the exception, and the tests and bodies of all the Catch
    // branches read it.
    result.variable = m_make.newVariable(m_exceptionType);
    result.body = block([&] {
        // With coversBody, the statements are checked in the procedure's own scope instead of the
        // block's, so what they declare is not confined to the Try.
        const QScopedValueRollback scope(m_scope, statement.coversBody ? m_body.scope : m_scope);
        checkStatements(statement.body);
    });
    result.handler = block([&] {
        const Node* exception = m_make.read(result.variable);
        Statement& choice = add(Statement::If);
        for (const ast::Branch& branch : statement.branches)
            choice.arms.push_back(checkCatch(branch, exception));
        // Has to come last, as it has no test. An exception that no Catch accepts is raised again;
        // without any Catch this is the only arm.
        choice.arms.push_back({nullptr, block([&] { add(Statement::Raise, exception); })});
    });
    if (!statement.finally.empty())
        result.finally = block(statement.finally);
    m_body.blocks.back()->children.push_back(&result);
}

Statement::Arm Checker::checkCatch(const ast::Branch& branch, const Node* exception)
{
    const ast::Variable& caught = branch.caught;
    // Stands for a Catch without a type, and also for one whose type is wrong, so that the body
    // can still be checked.
    const Type* type = m_exceptionType;
    if (!caught.type.path.empty()) {
        attempt([&] {
            const Type* named = resolvePath(caught.type.path);
            if (!named->isA(*m_exceptionType) || caught.type.rank > 0)
                fail(Error::ExceptionRequired, caught.type.path.back());
            type = named;
        });
    }
    // The body runs only after the isA test has passed, which is why the variable can start out as
    // the exception seen as the narrower type.
    return {m_make.isA(exception, type), block([&] {
                if (caught.name)
                    declareLocal(caught.name, type, m_make.retyped(exception, type));
                checkStatements(branch.body);
            })};
}

void Checker::checkLabel(ast::Name name)
{
    Statement& label = add(Statement::Label);
    // Records the block in which the label stands.
    label.target = m_body.blocks.back();
    // emplace does not overwrite, so after a duplicate the first label remains the one that is
    // known.
    if (!m_body.labels.emplace(name->key, &label).second)
        fail(Error::DuplicateLabel, name);
}

} // namespace basic
