/*
 * Parses procedure bodies into blocks of statements. parseBlock calls parseStatement until a word
 * ends the block, and parseStatement picks a method by the leading keyword or else reads a call or
 * an assignment. Compound statements call parseBlock again for their bodies and take the closing
 * word themselves, since parseBlock leaves it unread. The shared stack m_openBlocks tells inner
 * blocks which words belong to outer ones, so a missing End If does not swallow the enclosing
 * loop's Next. Syntax failures are caught by recovering around single statements and headers,
 * while a missing closing word is only recorded and parsing goes on.
 */
#include "platform/basic/syntax/parser.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {
namespace {

/// The words that continue or close a block, and the block they belong to. "sub" stands for any procedure's body.
constexpr std::pair<std::string_view, std::string_view> kBlockWords[] = {
    {"else", "if"},     {"elseif", "if"},   {"endif", "if"},    {"else", "select"},
    {"case", "select"}, {"next", "for"},    {"wend", "while"},  {"loop", "do"},
    {"catch", "try"},   {"finally", "try"}, {"finally", "sub"}, {"exception", "sub"}};

} // namespace

/// Statements up to the word that ends the block. A closing word that fits no open block is an error of its own.
ast::Block Parser::parseBlock(std::string_view opener)
{
    // Stands before the push, so that a failure here leaves no stale entry on m_openBlocks.
    const DepthGuard guard(m_depth, kMaxNesting, m_diagnostics, peek().where);
    m_openBlocks.push_back(opener);
    ast::Block block;
    while (nextStatement() && !atBlockEnd()) {
        // Wrapped statement by statement, so one that fails does not end the block.
        recovering([&] {
            parseStatement(block);
            endStatement();
        });
    }
    m_openBlocks.pop_back();
    return block;
}

bool Parser::atBlockEnd() const
{
    // Any End stops the block, whatever word follows, and so does a declaration. Whether it fits
    // is for the caller to judge: at End If an open While stops and reports its missing Wend.
    return isReserved(peek()) && (at("end") || closesOpenBlock() || atDeclaration());
}

bool Parser::closesOpenBlock() const
{
    // Searches all open blocks, not just the innermost. In a For whose inner If lacks its End If,
    // Next ends the If block too; parseIf reports the gap and parseFor still finds its Next.
    return std::any_of(std::begin(kBlockWords), std::end(kBlockWords), [&](const auto& word) {
        return at(word.first) && std::find(m_openBlocks.begin(), m_openBlocks.end(), word.second) != m_openBlocks.end();
    });
}

/// Takes `End <block>` or a bare `End`.
bool Parser::acceptEnd(std::string_view block)
{
    // Looks at the second word before taking the first. An End Sub met while looking for End If
    // stays unread for the enclosing procedure.
    if (!at("end") || !(peek(1).is(block) || endsStatement(peek(1))))
        return false;
    advance();
    accept(block);
    return true;
}

// The location is that of the next token, so call this before the keyword is taken.
ast::Statement& Parser::add(ast::Block& block, Statement::Kind kind)
{
    Statement& statement = m_script.statementPool.emplace_back();
    statement.kind = kind;
    statement.where = peek().where;
    block.push_back(&statement);
    return statement;
}

