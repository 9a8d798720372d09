// Resolves the names of a script and checks its types, and turns its syntax tree into the typed tree.
#pragma once

#include "platform/basic/check/builder.h"
#include "platform/basic/check/scope.h"
#include "platform/basic/diagnostics.h"

#include <map>

namespace basic {

// Checks a script by walking its syntax tree and building typed nodes and statements as it goes.
// Expression methods hand back a Node, or a Meaning while it is still open how a name is used;
// statement methods append to the innermost block in m_body.blocks. Names are looked up from
// m_scope, so a step that changes it has to put it back. An error leaves the current step as an
// Abandon exception, and the nearest attempt() around it lets checking carry on with the next
// part.
class Checker {
public:
    /// Of `contexts`, the first that knows a name provides it. The script's types go into `program`.
    Checker(TypedScript& script, Program& program, std::vector<const ScriptContext*> contexts,
            Diagnostics& diagnostics);

    void check(const ast::Script& prelude, const ast::Script& source);

private:
    using Expression = ast::Expression;
    using Declaration = ast::Declaration;
    using Overloads = std::vector<Procedure*>;

    /// A checked expression, and where to point if it does not fit.
    struct Operand {
        // The place is kept apart from the node because one node can be used at several places:
        // caseTest pairs the subject of a Select Case with the location of each test, so a
        // mismatch points at that test.
        const Node* node = nullptr;
        ScriptLocation where;

        // Needs `node` to be set; a default-made Operand has none.
        const Type& type() const { return *node->type; }
    };
    using Operands = std::vector<Operand>;

    /// What a name or a member stands for, before it is known whether it is read, called or assigned to.
    struct Meaning {
        enum Kind : quint8 { Value, Procedures, Type, Module, BuiltIn };

        Kind kind = Value;
        const Node* value = nullptr; ///< The value, or the receiver of a method.
        const Overloads* overloads = nullptr;
        // Written as basic::Type because plain Type names the enumerator of Kind inside this
        // struct.
        const basic::Type* type = nullptr;
        const Scope* members = nullptr;
        ast::Name name = nullptr;
        bool receiverIsArgument = false; ///< For Extends, and the method forms of the library.
        bool isSuper = false;
    };

    /// A loop or a Select Case that Exit and Continue can name.
    struct Exitable {
        // The entries made in control_flow.cpp are "select", "while", "do" and "for". They are
        // string literals, so a view of them cannot dangle.
        std::string_view word;
        // Null for a Select. checkJump compares its key, which lets `Exit For i` pass over an
        // inner loop that counts with another variable.
        ast::Name counter;
        // What the jump targets. For a loop it is the Loop statement; for a Select it is the block
        // around the whole construct, not the If inside it.
        const Statement* statement;
    };

    // Holds a jump back until the labels are known, since a label enters Body::labels only when
    // checkLabel reaches it, and that may be after the GoTo.
    struct PendingGoTo {
        Statement* statement;
        ast::Name label;
        // A copy of its own, because Body::blocks shrinks again as blocks are closed.
        std::vector<const Statement*> openBlocks;
    };

    /// All that belongs to the procedure being checked.
    struct Body {
        // checkJump reads its result type to tell Exit Sub from Exit Function and to pick the
        // value that is returned.
        Procedure* procedure = nullptr;
        // The scope of the whole procedure, which checkTry goes back to for a Try that covers the
        // body.
        Scope* scope = nullptr;
        const Variable* self = nullptr;
        // Innermost last. A statement made with newStatement must be pushed to the children of
        // back() at the moment its parent is back(), so the time of the push decides where it
        // lands.
        std::vector<Statement*> blocks;
        // Innermost last, searched from the back. An entry may stay only while the body it belongs
        // to is being checked; otherwise a later Exit would find a block that is already closed.
        std::vector<Exitable> exitables;
        // By the key of the name, and for the whole procedure, so the same label in two separate
        // blocks counts as a duplicate.
        std::map<std::string, const Statement*> labels;
        std::vector<PendingGoTo> goTos;
        std::vector<const Variable*> locals;
    };

    /// A variable outside procedures, whose first value is set when the script starts or its object is made.
    struct FirstValue {
        Scope* scope;
        const Variable* variable;
        const ast::Variable* source;
        std::vector<qint64> bounds;
    };

