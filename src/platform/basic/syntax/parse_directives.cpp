// #If is decided while parsing, because a branch that is left out need not make sense. Its condition can therefore
// use only the constants that stand above it.
#include "platform/basic/syntax/parser.h"

#include <algorithm>

namespace basic {
namespace {

// Caps the nodes that evaluate visits for one whole condition, not only its depth. Const a = a
// would otherwise recurse without end, and a chain like Const b = a And a, Const c = b And b
// doubles the work with each line, so twenty lines would cost over a million visits.
constexpr int kMaxEvaluationSteps = 500;

constexpr std::pair<std::string_view, bool> kPredefined[] = {
    {"true", true},          {"false", false},       {"targetlinux", true},
    {"targetdesktop", true}, {"targetmacos", false}, {"targetwindows", false},
    {"target64bit", true},   {"target32bit", false}, {"debugbuild", false},
};

/// Hints for other compilers, which scripts may carry. The checks that they would switch off always stay on.
constexpr std::string_view kIgnoredPragmas[] = {"backgroundtasks",        "boundschecking",        "breakonexceptions",
                                                "disablebackgroundtasks", "disableboundschecking", "nilobjectchecking",
                                                "stackoverflowchecking"};

} // namespace

bool Parser::atConditionalDirective() const
{
    return peek().kind == TokenKind::Directive && (at("#if") || at("#elseif") || at("#else") || at("#endif"));
}

// One #If comes through here more than once. With #If False, A, #ElseIf True, B, #Else, C, #EndIf
// the first call skips A and returns at the start of B; the next one begins at #Else, skips C and
// takes the #EndIf.
void Parser::parseConditionalDirective()
{
    if (at("#if")) {
        // The entry stays until the matching #EndIf, so an empty stack shows that an #Else or
        // #EndIf has no #If before it.
        m_openDirectives.push_back(peek().where);
        selectBranch();
        return;
    }
    if (m_openDirectives.empty())
        fail(at("#endif") ? Error::StrayEndIfDirective : Error::StrayElseDirective);
    while (at("#else") || at("#elseif")) // the branch above was the chosen one
        skipBranch();
    if (accept("#endif"))
        m_openDirectives.pop_back();
}

/// Moves into the first branch whose condition holds, or to the #EndIf.
void Parser::selectBranch()
{
    while (accept("#if") || accept("#elseif")) {
        if (parseDirectiveCondition())
            return;
        skipBranch();
    }
    accept("#else");
}

void Parser::skipBranch()
{
    // An inner #If raises this to 1, so its own #Else is passed over, and its #EndIf brings it
    // back to 0. Only at 0 does a directive end the branch.
    int nested = 0;
    // The current token is passed over untested; otherwise a call made at an #Else would stop
    // where it began.
    for (advance(); peek().kind != TokenKind::End; advance()) {
        if (at("#if"))
            ++nested;
        else if (nested == 0 && atConditionalDirective())
            return;
        else if (at("#endif"))
            --nested;
    }
}

bool Parser::parseDirectiveCondition()
{
    const Expression* condition = parseExpression();
    accept("then");
    endStatement();
    m_evaluationSteps = 0;
    const Expression* outermost = condition;
    // Has to run before the loop below: a constant defined through itself would keep that loop
    // going for ever, but evaluate fails on it first.
    const double value = evaluate(*condition);
    while (outermost->kind == Expression::Identifier && m_constants.contains(outermost->token->key))
        outermost = m_constants.at(outermost->token->key);
    // A bare number is refused although evaluate can read it: after Const Level = 3, #If Level
    // fails while #If Level > 2 holds. True and False are literals too, but their token is a Word.
    if (outermost->kind == Expression::Literal && outermost->token->kind != TokenKind::Word)
        m_diagnostics.fail(Error::DirectiveNotBoolean, condition->where);
    return value != 0;
}

/// Booleans count as 0 and 1.
double Parser::evaluate(const Expression& expression)
{
    using enum ast::Operator;
    if (++m_evaluationSteps > kMaxEvaluationSteps)
        m_diagnostics.fail(Error::DirectiveNotConstant, expression.where);
    if (expression.kind == Expression::Literal || expression.kind == Expression::Identifier) {
        const Token& token = *expression.token;
        if (token.kind == TokenKind::Integer || token.kind == TokenKind::Real)
            return double(token.integer) + token.real;
        // Looked up before the predefined names, so a script's own constant wins over one of
        // those.
        if (const auto constant = m_constants.find(token.key); constant != m_constants.end())
            return evaluate(*constant->second);
        for (const auto& [name, value] : kPredefined) {
            if (token.is(name))
                return value;
        }
        if (expression.kind == Expression::Identifier)
            m_diagnostics.fail(Error::DirectiveNotConstant, expression.where);
    } else if (expression.kind == Expression::Unary && expression.op == Not) {
        return evaluate(*expression.left) == 0;
    } else if (expression.kind == Expression::Binary) {
        // Both sides are evaluated before the operator is looked at, so False And Missing still
        // fails on the unknown name.
        const double a = evaluate(*expression.left);
        const double b = evaluate(*expression.right);
        switch (expression.op) {
        case And: return a != 0 && b != 0;
        case Or: return a != 0 || b != 0;
        case Xor: return (a != 0) != (b != 0);
        case Equal: return a == b;
        case NotEqual: return a != b;
        case Less: return a < b;
        case LessOrEqual: return a <= b;
        case Greater: return a > b;
        case GreaterOrEqual: return a >= b;
        default: break;
        }
    }
    // Arithmetic and negation end here too, since only literals, constants, comparisons and logic
    // are evaluated. The call does not come back, which is why no value follows it.
    m_diagnostics.fail(Error::DirectiveNotBoolean, expression.where);
}

void Parser::rememberConstant(const ast::Variable& constant)
{
    // The value is stored unevaluated, so a constant that no condition could use does no harm
    // until an #If names it. A second constant with the same key replaces the first.
    m_constants[constant.name->key] = constant.value;
}

void Parser::parsePragma(ast::Block& block)
{
    const Token& start = advance();
    if (start.is("#tag")) { // a note for an editor
        skipLine();
        return;
    }
    if (!start.is("#pragma") && !start.is("#error"))
        m_diagnostics.fail(Error::Syntax, start.where);
    const Token& name = start.is("#error") ? start : *parseMemberName();
    const bool isError = name.is("error") || name.is("#error");
    if (name.is("unused")) {
        add(block, Statement::Unused).target = parseExpression();
    } else if (isError || name.is("warning")) {
        if (peek().kind != TokenKind::Text)
            fail(isError ? Error::ErrorNeedsMessage : Error::WarningNeedsMessage);
        const QVariantMap details{{"Message", advance().text()}};
        if (isError)
            m_diagnostics.error(Error::Custom, since(start.where), details);
        else
            m_diagnostics.warn(Warning::Custom, since(start.where), details);
    } else {
        if (std::find(std::begin(kIgnoredPragmas), std::end(kIgnoredPragmas), name.key) == std::end(kIgnoredPragmas))
            m_diagnostics.warn(Warning::UnknownPragma, name.where);
        skipLine();
    }
}

} // namespace basic
