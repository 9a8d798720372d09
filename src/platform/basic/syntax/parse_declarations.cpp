/*
 * Parses declarations: procedures, properties, classes, modules, interfaces, enums, structures,
 * fields and Declare statements. parseDeclaration() reads attributes and modifiers into a new
 * node, then chooses a routine by the next word; containers call it again for their members, and
 * procedures and accessors get their statements through parseBody(). Members are parsed inside
 * recovering(), so that a mistake in one doesn't hide those in the next. m_localNames and
 * m_externalNames belong to the body being parsed and catch a local that shares its name with a
 * Declare.
 */
#include "platform/basic/syntax/parser.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <bit>
#include <set>

namespace basic {
namespace {

using ast::Access;

constexpr std::pair<std::string_view, Access> kAccessWords[] = {{"public", Access::Public},
                                                                {"protected", Access::Protected},
                                                                {"private", Access::Private},
                                                                {"global", Access::Global}};

// Words that open a declaration wherever they stand. `global` is missing because atDeclaration()
// has to look at the token after it.
constexpr std::string_view kDeclarationWords[] = {"sub",    "function",  "class",    "interface", "module",
                                                  "enum",   "structure", "delegate", "property",  "event",
                                                  "public", "protected", "private",  "shared",    "attributes"};

constexpr qint64 kMaxAlignment = 128;

} // namespace

bool Parser::atDeclaration() const
{
    // `Global.` begins a path to a name, so the word is a modifier only without the dot.
    if (at("global"))
        return !peek(1).is(".");
    return std::any_of(std::begin(kDeclarationWords), std::end(kDeclarationWords), [&](auto word) { return at(word); });
}

void Parser::parseDeclaration(Declarations& into, bool inInterface)
{
    // Classes may contain classes, and each level is another call of this function; the guard
    // bounds that depth.
    const DepthGuard guard(m_depth, kMaxNesting, m_diagnostics, peek().where);
    // The lists hold pointers to the nodes, and this reference stays in use while nested
    // declarations add more, so the pool must not move its elements as it grows.
    Declaration& declaration = m_script.declarationPool.emplace_back();
    parseAttributes(declaration);
    parseModifiers(declaration);

    if (at("sub") || at("function")) {
        // Methods of an interface have a signature but no body.
        parseProcedure(declaration, !inInterface);
    } else if (inInterface) {
        fail(Error::Syntax);
    } else if (accept("delegate")) {
        declaration.kind = Declaration::Delegate;
        parseProcedure(declaration, false);
    } else if (accept("event")) {
        declaration.kind = Declaration::Event;
        // The keyword after Event is optional and makes no difference to the node.
        if (!accept("sub"))
            accept("function");
        parseSignature(declaration);
    } else if (accept("property")) {
        parseProperty(declaration);
    } else if (at("class") || at("interface") || at("module")) {
        parseContainer(declaration);
    } else if (at("enum") || at("structure")) {
        parseEnumOrStructure(declaration);
    } else if (atDeclare()) {
        // Returns before the node is listed, as a Declare leaves nothing behind but its errors.
        return parseDeclare(false);
    } else {
        // Whatever fits nothing above must be fields. One statement may declare several, so
        // parseFields() lists its own nodes and this one serves as the pattern for them.
        return parseFields(declaration, into);
    }
    into.push_back(&declaration);
}

void Parser::parseAttributes(Declaration& declaration)
{
    if (!accept("attributes"))
        return;
    expect("(");
    std::set<std::string> seen;
    do {
        const ast::Name name = parseMemberName();
        const Token* value = accept("=") ? parsePrimary()->token : nullptr;
        // A repeated attribute is reported without giving up, so the rest of the list is still
        // checked.
        if (!seen.insert(name->key).second)
            m_diagnostics.error(Error::DuplicateAttribute, name->where);
        if (name->is("deprecated"))
            declaration.deprecated = value && value->kind == TokenKind::Text ? value->text() : QString();
        // The alignment must be a power of two from 1 to 128: 8 has a single bit set and passes,
        // 12 has two and fails. Quoted text and real numbers leave `integer` at 0, which has no
        // bit set, so they fail as well.
        const bool isAlignment =
            value && std::has_single_bit(quint64(value->integer)) && value->integer <= kMaxAlignment;
        if (name->is("structurealignment") && !isAlignment)
            m_diagnostics.error(Error::StructureAlignment, name->where);
    } while (accept(","));
    closeParenthesis();
    // Moves past the line end, so that attributes may stand on a line above their declaration.
    nextStatement();
}

// `Shared` may come before or after the access word. Once an access is set, no further access word
// is accepted, so in `Public Private x` the second one stays unread.
void Parser::parseModifiers(Declaration& declaration)
{
    declaration.shared = accept("shared");
    for (const auto& [word, access] : kAccessWords) {
        if (declaration.access == Access::Default && accept(word))
            declaration.access = access;
    }
    declaration.shared |= accept("shared");
}

void Parser::parseFields(const Declaration& modifiers, Declarations& into)
{
    const bool isConstant = accept("const");
    // `Dim` and `Var` may be left out, as in `Public x As Integer`, but then a reserved word can't
    // start the field.
    if (!isConstant && !accept("dim") && !accept("var") && isReserved(peek()))
        fail(Error::Syntax);
    // A Const statement declares one constant; the other form may give many variables.
    for (const ast::Variable& variable : isConstant ? std::vector{parseConstant()} : parseVariables()) {
        // Copies access, sharing and attributes, so `Private a, b As Integer` makes two private
        // fields.
        Declaration& field = m_script.declarationPool.emplace_back(modifiers);
        field.kind = isConstant ? Declaration::Constant : Declaration::Field;
        field.name = variable.name;
        field.variables = {variable};
        into.push_back(&field);
    }
}

/// `a, b(3) As Integer, c As String = "x", d As New Thing`
std::vector<ast::Variable> Parser::parseVariables()
{
    std::vector<ast::Variable> variables;
    do {
        // Names before one `As` form a group that shares type, value and length. In `a, b(3) As
        // Integer, c As String` the first group starts at 0 and covers a and b, the second starts
        // at 2 and covers c.
        const size_t first = variables.size();
        do
            variables.push_back(parseDeclarator());
        while (accept(","));
        expect("as");

        const bool isNew = at("new");
        // `New Thing` is parsed as an expression, which supplies both the type and the initial
        // value.
        const Expression* value = isNew ? parseKeywordExpression() : nullptr;
        // The expression makes one object, so it can serve neither several names nor an array.
        if (isNew && (variables.size() - first > 1 || variables.back().type.rank > 0))
            m_diagnostics.fail(Error::OneNewAtATime, value->where);
        const ast::TypeName type = isNew ? value->type : parseType();
        const Expression* length = accept("*") ? parsePrimary() : nullptr;
        if (!isNew && accept("="))
            value = parseExpression();
        for (size_t i = first; i < variables.size(); ++i) {
            if (type.rank > 0 && variables[i].type.rank > 0) // an array of arrays
                m_diagnostics.fail(Error::ArrayElementType, type.path.front()->where);
            // At most one of the two ranks is above 0 here, so the larger is the one that was
            // written: `b(3) As Integer` and `b As Integer()` both give rank 1.
            variables[i].type = {type.path, std::max(type.rank, variables[i].type.rank)};
            // The group points to one shared expression node, not to copies.
            variables[i].value = value;
            variables[i].length = length;
        }
    } while (accept(","));
    return variables;
}

ast::Variable Parser::parseDeclarator()
{
    ast::Variable variable;
    variable.name = parseName();
    variable.type.rank = parseEmptyDimensions();
    // Empty parentheses give just a rank. Otherwise the bounds set it: `b(3, 4)` has two and so
    // rank 2.
    if (variable.type.rank == 0 && at("(")) {
        variable.bounds = parseArguments();
        variable.type.rank = int(variable.bounds.size());
    }
    return variable;
}

// The type may be left out, the value may not.
ast::Variable Parser::parseConstant()
{
    ast::Variable constant;
    constant.name = parseName();
    if (accept("as"))
        constant.type = parseType();
    expect("=");
    constant.value = parseExpression();
    rememberConstant(constant);
    return constant;
}

// Serves procedures, delegates and events. The clauses have a fixed order: parameters, As,
// Handles, Implements; the parentheses may be missing altogether.
void Parser::parseSignature(Declaration& declaration)
{
    declaration.name = parseName();
    if (accept("(")) {
        if (!at(")")) {
            do
                declaration.variables.push_back(parseParameter());
            while (accept(","));
        }
        closeParenthesis();
    }
    // Needs the complete list, since some rules depend on a parameter's position.
    validateParameters(declaration);
    if (accept("as"))
        declaration.type = parseType();
    if (accept("handles"))
        declaration.handles = parsePath().back();
    if (accept("implements")) {
        do
            declaration.implements.push_back(parsePath());
        while (accept(","));
    }
}

ast::Variable Parser::parseParameter()
{
    ast::Variable parameter;
    bool byVal = false;
    const std::pair<std::string_view, bool*> options[] = {{"byval", &byVal},
                                                          {"byref", &parameter.byRef},
                                                          {"optional", &parameter.optional},
                                                          {"paramarray", &parameter.paramArray},
                                                          {"assigns", &parameter.assigns},
                                                          {"extends", &parameter.extends}};
    const auto isHere = [&](const auto& option) { return at(option.first); };
    // Takes option words in any order. The search starts over after each word, and advance() in
    // the loop header steps past the one just noted.
    for (auto option = std::begin(options);
         (option = std::find_if(std::begin(options), std::end(options), isHere)) != std::end(options); advance()) {
        // std::exchange sets the flag and returns its old value, so a second `ByVal` finds it true
        // already.
        if (std::exchange(*option->second, true))
            fail(Error::RepeatedOption);
    }
    // ParamArray, Assigns and Extends exclude one another. ByRef goes with neither ByVal nor
    // ParamArray, but may accompany the other two.
    const int roles = parameter.paramArray + parameter.assigns + parameter.extends;
    if (roles > 1 || (parameter.byRef && (byVal || parameter.paramArray)))
        fail(Error::ExclusiveOptions);

    parameter.name = parseName();
    const int rank = parseEmptyDimensions();
    expect("as");
    parameter.type = parseType();
    if (rank > 0 && parameter.type.rank > 0)
        m_diagnostics.fail(Error::ArrayElementType, parameter.type.path.front()->where);
    parameter.type.rank = std::max(rank, parameter.type.rank);
    if (accept("=")) {
        parameter.value = parseExpression();
        // A default value makes the parameter optional even without the word, so the rules on
        // optional parameters cover it too.
        parameter.optional = true;
    }
    return parameter;
}

void Parser::validateParameters(const Declaration& declaration)
{
    const bool isDelegate = declaration.kind == Declaration::Delegate;
    bool afterParamArray = false;
    bool afterAssigns = false;
    // The loop variable must stay a reference: the test for Extends compares its address with that
    // of the first parameter, and a copy would never match.
    for (const ast::Variable& p : declaration.variables) {
        // Pairs a broken condition with its error. After `ParamArray a As Integer`, a plain b
        // breaks ParameterAfterParamArray and another ParamArray breaks SecondParamArray, while an
        // Assigns parameter may still follow.
        const std::pair<bool, Error> rules[] = {
            {isDelegate && p.optional, Error::OptionalDelegateParameter},
            {isDelegate && (p.extends || p.assigns || p.paramArray), Error::DelegateParameterOption},
            {p.optional && p.byRef, Error::ByRefDefault},
            {p.optional && p.paramArray, Error::ParamArrayDefault},
            {p.optional && p.assigns, Error::AssignsDefault},
            {p.optional && p.extends, Error::ExtendsDefault},
            {p.extends && &p != &declaration.variables.front(), Error::ExtendsNotFirst},
            {afterAssigns, p.assigns ? Error::SecondAssigns : Error::AssignsNotLast},
            {afterParamArray && !p.assigns, p.paramArray ? Error::SecondParamArray : Error::ParameterAfterParamArray},
            {p.paramArray && p.type.rank > 1, Error::ParamArrayDimensions},
        };
        for (const auto& [broken, error] : rules) {
            if (broken)
                m_diagnostics.fail(error, p.name->where);
        }
        // Updated after the checks, so a parameter is measured against those before it and not
        // against itself.
        afterParamArray |= p.paramArray;
        afterAssigns |= p.assigns;
    }
}

void Parser::parseProcedure(Declaration& declaration, bool hasBody)
{
    if (!at("sub") && !at("function"))
        fail(Error::Syntax);
    const Token& keyword = advance();
    // The signature recovers on its own, so that the body below is still parsed and matched with
    // its End.
    recovering([&] {
        parseSignature(declaration);
        // Catches both mistakes at once: a Function without a type compares true with true, a Sub
        // with a type false with false.
        if (keyword.is("function") == declaration.type.path.empty())
            fail(Error::Syntax);
        endStatement();
    });
    if (hasBody) {
        declaration.body = parseBody();
        // Reported at the opening keyword, since the place where the End should be can't be known.
        if (!acceptEnd(keyword.key))
            m_diagnostics.error(Error::Syntax, keyword.where);
    } else if (peek(1).is("end") && peek(2).is(keyword.key)) { // a method of an interface may have an empty body
        advance();
        acceptEnd(keyword.key);
    }
}

ast::Block Parser::parseBody()
{
    // Each body starts with empty name tables and hands back the former ones afterwards, so equal
    // names in two procedures don't clash.
    const QScopedValueRollback externals(m_externalNames, {});
    const QScopedValueRollback locals(m_localNames, {});
    ast::Block body = withExceptionBlocks(parseBlock("sub"));
    // A stray `End If` is the mistake, not the procedure around it.
    while (at("end") && (peek(1).is("if") || peek(1).is("select") || peek(1).is("try"))) {
        recovering([&] { fail(Error::Syntax); });
        // What follows the stray End is parsed to find its errors; the resulting block is dropped.
        parseBlock("sub");
    }
    return body;
}

/// Exception blocks at the end of a body are the Catch branches of a Try around all of it.
ast::Block Parser::withExceptionBlocks(ast::Block body)
{
    if (!at("exception") && !at("finally"))
        return body;
    ast::Block guarded;
    Statement& statement = add(guarded, Statement::Try);
    // Tells this Try apart from one that the script wrote as a statement.
    statement.coversBody = true;
    statement.body = std::move(body);
    parseHandlers(statement, "exception", "sub");
    return guarded;
}

void Parser::parseProperty(Declaration& declaration)
{
    declaration.kind = Declaration::Property;
    const ast::Variable variable = parseVariables().front();
    declaration.name = variable.name;
    declaration.type = variable.type;

    // Looks past line ends without consuming them. Whether this is a property with accessors or a
    // simple field shows only in the next statement, which must stay unread if it belongs to
    // something else.
    size_t ahead = 0;
    while (peek(ahead).kind == TokenKind::LineEnd || peek(ahead).is(":"))
        ++ahead;
    // `Get As Integer` on the next line is a field named Get, not an accessor.
    const bool hasAccessor = (peek(ahead).is("get") || peek(ahead).is("set")) && !peek(ahead + 1).is("as");
    if (!hasAccessor && !(peek(ahead).is("end") && peek(ahead + 1).is("property"))) {
        // Without accessors or an `End Property` it is stored as an ordinary field, with its
        // initial value.
        declaration.kind = Declaration::Field;
        declaration.variables = {variable};
        return;
    }
    // Stopping at a declaration word keeps a property without its End from swallowing the members
    // after it.
    while (nextStatement() && !at("end") && !atDeclaration()) {
        recovering([&] {
            // Any word but Get picks the setter here, so the next test must confirm it really is
            // Set. A slot that is already filled means a second accessor of that kind.
            std::optional<ast::Block>& accessor = at("get") ? declaration.getter : declaration.setter;
            if ((!at("get") && !at("set")) || accessor)
                fail(Error::PropertyContent);
            const Token& keyword = advance();
            accessor = parseBody();
            if (!acceptEnd(keyword.key))
                fail(Error::AccessorEnd);
        });
    }
    if (!acceptEnd("property"))
        m_diagnostics.error(Error::Syntax, declaration.name->where);
}

void Parser::parseContainer(Declaration& declaration)
{
    const Token& keyword = advance();
    declaration.kind = keyword.is("class")    ? Declaration::Class
                       : keyword.is("module") ? Declaration::Module
                                              : Declaration::Interface;
    // A bad name is dealt with by itself, so that the members are still parsed.
    recovering([&] { declaration.name = parseName(); });
    while (nextStatement() && !at("end")) {
        recovering([&] {
            ast::Block pragmas;
            if (peek().kind == TokenKind::Directive)
                parsePragma(pragmas);
            else if (parseHeritage(declaration))
                return;
            else
                parseDeclaration(declaration.members, declaration.kind == Declaration::Interface);
            endStatement();
        });
    }
    if (!acceptEnd(keyword.key))
        m_diagnostics.error(Error::Syntax, keyword.where);
}

// Reads one heritage clause and returns true, or consumes nothing and returns false so that the
// caller tries a member.
bool Parser::parseHeritage(Declaration& declaration)
{
    const bool isClass = declaration.kind == Declaration::Class;
    if (isClass && accept("inherits")) {
        const bool hasBase = !declaration.type.path.empty();
        declaration.type.path = parsePath();
        // Refuses a second Inherits line as well as a list such as `Inherits A, B`.
        if (hasBase || at(","))
            fail(Error::MultipleInheritance);
        return true;
    }
    // Classes list interfaces after Implements and interfaces after Aggregates, and both fill the
    // same list. Modules have neither.
    if (declaration.kind == Declaration::Module || !accept(isClass ? "implements" : "aggregates"))
        return false;
    do
        declaration.implements.push_back(parsePath());
    while (accept(","));
    return true;
}

void Parser::parseEnumOrStructure(Declaration& declaration)
{
    const Token& keyword = advance();
    const bool isEnum = keyword.is("enum");
    declaration.kind = isEnum ? Declaration::Enum : Declaration::Structure;
    recovering([&] {
        declaration.name = parseName();
        if (isEnum && accept("as"))
            declaration.type = parseType();
        endStatement();
    });
    while (nextStatement() && !at("end")) {
        recovering([&] {
            if (isEnum) {
                ast::Variable& enumerator = declaration.variables.emplace_back();
                enumerator.name = parseMemberName();
                // Null marks an enumerator without a value of its own.
                enumerator.value = accept("=") ? parseExpression() : nullptr;
            } else {
                // The keyword is optional within a structure, and one line may declare several
                // fields.
                if (!accept("dim"))
                    accept("var");
                for (const ast::Variable& field : parseVariables())
                    declaration.variables.push_back(field);
            }
            endStatement();
        });
    }
    if (!acceptEnd(keyword.key))
        m_diagnostics.error(Error::Syntax, keyword.where);
}

bool Parser::atDeclare() const
{
    // `Soft` counts only in front of Declare, which leaves it usable as a name elsewhere.
    return at("declare") || (at("soft") && peek(1).is("declare"));
}

/// `[Soft] Declare Sub|Function name Lib "library" [Alias "x"] [Selector "x"] [(parameters)] [As type]`. Scripts may
/// not call into libraries, so every Declare is refused; what is wrong with it besides is told as well.
void Parser::parseDeclare(bool inBody)
{
    const ScriptLocation start = peek().where;
    // Recorded without giving up, so that the checks below can add theirs.
    m_diagnostics.error(Error::Declare, start);
    accept("soft");
    advance();
    if (!at("sub") && !at("function"))
        fail(Error::Syntax);
    const bool isFunction = advance().is("function");
    const ast::Name name = parseName();
    if (inBody) {
        // Covers locals that came before the Declare; noteLocal() covers those after it. Both
        // report the position of the local.
        if (const auto local = m_localNames.find(name->key); local != m_localNames.end())
            m_diagnostics.error(Error::LocalNamedAsDeclare, local->second);
        m_externalNames.emplace(name->key, name->where);
    }

    expect("lib");
    const Token& library = peek();
    const auto constant = m_constants.find(library.key);
    // The library must be a text literal or the name of a known constant whose value is one. A
    // constant whose value carries no literal token, or one of another kind, doesn't count.
    const bool isText = library.kind == TokenKind::Text ||
                        (library.kind == TokenKind::Word && constant != m_constants.end() && constant->second &&
                         constant->second->token && constant->second->token->kind == TokenKind::Text);
    if (library.kind == TokenKind::Word)
        parsePath();
    else
        advance();
    if (!isText)
        m_diagnostics.fail(Error::LibraryNotConstant, library.where);
    // Must come before the test for blanks, which an empty name would meet too.
    if (library.kind == TokenKind::Text && library.text().isEmpty())
        m_diagnostics.fail(Error::RuntimeLibrary, library.where);
    if (library.kind == TokenKind::Text && library.text().trimmed().isEmpty())
        m_diagnostics.fail(Error::BlankLibrary, library.where);

    bool hasSelector = false;
    // Alias is tried first, so the reverse order isn't accepted, and neither clause may repeat.
    for (const std::string_view clause : {"alias", "selector"}) {
        if (accept(clause)) {
            hasSelector |= clause == "selector";
            if (advance().kind != TokenKind::Text)
                fail(Error::Syntax);
        }
    }
    std::vector<ast::Variable> parameters;
    if (accept("(")) {
        if (!at(")")) {
            do
                parameters.push_back(parseParameter());
            while (accept(","));
        }
        closeParenthesis();
    }
    // A selector is sent to an object, which has to arrive as a parameter.
    if (hasSelector && parameters.empty())
        m_diagnostics.fail(Error::SelectorWithoutTarget, start);
    if (accept("as"))
        parseType();
    else if (isFunction)
        m_diagnostics.fail(Error::DeclareWithoutResult, name->where);

    // Types a parameter of a Declare may have. They are written in lower case because they are
    // compared with token keys.
    static const std::set<std::string, std::less<>> kValueTypes = {
        "boolean", "byte",   "ubyte",     "short",  "ushort",  "int8",     "int16",   "int32",      "int64",
        "uint8",   "uint16", "uint32",    "uint64", "integer", "uinteger", "single",  "double",     "currency",
        "color",   "ptr",    "windowptr", "ostype", "cstring", "pstring",  "wstring", "cfstringref"};
    for (const ast::Variable& parameter : parameters) {
        const std::string& type = parameter.type.path.back()->key;
        if (parameter.type.rank > 0)
            m_diagnostics.fail(Error::ArrayToExternal, parameter.name->where);
        // Text gets an error of its own. A qualified name such as `Shapes.String` isn't the
        // built-in type and falls to the next test.
        if (type == "string" && parameter.type.path.size() == 1)
            m_diagnostics.fail(Error::StringToExternal, parameter.name->where);
        // The path length matters because the key is just its last part: `Shapes.Integer` would
        // otherwise pass as `integer`.
        if (parameter.type.path.size() > 1 || !kValueTypes.contains(type))
            m_diagnostics.fail(Error::ObjectToExternal, parameter.name->where);
    }
}

// Counterpart of the check in parseDeclare(), for a local that follows the Declare in the same
// body.
void Parser::noteLocal(const ast::Variable& variable)
{
    if (const auto external = m_externalNames.find(variable.name->key); external != m_externalNames.end())
        m_diagnostics.error(Error::LocalNamedAsDeclare, variable.name->where);
    // emplace() leaves an existing entry alone, so a name used again keeps its first position.
    m_localNames.emplace(variable.name->key, variable.name->where);
}

} // namespace basic