    static constexpr int kMaxDeclarationDepth = 64;
    static constexpr int kMaxExpressionDepth = 800;
    // Lower than every real cost, so test for equality with it before comparing costs; taken as a
    // number it would look cheaper than 0, the cost of an identical type.
    static constexpr int kNoConversion = -1;

    /// Runs `step`; if it fails, the error is recorded and checking goes on.
    template <class Step>
    static void attempt(Step step)
    {
        // Catches Abandon and nothing else. What the step assigned before it failed stays, so
        // callers set a usable default first, as checkIf does with its null test.
        try {
            step();
        } catch (const Abandon&) {
        }
    }

    // Does not return, so the code after a failed check can rely on what was checked.
    [[noreturn]] void fail(Error error, const ScriptLocation& where) { m_diagnostics.fail(error, where); }
    [[noreturn]] void fail(Error error, ast::Name name);

    // The passes, and procedures' bodies: checker.cpp
    void declareAll(const ast::Script& script, Scope& scope);
    void declareOutermostConstants(const ast::Block& statements, Scope& scope);
    void checkBody(Procedure& procedure);
    void declareArguments(Procedure& procedure);
    void setFirstValues(const Scope* instanceScope);
    void forwardToHandler(const Procedure& event);
    // Needs every label of the procedure, so it has to wait until all its statements have been
    // walked.
    void resolveGoTos();
    void warnOfUnused(const Procedure& procedure);

    // declarations.cpp
    Scope& newScope(Scope::Kind kind, Scope* parent);
    Symbol& declare(Scope& scope, ast::Name name, Symbol::Kind kind, const Declaration* declaration = nullptr);
    void exportSymbol(Scope& scope, ast::Name name, Symbol& symbol);
    void checkPlacement(const Declaration& declaration, const Scope& scope);
    void declareTypes(const std::vector<const Declaration*>& declarations, Scope& scope);
    void declareType(const Declaration& declaration, Scope& scope);
    void declareConstant(const ast::Variable& constant, Scope& scope, const Declaration* declaration = nullptr);
    void declareMembers(const std::vector<const Declaration*>& declarations, Scope& scope);
    void declareField(const Declaration& declaration, Scope& scope);
    void declareProcedure(const Declaration& declaration, Scope& scope);
    void declareProperty(const Declaration& declaration, Scope& scope);
    Procedure& newProcedure(Scope& scope, const Declaration* declaration, bool isInstance);
    void readSignature(Procedure& procedure, const Declaration& declaration);
    void addOverload(Procedure& procedure, Scope& scope);
    static bool sameSignature(const Procedure& a, const Procedure& b);
    Variable* newGlobal(const Type* type);
    Variable* newField(Scope& scope, const Type* type, std::vector<qint64> bounds = {});

    // type_declarations.cpp
    void defineEnum(Scope& scope);
    void defineDelegate(Scope& scope);
    void link(Scope& scope);
    void linkBase(Scope& scope);
    void linkInterface(Scope& scope, const ast::Path& path);
    void layOut(Scope& scope);
    void layOutStructureField(Scope& scope, const ast::Variable& field);
    void layOutClass(Scope& scope);
    void placeMethod(Scope& scope, Procedure& method);
    void bindHandler(Scope& scope, const Procedure& method);
    void bindExplicitImplementations(Scope& scope);
    void implementInterfaces(Scope& scope);

    // names.cpp
    const Type* resolveType(const ast::TypeName& name);
    // Sees names and no array rank, so a caller that starts from a written type has to look at the
    // rank itself, as checkCatch does.
    const Type* resolvePath(std::span<const ast::Name> path);
    const Type* arrayOf(const Type* element, int rank);
    const Type* delegateFor(const Procedure& procedure, const Type* sender = nullptr);
    const Node* valueOfConstant(Symbol& symbol);
    std::vector<qint64> constantBounds(const ast::Variable& variable);
    Meaning resolve(const Expression& expression);
    Meaning resolveIdentifier(ast::Name name);
    Meaning resolveMember(const Expression& expression);
    Meaning resolveMemberOf(const Node* object, ast::Name name);
    Meaning meaningOf(Symbol& symbol, ast::Name name, const Node* receiver);
    const Node* self(ast::Name keyword);
    const Node* implicitReceiver(const Scope& owner);
    [[noreturn]] void failWithoutReceiver(bool isProperty, const ScriptLocation& where);
    bool isAccessible(const Declaration* declaration, const Scope* owner) const;
    void warnIfDeprecated(const Declaration* declaration, const ScriptLocation& where);
    const Overloads& natives(const std::string& key);
    // The result can be null, so callers test it before walking the list. conversions.cpp asks
    // with a key in lower case.
    const Overloads* methodsOf(const Type& type, const std::string& key) const;