void Parser::parseStatement(ast::Block& block)
{
    struct Form {
        Statement::Kind kind;
        void (Parser::*parse)(Statement&);
    };
    // Several keywords share a method, which then tells them apart by the kind that add has
    // already stored.
    static const std::unordered_map<std::string_view, Form> kForms = {
        {"dim", {Statement::Dim, &Parser::parseDim}},
        {"var", {Statement::Dim, &Parser::parseDim}},
        {"static", {Statement::Static, &Parser::parseDim}},
        {"const", {Statement::Const, &Parser::parseConst}},
        {"redim", {Statement::Redim, &Parser::parseOperand}},
        {"call", {Statement::Discard, &Parser::parseOperand}},
        {"raise", {Statement::Raise, &Parser::parseOperand}},
        {"if", {Statement::If, &Parser::parseIf}},
        {"select", {Statement::Select, &Parser::parseSelect}},
        {"for", {Statement::For, &Parser::parseFor}},
        {"while", {Statement::While, &Parser::parseWhile}},
        {"do", {Statement::Do, &Parser::parseDo}},
        {"try", {Statement::Try, &Parser::parseTry}},
        {"exit", {Statement::Exit, &Parser::parseJump}},
        {"continue", {Statement::Continue, &Parser::parseJump}},
        {"return", {Statement::Return, &Parser::parseReturn}},
        {"goto", {Statement::GoTo, &Parser::parseGoTo}},
        {"addhandler", {Statement::AddHandler, &Parser::parseHandlerChange}},
        {"removehandler", {Statement::RemoveHandler, &Parser::parseHandlerChange}},
    };

    if (const auto form = kForms.find(peek().key); form != kForms.end()) {
        // Added before it is parsed, so the statement stays in the block even if its parsing fails
        // halfway.
        Statement& statement = add(block, form->second.kind);
        advance();
        (this->*form->second.parse)(statement);
    } else if (peek().kind == TokenKind::Directive) {
        parsePragma(block);
    } else if (atDeclare()) {
        parseDeclare(true);
    } else if (accept("break")) {
        // Stops in a debugger, and there is none.
    } else if (peek(1).is(":") && peek(2).kind == TokenKind::LineEnd && !m_inSingleLineIf) {
        // A name, a colon and the line end make a label. Inside a single-line If the colon
        // separates statements instead, so labels are not recognised there.
        Statement& label = add(block, Statement::Label);
        label.name = parseName();
    } else {
        // Invoke is provisional; an equals sign after the head turns the statement into Assign.
        parseCallOrAssignment(add(block, Statement::Invoke));
    }
}

void Parser::parseDim(Statement& statement)
{
    statement.variables = parseVariables();
    for (const ast::Variable& variable : statement.variables)
        noteLocal(variable);
}

void Parser::parseConst(Statement& statement)
{
    do
        noteLocal(statement.variables.emplace_back(parseConstant()));
    while (accept(","));
}

void Parser::parseOperand(Statement& statement)
{
    // A Redim target such as a(5) is read as a call node. Call goes through parseBareCall, so Call
    // Foo 1, 2 works without parentheses.
    if (statement.kind == Statement::Redim)
        statement.target = parsePostfix();
    else if (statement.kind == Statement::Discard)
        statement.value = parseBareCall(parsePostfix(true));
    else
        statement.value = parseExpression();
}

const ast::Expression* Parser::parseCondition(Error missing)
{
    // Checked first so that If Then gets its own message rather than the general one for a missing
    // operand.
    if (atLineEnd() || at("then"))
        fail(missing);
    return parseExpression();
}

void Parser::parseIf(Statement& statement)
{
    const auto parseHeader = [&](Error missing) {
        // The branch is created outside recovering, so the body has somewhere to go even when the
        // condition fails.
        ast::Branch& branch = statement.branches.emplace_back();
        recovering([&] {
            branch.condition = parseCondition(missing);
            expect("then", at(")") ? Error::TooManyParentheses : Error::ThenExpected);
        });
    };
    parseHeader(Error::IfWithoutCondition);
    // Within a single-line If a nested If is single-line as well, even with nothing after its
    // Then.
    if (!atLineEnd() || m_inSingleLineIf)
        return parseSingleLineIf(statement);

    statement.branches.back().body = parseBlock("if");
    // Else If in two words is the same as ElseIf and opens no nested If, so one End If closes the
    // whole chain.
    while (at("elseif") || (at("else") && peek(1).is("if"))) {
        if (advance().is("else"))
            advance();
        parseHeader(Error::ElseIfWithoutCondition);
        statement.branches.back().body = parseBlock("if");
    }
    if (accept("else"))
        statement.branches.emplace_back().body = parseBlock("if");
    if (!accept("endif") && !acceptEnd("if"))
        m_diagnostics.error(Error::EndIfMissing, statement.where);
}

