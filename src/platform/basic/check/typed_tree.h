// What the checker hands to the code generator: every name resolved, every conversion spelled out, and the many forms
// of the language reduced to a few.
#pragma once

#include "platform/basic/runtime/program.h"
#include "platform/basic/syntax/tree.h"

namespace basic {

struct Procedure;
struct Scope;

struct Variable {
    enum Storage : quint8 { Local, Global, Field };

    const Type* type = nullptr;
    Storage storage = Local;
    int index = 0; ///< Of a global or a field.
    bool byRef = false;
    bool used = false;
    qint64 byteLimit = 0; ///< Of a text in a structure.
    ast::Name name = nullptr;
};

struct Node {
    enum Kind : quint8 {
        Constant,      ///< value or text
        Variable,      ///< variable
        Field,         ///< variable of the operand
        Element,       ///< array, subscripts
        Operation,     ///< op on one or two operands
        Join,          ///< texts
        Call,          ///< procedure; a receiver is the first operand
        CallMethod,    ///< the same, through the receiver's class
        CallDelegate,  ///< delegate, arguments
        CallIntrinsic, ///< intrinsic
        And,           ///< stops at the first false operand
        Or,
        Conditional, ///< condition, then, else
        Reference,   ///< to a Variable, Field or Element, as a ByRef argument
        Assign,      ///< place, value
        Let,         ///< variable = first operand; runs the others; gives the variable
    };

    Kind kind = Constant;
    Op op = Op::Halt;
    bool hasEffects = false; ///< Evaluating it may change variables.
    const Type* type = nullptr;
    Word value;
    QString text;
    const basic::Variable* variable = nullptr;
    const Procedure* procedure = nullptr;
    Intrinsic intrinsic = nullptr;
    std::vector<const Node*> operands;

    bool isConstant() const { return kind == Constant; }
    bool isPlace() const { return kind == Variable || kind == Field || kind == Element; }
};
using Nodes = std::vector<const Node*>;

struct Statement {
    enum Kind : quint8 {
        Evaluate, ///< value
        Declare,  ///< variable = value
        Block,    ///< children
        If,       ///< arms
        Loop,     ///< while value: body, leave if `until`, step. Each of the three expressions may be absent.
        Exit,     ///< target
        Continue, ///< target
        Return,   ///< value, if any
        Try,      ///< body; handler, with the exception in variable; finally
        Raise,    ///< value
        Label,    ///< target is its block
        GoTo,     ///< target is the label
    };

    struct Arm {
        const Node* condition; ///< Null for Else.
        const Statement* body;
        int line = 0; ///< Of the condition, if it has one of its own.
    };

    Kind kind = Block;
    int line = 0; ///< 0 for what stands in no line of the script.
    int untilLine = 0;
    const Node* value = nullptr;
    const Node* until = nullptr;
    const Node* step = nullptr;
    const Variable* variable = nullptr;
    const Statement* target = nullptr;
    const Statement* body = nullptr;
    const Statement* handler = nullptr;
    const Statement* finally = nullptr;
    std::vector<const Statement*> children;
    std::vector<Arm> arms;
};

/// Anything that can be called by name, whether the script, the library or the host provides it.
struct Procedure {
    enum Role : quint8 { Ordinary, Constructor, Destructor, Initializer, Accessor, Event };

    struct Parameter {
        const Type* type = nullptr;
        bool byRef = false;
        bool takesAnyText = false;
        const ast::Variable* source = nullptr;

        bool isOptional() const { return source && source->optional; }
        bool isParamArray() const { return source && source->paramArray; }
    };

    Role role = Ordinary;
    std::vector<Parameter> parameters;
    const Type* result = primitive(TypeKind::Void);
    const Type* receiver = nullptr; ///< The class or interface of an instance method.
    bool assigns = false;
    bool extends = false;
    const ScriptFunction* native = nullptr;
    int function = -1; ///< Its place in the program, if it has code there.
    int selector = -1; ///< Shared by a method and those that override it.

    Scope* scope = nullptr;
    const ast::Declaration* declaration = nullptr;
    const ast::Block* source = nullptr;
    const Variable* handler = nullptr; ///< The hidden field in which an event keeps its delegate.

    std::vector<Variable*> arguments; ///< The receiver first.
    const Statement* body = nullptr;
};

struct TypedScript {
    std::vector<Procedure*> functions; ///< In the program's order.

    std::deque<Node> nodePool;
    std::deque<Statement> statementPool;
    std::deque<Variable> variablePool;
    std::deque<Procedure> procedurePool;
};

} // namespace basic
