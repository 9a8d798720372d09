// A recursive-descent parser. After an error it goes on with the next line, so one pass finds all syntax errors.
#pragma once

#include "platform/basic/diagnostics.h"
#include "platform/basic/syntax/tree.h"

#include <memory>
#include <unordered_map>

namespace basic {

/// The source must outlive the tree.
std::unique_ptr<ast::Script> parse(QStringView source, Diagnostics& diagnostics);

// Holds the position in the token list and the context that the parsing methods share: open
// blocks, open directives, known constants and the names of the current procedure. Methods read
// from the current token onwards and report failure by throwing, so a normal return means that the
// construct was read.
class Parser {
public:
    // Keeps references only, so the script and the diagnostics must outlive the parser. The
    // script's tokens must already be filled in.
    Parser(ast::Script& script, Diagnostics& diagnostics) : m_script(script), m_diagnostics(diagnostics) {}

    // Meant for one call per parser: a second would start at the end, find no statements and only
    // repeat the errors for open directives.
    void parseScript();

private:
    using Expression = ast::Expression;
    using Statement = ast::Statement;
    using Declaration = ast::Declaration;

    static constexpr int kMaxNesting = 120;
    static constexpr int kMaxExpressionHeight = 600;

    // Tokens and recovery: parser.cpp
    const Token& peek(size_t ahead = 0) const;
    const Token& advance();
    // Compares without consuming; accept is the form that also moves on.
    bool at(std::string_view key) const { return peek().is(key); }
    bool accept(std::string_view key);
    void expect(std::string_view key, Error error = Error::Syntax);
    bool atLineEnd() const;
    bool endsStatement(const Token& token) const;
    // Called after a statement has been read, to check that nothing is left over. It leaves the
    // separator for nextStatement to consume.
    void endStatement();
    void skipLine();
    bool nextStatement();
    // Leaves by an exception, so callers need no return after it and may rely on the condition
    // they have just checked.
    [[noreturn]] void fail(Error error);
    // Static, as the answer depends on the token alone. Whether a reserved word is allowed at this
    // place is for the caller to decide.
    static bool isReserved(const Token& token);
    ast::Name parseName();
    ast::Name parseMemberName();
    ast::Path parsePath();
    ast::TypeName parseType();
    int parseEmptyDimensions();
    ScriptLocation since(const ScriptLocation& start) const;

    /// Runs `parse`; if that fails, drops the rest of the line.
    template <class Parse>
    void recovering(Parse parse)
    {
        try {
            // Only Abandon is caught; other exceptions pass through. Whatever the callable added
            // to the tree before it failed stays there.
            parse();
        } catch (const Abandon&) {
            skipLine();
        }
    }

    // Conditional compilation: parse_directives.cpp
    bool atConditionalDirective() const;
    // Has to move past the directive, or nextStatement would find the same one again without end.
    void parseConditionalDirective();
    void selectBranch();
    void skipBranch();
    bool parseDirectiveCondition();
    double evaluate(const Expression& expression);
    void rememberConstant(const ast::Variable& constant);
    void parsePragma(ast::Block& block);

    // parse_expressions.cpp
    Expression& make(Expression::Kind kind, const ScriptLocation& start, const Expression* left = nullptr);
    // make gives a node that can still be written and finish a const pointer, so a node's fields
    // are filled in between the two.
    const Expression* finish(Expression& expression);
    const Expression* parseExpression(int minimumPrecedence = 0);
    const Expression* parseUnary();
    const Expression* parsePostfix(bool isStatementHead = false);
    const Expression* parsePrimary();
    const Expression* parseKeywordExpression();
    bool parenthesisOpensFirstArgument() const;
    ast::Expressions parseList();
    ast::Expressions parseArguments();
    void closeParenthesis();
    std::optional<ast::Operator> acceptComparison();

    // parse_statements.cpp
    ast::Block parseBlock(std::string_view opener);
    bool atBlockEnd() const;
    bool closesOpenBlock() const;
    bool acceptEnd(std::string_view block);
    // Adds to the given block. At the top level parseScript calls endStatement afterwards to check
    // how the statement ended.
    void parseStatement(ast::Block& block);
    Statement& add(ast::Block& block, Statement::Kind kind);
    void parseDim(Statement& statement);
    void parseConst(Statement& statement);
    void parseIf(Statement& statement);
    void parseSingleLineIf(Statement& statement);
    const Expression* parseCondition(Error missing);
    void parseSelect(Statement& statement);
    ast::CaseTest parseCaseTest();
    void parseFor(Statement& statement);
    void parseForHeader(Statement& statement);
    void parseWhile(Statement& statement);
    void parseDo(Statement& statement);
    void parseTry(Statement& statement);
    void parseHandlers(Statement& statement, std::string_view keyword, std::string_view opener);
    void parseJump(Statement& statement);
    void parseReturn(Statement& statement);
    void parseGoTo(Statement& statement);
    void parseOperand(Statement& statement);
    void parseHandlerChange(Statement& statement);
    void parseCallOrAssignment(Statement& statement);
    const Expression* parseBareCall(const Expression* callee);

    // parse_declarations.cpp
    using Declarations = std::vector<const Declaration*>;
    bool atDeclaration() const;
    // For the script itself, `into` is the script's own list and inInterface is false.
    void parseDeclaration(Declarations& into, bool inInterface);
    void parseAttributes(Declaration& declaration);
    void parseModifiers(Declaration& declaration);
    void parseFields(const Declaration& modifiers, Declarations& into);
    std::vector<ast::Variable> parseVariables();
    ast::Variable parseDeclarator();
    ast::Variable parseConstant();
    void parseSignature(Declaration& declaration);
    ast::Variable parseParameter();
    void validateParameters(const Declaration& declaration);
    void parseProcedure(Declaration& declaration, bool hasBody);
    ast::Block parseBody();
    // Takes the statements read so far and returns the block that replaces them; the caller has to
    // store the result.
    ast::Block withExceptionBlocks(ast::Block body);
    void parseProperty(Declaration& declaration);
    void parseContainer(Declaration& declaration);
    bool parseHeritage(Declaration& declaration);
    void parseEnumOrStructure(Declaration& declaration);
    bool atDeclare() const;
    void parseDeclare(bool inBody);
    void noteLocal(const ast::Variable& variable);

    // New nodes live in its pools. These are deques, whose elements keep their addresses as more
    // are appended, so nodes can refer to each other by plain pointers.
    ast::Script& m_script;
    Diagnostics& m_diagnostics;
    // Index of the next unread token.
    size_t m_position = 0;
    int m_depth = 0;
    // While set, endsStatement also takes `else` and `end` as the end of a statement.
    bool m_inSingleLineIf = false;
    // Views, not copies: the text behind each entry must live as long as the entry.
    std::vector<std::string_view> m_openBlocks;
    // Locations left here when the source ends are each reported as a missing end, so closing a
    // directive must remove its entry.
    std::vector<ScriptLocation> m_openDirectives;
    // Refers to expressions without owning them.
    std::unordered_map<std::string, const Expression*> m_constants;
    int m_evaluationSteps = 0;
    /// Of the procedure being parsed: the names of its Declare statements and of its local variables and constants.
    std::unordered_map<std::string, ScriptLocation> m_externalNames;
    std::unordered_map<std::string, ScriptLocation> m_localNames;
};

} // namespace basic