void Parser::parseSingleLineIf(Statement& statement)
{
    const DepthGuard guard(m_depth, kMaxNesting, m_diagnostics, peek().where);
    // Puts the former value back on every way out, including a failure, so a nested single-line If
    // does not clear the flag for the outer one.
    const QScopedValueRollback singleLine(m_inSingleLineIf, true);
    // Reads statements separated by colons; a colon at the line end closes the run. In If a Then
    // If b Then x Else y the inner If reaches the Else first and takes it.
    const auto parseRun = [&](ast::Block& body) {
        do {
            parseStatement(body);
            endStatement();
        } while (accept(":") && !atLineEnd());
    };
    parseRun(statement.branches.back().body);
    if (accept("else"))
        parseRun(statement.branches.emplace_back().body);
    // The closing End If is optional here, so the result is ignored.
    acceptEnd("if");
}

void Parser::parseSelect(Statement& statement)
{
    recovering([&] {
        expect("case");
        statement.value = parseExpression();
        endStatement();
    });
    // Nothing may stand between the header and the first Case. Reading it as a block finds such
    // statements and brings the parser to that Case; only the first one is reported.
    if (const ast::Block stray = parseBlock("select"); !stray.empty())
        m_diagnostics.error(Error::Syntax, stray.front()->where);

    bool hasElse = false;
    while (at("case") || at("else")) {
        if (hasElse)
            m_diagnostics.error(Error::CaseAfterElse, peek().where);
        ast::Branch& branch = statement.branches.emplace_back();
        // Case Else and a bare Else are both accepted, and either leaves the branch without tests.
        accept("case");
        hasElse = accept("else");
        if (!hasElse) {
            recovering([&] {
                do
                    branch.tests.push_back(parseCaseTest());
                while (accept(","));
                if (!endsStatement(peek()))
                    fail(Error::Syntax);
            });
        }
        branch.body = parseBlock("select");
    }
    if (!acceptEnd("select"))
        m_diagnostics.error(Error::EndSelectMissing, statement.where);
}

// Case 1 To 5 fills value and upper, Case Is > 10 gives the operator Greater with the value 10,
// and Case 3 sets only the value.
ast::CaseTest Parser::parseCaseTest()
{
    ast::CaseTest test;
    if (at("isa")) {
        Expression& typeTest = make(Expression::IsA, advance().where); // without a left side: that is the subject
        typeTest.type.path = parsePath();
        test.value = finish(typeTest);
    } else if (accept("is")) {
        // Without a comparison after it, Is is itself the operator, as in Case Is other.
        test.op = acceptComparison().value_or(ast::Operator::Is);
        test.value = parseExpression();
    } else {
        test.value = parseExpression();
        test.upper = accept("to") ? parseExpression() : nullptr;
    }
    return test;
}

void Parser::parseFor(Statement& statement)
{
    recovering([&] { parseForHeader(statement); });
    statement.body = parseBlock("for");
    if (!accept("next"))
        return m_diagnostics.error(Error::NextMissing, statement.where);
    if (endsStatement(peek()))
        return;
    const Expression* counter = parsePostfix();
    // The name can be null when the header failed before its counter was read; then there is
    // nothing to compare. After For i, Next j is reported.
    if (statement.name && (!counter->token || counter->token->key != statement.name->key))
        m_diagnostics.error(Error::NextMismatch, counter->where);
}

void Parser::parseForHeader(Statement& statement)
{
    if (atLineEnd())
        fail(Error::ForWithoutCondition);
    if (accept("each"))
        statement.kind = Statement::ForEach;
    // parseExpression would read i = 1 as a comparison and leave no equals sign for the header.
    statement.target = parsePostfix();
    statement.name = statement.target->token;
    if (statement.target->kind == Expression::Identifier && accept("as")) {
        ast::Variable& counter = statement.variables.emplace_back();
        counter.name = statement.name;
        counter.type = parseType();
    }
    expect(statement.kind == Statement::ForEach ? "in" : "=");
    statement.value = parseExpression();
    if (statement.kind == Statement::For) {
        statement.countsDown = accept("downto");
        if (!statement.countsDown)
            expect("to");
        statement.limit = parseExpression();
        // A null step means that none was written.
        statement.step = accept("step") ? parseExpression() : nullptr;
    }
    endStatement();
}