    // expressions.cpp
    Operand value(const Expression& expression);
    Operands values(const ast::Expressions& expressions);
    // `assigned` is null for a plain read. It is handed along through use, apply and call to the
    // choice of an overload, where a procedure that assigns must be told from one that reads.
    const Node* evaluate(const Expression& expression, const Operand* assigned = nullptr);
    void refuseDelegateToPointer(const Operand& converted);
    const Node* literal(const Token& token);
    // Gives an expression, not a statement: the caller decides where it runs, as checkForHeader
    // does by wrapping it in an Evaluate.
    const Node* assignTo(const Operand& place, const Operand& assigned);
    const Node* subscript(const Operand& subject, const Operands& subscripts, const Operand* assigned);
    const Node* construct(const Expression& expression);
    // The caller supplies the constructors to choose from. coerce passes a list of one to force
    // the converter it has already found.
    const Node* instantiate(const Type* type, const Overloads* constructors, const Operands& arguments,
                            const ScriptLocation& where);
    const Node* typeTest(const Operand& subject, const ast::TypeName& type);
    const Node* addressOf(const Expression& expression);
    const Node* conditional(const Expression& expression);
    const Node* arrayLiteral(const Expression& expression);
    const Node* raiseEvent(const Expression& expression);
    const Node* condition(const Expression& expression);

    // calls.cpp
    const Node* use(const Meaning& meaning, const ScriptLocation& where, const Operand* assigned);
    const Node* apply(const Expression& application, const Operand* assigned);
    const Node* call(const Meaning& callee, Operands arguments, const Operand* assigned, const ScriptLocation& where);
    const Procedure& chooseOverload(const Meaning& callee, const Operands& arguments, const Operand* assigned,
                                    const ScriptLocation& where);
    int callCost(const Procedure& procedure, const Operands& arguments, const Operand* assigned);
    int argumentCost(const Procedure::Parameter& parameter, const Operand& argument);
    const Node* pass(const Procedure::Parameter& parameter, const Operand& argument);
    const Node* defaultArgument(const Procedure& procedure, const Procedure::Parameter& parameter);
    const Node* callDelegate(const Operand& delegate, const Operands& arguments);
    const Node* callOperator(const std::string& key, const Operand& receiver, const Operands& arguments);

    // built_ins.cpp: the functions and methods that work for many types, which no bound signature can express
    static bool isBuiltInFunction(const std::string& key);
    static bool isBuiltInMethod(const Type& receiver, const std::string& key);
    const Node* callBuiltIn(const Meaning& meaning, Operands arguments, const ScriptLocation& where);
    const Node* callArrayMethod(const std::string& key, const Operands& arguments, const ScriptLocation& where);
    const Node* sortArrays(const Operands& arrays);
    const Node* nearlyEqual(const Operands& arguments);

    // conversions.cpp
    int conversionCost(const Node& value, const Type& to);
    // Judges by the two types alone. conversionCost looks at the node as well, because an array
    // literal can fit where its type does not, and also considers converters.
    int plainConversionCost(const Type& from, const Type& to) const;
    Procedure* findConverter(const Type& from, const Type& to) const;
    // `error` is what gets reported if nothing fits; a more telling one replaces it for interfaces
    // and for Nil.
    const Node* coerce(const Operand& operand, const Type* to, Error error = Error::TypeMismatch);
    const Node* cast(const Operand& operand, const Type* to);
    const Node* copied(const Node* value);
    void warnOfLoss(const Operand& operand, const Type& to);
    const Type* commonType(const Type* a, const Type* b) const;

