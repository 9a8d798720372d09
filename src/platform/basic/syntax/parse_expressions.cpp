/*
 * Turns tokens into expression trees by precedence climbing. parseExpression reads one operand
 * through parseUnary, parsePostfix and parsePrimary, then folds in the binary operators that bind
 * at least as tightly as its caller asks. Inner nodes are opened with make, filled in, and closed
 * with finish, which needs the children in place to compute location and height; leaves skip
 * finish. Nodes live in the script's pool and point at one another and at the tokens, so neither
 * may move while the tree is in use.
 */
#include "platform/basic/syntax/parser.h"

namespace basic {
namespace {

using ast::Operator;

// A higher value binds tighter, and only the order counts. Not stands below the comparisons, so
// Not a = b means Not (a = b). Negation stands between product and power, so -2 ^ 2 is -(2 ^ 2),
// or -4, while -2 * 3 is (-2) * 3.
enum Precedence { kOr = 1, kAnd, kNot, kComparison, kSum, kProduct, kNegation, kPower };

struct BinaryOperator {
    std::string_view key;
    Operator op;
    int precedence;
};

// IsA is missing here because a type path, not an expression, follows it; parseExpression handles
// it apart.
constexpr BinaryOperator kBinaryOperators[] = {
    {"+", Operator::Add, kSum},
    {"-", Operator::Subtract, kSum},
    {"*", Operator::Multiply, kProduct},
    {"/", Operator::Divide, kProduct},
    {"\\", Operator::IntegerDivide, kProduct},
    {"mod", Operator::Modulo, kProduct},
    {"^", Operator::Power, kPower},
    {"=", Operator::Equal, kComparison},
    {"<>", Operator::NotEqual, kComparison},
    {"<", Operator::Less, kComparison},
    {"<=", Operator::LessOrEqual, kComparison},
    {">", Operator::Greater, kComparison},
    {">=", Operator::GreaterOrEqual, kComparison},
    {"is", Operator::Is, kComparison},
    {"and", Operator::And, kAnd},
    {"or", Operator::Or, kOr},
    {"xor", Operator::Xor, kOr},
};

const BinaryOperator* binaryOperator(const Token& token)
{
    for (const BinaryOperator& candidate : kBinaryOperators) {
        if (token.is(candidate.key))
            return &candidate;
    }
    return nullptr;
}

} // namespace

ast::Expression& Parser::make(Expression::Kind kind, const ScriptLocation& start, const Expression* left)
{
    Expression& expression = m_script.expressionPool.emplace_back();
    expression.kind = kind;
    expression.where = start;
    expression.left = left;
    return expression;
}

/// Closes the node's location and keeps the tree low enough for the later stages, which recurse over it.
const ast::Expression* Parser::finish(Expression& expression)
{
    expression.where = since(expression.where);
    const auto rise = [&](const Expression* child) {
        if (child)
            expression.height = std::max(expression.height, child->height + 1);
    };
    rise(expression.left);
    rise(expression.right);
    for (const Expression* argument : expression.arguments)
        rise(argument);
    // DepthGuard cannot stand in for this check. A long 1 + 1 + 1 is built by the loop in
    // parseExpression without deeper recursion, yet each operator makes the tree one level higher.
    if (expression.height > kMaxExpressionHeight)
        m_diagnostics.fail(Error::TooDeep, expression.where);
    return &expression;
}

// For 2 + 3 * 4 - 1 the loop takes +, and the inner call reads 3 * 4 but returns at -, which binds
// too loosely for it. The loop then makes the sum the left side of the subtraction.
const ast::Expression* Parser::parseExpression(int minimumPrecedence)
{
    const DepthGuard guard(m_depth, kMaxNesting, m_diagnostics, peek().where);
    const Expression* left = parseUnary();
    for (;;) {
        // Taken whatever the minimum precedence is, so it binds tighter than any binary operator:
        // Not x IsA T is Not (x IsA T).
        if (accept("isa")) {
            Expression& test = make(Expression::IsA, left->where, left);
            test.type.path = parsePath();
            left = finish(test);
            continue;
        }
        const BinaryOperator* found = binaryOperator(peek());
        if (!found || found->precedence < minimumPrecedence)
            return left;
        advance();
        Expression& binary = make(Expression::Binary, left->where, left);
        binary.op = found->op;
        // Adding 1 makes operators of equal rank group to the left: 8 - 3 - 2 is (8 - 3) - 2 = 3.
        // Without it the right side would swallow 3 - 2 and give 7. Powers group to the left as
        // well.
        binary.right = parseExpression(found->precedence + 1);
        left = finish(binary);
    }
}

const ast::Expression* Parser::parseUnary()
{
    // Leaves no node behind; the operand is returned as it is.
    if (accept("+"))
        return parseExpression(kNegation);
    if (!at("-") && !at("not"))
        return parsePostfix();
    const Token& token = advance();
    Expression& unary = make(Expression::Unary, token.where);
    unary.op = token.is("not") ? Operator::Not : Operator::Negate;
    unary.left = parseExpression(token.is("not") ? kNot : kNegation);
    return finish(unary);
}

const ast::Expression* Parser::parsePostfix(bool isStatementHead)
{
    const Expression* left = parsePrimary();
    for (;;) {
        if (accept(".")) {
            Expression& member = make(Expression::Member, left->where, left);
            member.token = parseMemberName();
            left = finish(member);
        } else if (at("(") && !(isStatementHead && parenthesisOpensFirstArgument())) {
            Expression& call = make(Expression::Call, left->where, left);
            call.arguments = parseArguments();
            left = finish(call);
        } else {
            return left;
        }
    }
}

/// Tells `Print (1 + 2) * 3` from `Print(1 + 2)` and from `list(1) = 3`, by what follows the closing parenthesis.
bool Parser::parenthesisOpensFirstArgument() const
{
    size_t ahead = 0;
    // The count is 0 before the first parenthesis is read, hence the extra test for ahead == 0.
    // For (1 + 2) * 3 the loop stops with ahead at 5, the token *.
    for (int open = 0; ahead == 0 || open > 0; ++ahead) {
        if (peek(ahead).kind == TokenKind::LineEnd)
            return false;
        open += int(peek(ahead).is("(")) - int(peek(ahead).is(")"));
    }
    const Token& next = peek(ahead);
    // A gap between name and parenthesis decides only before a dot: Print (x).Name passes x.Name
    // as an argument, while Print(x).Name reads a member of the call's result.
    const bool followsBlank = m_script.tokens[m_position - 1].where.EndColumn != peek().where.Column;
    if (next.is("."))
        return followsBlank;
    return !endsStatement(next) && !next.is("=") && !next.is("(") && !next.is(")");
}

const ast::Expression* Parser::parsePrimary()
{
    const Token& token = peek();
    const auto leaf = [&](Expression::Kind kind) {
        Expression& expression = make(kind, token.where);
        expression.token = &advance();
        return &expression;
    };
    switch (token.kind) {
    case TokenKind::Integer:
    case TokenKind::Real:
    case TokenKind::Color:
    case TokenKind::Text: return leaf(Expression::Literal);
    case TokenKind::Word:
        if (!isReserved(token) || at("global"))
            return leaf(Expression::Identifier);
        // These are literals with a Word token, which parseDirectiveCondition relies on to tell
        // True from a number.
        if (at("true") || at("false") || at("nil"))
            return leaf(Expression::Literal);
        if (at("self") || at("me") || at("super"))
            return leaf(at("super") ? Expression::Super : Expression::Self);
        return parseKeywordExpression();
    default: break;
    }
    // Parentheses get no node of their own; the shape of the tree alone keeps the grouping.
    expect("(");
    const Expression* inner = parseExpression();
    closeParenthesis();
    return inner;
}

const ast::Expression* Parser::parseKeywordExpression()
{
    // AddressOf reaches itself again through parsePostfix and parsePrimary without passing
    // parseExpression, so this path needs a guard of its own.
    const DepthGuard guard(m_depth, kMaxNesting, m_diagnostics, peek().where);
    const Token& keyword = advance();
    // New is only the starting kind; the other keywords overwrite it below. RaiseEvent also
    // replaces the token with the event's name.
    Expression& expression = make(Expression::New, keyword.where);
    expression.token = &keyword;
    if (keyword.is("new")) {
        expression.type.path = parsePath();
        if (at("("))
            expression.arguments = parseArguments();
    } else if (keyword.is("addressof") || keyword.is("weakaddressof")) {
        expression.kind = Expression::AddressOf;
        expression.left = parsePostfix();
    } else if (keyword.is("array") || keyword.is("if")) {
        expression.kind = keyword.is("if") ? Expression::Conditional : Expression::ArrayOf;
        expression.arguments = parseArguments();
    } else if (keyword.is("raiseevent")) {
        expression.kind = Expression::RaiseEvent;
        expression.token = parseMemberName();
        if (at("("))
            expression.arguments = parseArguments();
    } else if (keyword.is("ctype")) {
        expression.kind = Expression::Cast;
        expect("(");
        expression.left = parseExpression();
        expect(",");
        expression.type = parseType();
        closeParenthesis();
    } else {
        m_diagnostics.fail(keyword.is("gettypeinfo") ? Error::GetTypeInfo
                           : keyword.is("call")      ? Error::IllegalCall
                                                     : Error::Syntax,
                           keyword.where);
    }
    return finish(expression);
}

ast::Expressions Parser::parseList()
{
    ast::Expressions list{parseExpression()};
    while (accept(","))
        list.push_back(parseExpression());
    return list;
}

ast::Expressions Parser::parseArguments()
{
    expect("(");
    // An argument list broken off at the line end counts as empty, so that closeParenthesis can
    // report the missing parenthesis instead of parsePrimary failing on a missing operand.
    ast::Expressions arguments = at(")") || atLineEnd() ? ast::Expressions() : parseList();
    closeParenthesis();
    return arguments;
}

void Parser::closeParenthesis()
{
    expect(")", at(":") ? Error::PairOperator : atLineEnd() || at("then") ? Error::TooFewParentheses : Error::Syntax);
}

// Takes nothing unless a comparison operator comes next. Is counts as one.
std::optional<ast::Operator> Parser::acceptComparison()
{
    const BinaryOperator* found = binaryOperator(peek());
    if (!found || found->precedence != kComparison)
        return std::nullopt;
    advance();
    return found->op;
}

} // namespace basic
