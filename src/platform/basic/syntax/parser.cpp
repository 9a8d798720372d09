/*
 * Turns the token list of a script into a syntax tree, one statement at a time. parse fills the
 * token list first, then parseScript walks it with a single position that peek, accept and advance
 * share. An error leaves the current statement by an exception that recovering catches, so parsing
 * resumes after that line. The small readers for names, paths and types each consume exactly what
 * they recognise and leave the rest to their caller.
 */
#include "platform/basic/syntax/parser.h"

#include <unordered_set>

namespace basic {

std::unique_ptr<ast::Script> parse(QStringView source, Diagnostics& diagnostics)
{
    auto script = std::make_unique<ast::Script>();
    // Names in the tree are pointers into this vector, so it has to be complete before parsing
    // starts and must not change afterwards.
    script->tokens = tokenize(source);
    Parser(*script, diagnostics).parseScript();
    return script;
}

void Parser::parseScript()
{
    while (nextStatement()) {
        recovering([&] {
            if (atDeclaration())
                parseDeclaration(m_script.declarations, false);
            else if (at("exception") && (m_script.main.empty() || !m_script.main.front()->coversBody))
                m_script.main = withExceptionBlocks(m_script.main);
            else
                parseStatement(m_script.main);
            // Inside recovering, so that stray tokens after a statement cost only the rest of
            // their line.
            endStatement();
        });
    }
    for (const ScriptLocation& where : m_openDirectives)
        m_diagnostics.error(Error::EndIfDirectiveMissing, where);
}

const Token& Parser::peek(size_t ahead) const
{
    // Looking past the end gives the last token: with 10 tokens and position 8, peek(5) reads
    // index 9. The list must not be empty.
    return m_script.tokens[std::min(m_position + ahead, m_script.tokens.size() - 1)];
}

const Token& Parser::advance()
{
    const Token& token = peek();
    // The End token is not passed, so the position stays valid however often this is called at the
    // end.
    if (token.kind != TokenKind::End)
        ++m_position;
    return token;
}

bool Parser::accept(std::string_view key)
{
    if (!at(key))
        return false;
    advance();
    return true;
}

void Parser::expect(std::string_view key, Error error)
{
    if (!accept(key))
        fail(error);
}

bool Parser::atLineEnd() const
{
    return peek().kind == TokenKind::LineEnd || peek().kind == TokenKind::End;
}

bool Parser::endsStatement(const Token& token) const
{
    // In `If a Then b Else c` the `Else` has to end the statement `b`, though no line end or colon
    // stands there.
    return token.kind == TokenKind::LineEnd || token.kind == TokenKind::End || token.is(":") ||
           (m_inSingleLineIf && (token.is("else") || token.is("end")));
}

void Parser::endStatement()
{
    const TokenKind next = peek(1).kind;
    // A colon normally separates statements, but before a literal, as in `x = 1 : 2`, it is
    // reported as a pair operator.
    if (at(":") && (next == TokenKind::Integer || next == TokenKind::Real || next == TokenKind::Text))
        fail(Error::PairOperator);
    // A block that lacks its end leaves us at the start of a line that belongs to someone else.
    const bool atLineStart = m_position > 0 && m_script.tokens[m_position - 1].kind == TokenKind::LineEnd;
    if (!endsStatement(peek()) && !atLineStart)
        fail(at(")") ? Error::TooManyParentheses : Error::Syntax);
}

void Parser::skipLine()
{
    // Stops in front of the line end. Statements after a colon on the same line are dropped too.
    while (!atLineEnd())
        advance();
}

/// Moves to the first token of the next statement that is to be compiled. False at the end of the source.
bool Parser::nextStatement()
{
    for (;;) {
        if (peek().kind == TokenKind::LineEnd || at(":"))
            advance();
        else if (atConditionalDirective())
            recovering([&] { parseConditionalDirective(); });
        else
            return peek().kind != TokenKind::End;
    }
}

void Parser::fail(Error error)
{
    // An unclosed string overrides the error that the caller names.
    m_diagnostics.fail(peek().kind == TokenKind::OpenText ? Error::EndQuoteMissing : error, peek().where);
}

bool Parser::isReserved(const Token& token)
{
    static const std::unordered_set<std::string_view> kReserved = {
        "addhandler", "addressof", "aggregates",    "and",      "array",    "as",          "assigns",   "attributes",
        "break",      "byref",     "byval",         "call",     "case",     "catch",       "class",     "const",
        "continue",   "ctype",     "declare",       "delegate", "dim",      "do",          "downto",    "each",
        "else",       "elseif",    "end",           "endif",    "enum",     "event",       "exception", "exit",
        "extends",    "false",     "finally",       "for",      "function", "gettypeinfo", "global",    "goto",
        "handles",    "if",        "implements",    "in",       "inherits", "interface",   "is",        "isa",
        "loop",       "me",        "mod",           "module",   "new",      "next",        "nil",       "not",
        "optional",   "or",        "paramarray",    "private",  "property", "protected",   "public",    "raise",
        "raiseevent", "redim",     "removehandler", "return",   "select",   "self",        "shared",    "static",
        "step",       "structure", "sub",           "super",    "then",     "to",          "true",      "try",
        "until",      "var",       "weakaddressof", "wend",     "while",    "xor"};
    return kReserved.contains(token.key);
}

ast::Name Parser::parseName()
{
    if (isReserved(peek()))
        fail(Error::ReservedIdentifier);
    return parseMemberName();
}

/// After a dot even a reserved word is a name.
ast::Name Parser::parseMemberName()
{
    if (peek().kind != TokenKind::Word)
        fail(Error::Syntax);
    return &advance();
}

ast::Path Parser::parsePath()
{
    // Only the first name is checked: `Global.Outer.Next` is accepted, `Next.Outer` is not.
    if (isReserved(peek()) && !at("global"))
        fail(Error::Syntax);
    ast::Path path{parseMemberName()};
    while (accept("."))
        path.push_back(parseMemberName());
    return path;
}

ast::TypeName Parser::parseType()
{
    ast::TypeName type{parsePath()};
    type.rank = parseEmptyDimensions();
    return type;
}

/// Reads `()` or `(,,)` if it follows, and answers the number of dimensions.
int Parser::parseEmptyDimensions()
{
    // Looks two tokens ahead before consuming, so `(5)` stays unread and the answer is 0.
    if (!at("(") || !(peek(1).is(")") || peek(1).is(",")))
        return 0;
    advance();
    // One more than the commas: `()` gives 1 and `(,,)` gives 3.
    int rank = 1;
    while (accept(","))
        ++rank;
    closeParenthesis();
    return rank;
}

ScriptLocation Parser::since(const ScriptLocation& start) const
{
    // Needs at least one consumed token, since the range ends with the token before the position.
    const ScriptLocation& last = m_script.tokens[m_position - 1].where;
    return {start.Line, start.Column, last.EndLine, last.EndColumn};
}

} // namespace basic