    // operators.cpp
    const Node* unary(ast::Operator op, const Operand& operand);
    const Node* binary(ast::Operator op, const Operand& left, const Operand& right);
    const Node* overloadedBinary(ast::Operator op, const Operand& left, const Operand& right);
    const Node* arithmetic(ast::Operator op, const Operand& left, const Operand& right);
    const Node* logic(ast::Operator op, const Operand& left, const Operand& right);
    const Node* comparison(ast::Operator op, const Operand& left, const Operand& right);
    // Takes bare nodes, without a location to report at. The loops in control_flow.cpp give it two
    // nodes of the same type, converting one first where needed.
    const Node* compareWords(ast::Operator op, const Node* left, const Node* right);
    [[noreturn]] void failOperands(const Operand& left, const Operand& right);

    // statements.cpp
    Statement& add(Statement::Kind kind, const Node* value = nullptr);
    // Unlike add(), leaves the statement outside any block. The caller has to push it to the
    // current block once, after whatever must run before it.
    Statement& newStatement(Statement::Kind kind);
    // While `fill` runs, the new block is m_body.blocks.back(). It comes back unattached, and the
    // caller stores it in an arm, a body or the children of the enclosing block.
    const Statement* block(const std::function<void()>& fill);
    const Statement* block(const ast::Block& statements);
    void checkStatements(const ast::Block& statements);
    void checkStatement(const ast::Statement& statement);
    Variable* declareLocal(ast::Name name, const Type* type, const Node* firstValue);
    void setUpAtStart(const Variable& variable);
    // Stores the value once and answers a node that can be read many times, or assigned to like
    // the index of For Each. Call it while the block that should do the storing is the current
    // one.
    const Node* temporary(const Node* firstValue);
    const Node* firstValue(const ast::Variable& variable, const Type* type, const std::vector<qint64>& bounds);
    void checkDim(const ast::Variable& variable, bool isStatic);
    void checkRedim(const Expression& target);
    void checkCall(const ast::Statement& statement);
    void checkReturn(const ast::Statement& statement);
    void checkHandlerChange(const ast::Statement& statement);
    void checkUnused(const Expression& target);

    // control_flow.cpp
    void checkIf(const ast::Statement& statement);
    void checkSelect(const ast::Statement& statement);
    const Node* caseTest(const Operand& subject, const ast::CaseTest& test);
    void checkLoop(const ast::Statement& statement);
    Operand loopVariable(const ast::Statement& statement);
    void checkForHeader(const ast::Statement& statement, Statement& loop);
    const Node* checkForEachHeader(const ast::Statement& statement, Statement& loop);
    void checkJump(const ast::Statement& statement);
    void checkTry(const ast::Statement& statement);
    Statement::Arm checkCatch(const ast::Branch& branch, const Node* exception);
    void checkLabel(ast::Name name);

    TypedScript& m_script;
    Program& m_program;
    std::vector<const ScriptContext*> m_contexts;
    Diagnostics& m_diagnostics;
    Builder m_make;

    // Scopes and symbols are handed out as references and kept as raw pointers. A deque leaves its
    // elements in place when it grows at the end; a vector would move them and leave those
    // pointers dangling.
    std::deque<Scope> m_scopePool;
    std::deque<Symbol> m_symbolPool;
    Scope* m_preludeScope;
    Scope* m_exportScope; ///< What modules offer without their name in front.
    Scope* m_scriptScope;
    // Where names are looked up at the moment. Change it through a rollback object, as checkTry
    // does, so that it is also restored when an error is thrown.
    Scope* m_scope;
    std::vector<Scope*> m_undefinedScopes;
    std::unordered_map<const Type*, Scope*> m_typeScopes;
    // By element type and rank. plainConversionCost compares types by address, so two objects for
    // the same array type would count as different types.
    std::map<std::pair<const Type*, int>, const Type*> m_arrayTypes;
    // An unordered_map keeps its elements in place when it rehashes, so a Meaning may go on
    // pointing at a list here while others are added.
    std::unordered_map<std::string, Overloads> m_natives;
    std::unordered_map<std::string, Overloads> m_extensions;
    std::vector<FirstValue> m_firstValues;
    // Must be set before a Try is checked, because checkCatch dereferences it to test the named
    // type.
    const Type* m_exceptionType = nullptr;
    int m_selectorCount = 0;
    int m_declarationDepth = 0;
    int m_expressionDepth = 0;
    // There is just one, so bodies have to be checked one after another; starting a second inside
    // the first would mix their blocks, labels and exits.
    Body m_body;
    int m_line = 0; ///< Of the statement that is being checked.
};

} // namespace basic