void Parser::parseWhile(Statement& statement)
{
    recovering([&] {
        statement.value = parseCondition(Error::WhileWithoutCondition);
        endStatement();
    });
    statement.body = parseBlock("while");
    if (!accept("wend") && !acceptEnd("while"))
        m_diagnostics.error(Error::WendMissing, statement.where);
}

void Parser::parseDo(Statement& statement)
{
    // Brings both spellings to one meaning, the condition for leaving the loop: While x becomes
    // Not x, and Until x stays as it is. Null means no test. The result goes to value for a test
    // at the top and to limit for one after Loop.
    const auto parseExitCondition = [&]() -> const Expression* {
        if (accept("until"))
            return parseExpression();
        if (!at("while"))
            return nullptr;
        Expression& negation = make(Expression::Unary, advance().where);
        negation.op = ast::Operator::Not;
        negation.left = parseExpression();
        return finish(negation);
    };
    recovering([&] {
        statement.value = parseExitCondition();
        endStatement();
    });
    statement.body = parseBlock("do");
    if (accept("loop"))
        statement.limit = parseExitCondition();
    else
        m_diagnostics.error(Error::LoopMissing, statement.where);
}

void Parser::parseTry(Statement& statement)
{
    statement.body = parseBlock("try");
    parseHandlers(statement, "catch", "try");
    if (!acceptEnd("try"))
        m_diagnostics.error(Error::EndTryMissing, statement.where);
}

// kBlockWords must list both the keyword and Finally for this opener, or parseBlock would not stop
// at them.
void Parser::parseHandlers(Statement& statement, std::string_view keyword, std::string_view opener)
{
    while (accept(keyword)) {
        ast::Branch& branch = statement.branches.emplace_back();
        recovering([&] {
            // Name and type may both be left out: Catch, Catch e and Catch e As T are all
            // accepted.
            if (!endsStatement(peek()))
                branch.caught.name = parseName();
            if (accept("as"))
                branch.caught.type = parseType();
            endStatement();
        });
        branch.body = parseBlock(opener);
    }
    if (accept("finally"))
        statement.finally = parseBlock(opener);
}

void Parser::parseJump(Statement& statement)
{
    if (endsStatement(peek()))
        return;
    statement.name = parseMemberName();
    // Only For can be followed by a counter, as in Exit For i.
    if (statement.name->is("for") && !endsStatement(peek()))
        statement.target = parsePrimary();
}

void Parser::parseReturn(Statement& statement)
{
    if (!endsStatement(peek()))
        statement.value = parseExpression();
}

void Parser::parseGoTo(Statement& statement)
{
    statement.name = parseName();
}

void Parser::parseHandlerChange(Statement& statement)
{
    statement.target = parsePostfix();
    expect(",");
    statement.value = parseExpression();
}

void Parser::parseCallOrAssignment(Statement& statement)
{
    // The head is read without binary operators, so the first equals sign means assignment. The
    // right side is a full expression: a = b = c stores the result of comparing b with c in a.
    const Expression* head = parsePostfix(true);
    if (accept("=")) {
        statement.kind = Statement::Assign;
        statement.target = head;
        statement.value = parseExpression();
    } else {
        statement.value = parseBareCall(head);
    }
}

/// The arguments of a call that is a whole statement need no parentheses.
const ast::Expression* Parser::parseBareCall(const Expression* callee)
{
    const bool isEvent = callee->kind == Expression::RaiseEvent && callee->arguments.empty();
    const bool isName = callee->kind == Expression::Identifier || callee->kind == Expression::Member;
    // A name with nothing after it is returned as it is, without a Call node. After any other
    // expression, such as f(1) 2, the leftover tokens are left for the caller.
    if (endsStatement(peek()) || at(")") || !(isName || isEvent))
        return callee;
    // For Print (1 + 2) * 3, x the callee is Print alone, and the list yields two arguments, the
    // product and x.
    Expression& call = make(isEvent ? Expression::RaiseEvent : Expression::Call, callee->where, callee);
    call.token = isEvent ? callee->token : nullptr;
    call.arguments = parseList();
    return finish(call);
}

} // namespace basic
