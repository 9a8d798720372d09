// The syntax tree: a script as it was written, before any name is resolved. Names are the tokens themselves.
#pragma once

#include "platform/basic/syntax/lexer.h"

#include <deque>
#include <optional>

namespace basic::ast {

using Name = const Token*;
using Path = std::vector<Name>; ///< `Outer.Inner.Name`

struct TypeName {
    Path path;    ///< Empty where no type was written.
    int rank = 0; ///< Dimensions of an array; 0 for a single value.
};

enum class Operator : quint8 {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntegerDivide,
    Modulo,
    Power,
    And,
    Or,
    Xor,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Is,
    Not,
    Negate,
};

struct Expression {
    enum Kind : quint8 {
        Literal,     ///< token
        Identifier,  ///< token
        Member,      ///< left.token
        Call,        ///< left(arguments): a call or a subscript
        Unary,       ///< op left
        Binary,      ///< left op right
        New,         ///< New type(arguments)
        IsA,         ///< left IsA type
        Cast,        ///< CType(left, type)
        AddressOf,   ///< token left, where token tells strong from weak
        Conditional, ///< If(arguments)
        ArrayOf,     ///< Array(arguments)
        RaiseEvent,  ///< RaiseEvent token(arguments)
        Self,        ///< token: Self or Me
        Super,
    };

    Kind kind = Literal;
    Operator op = Operator::Add;
    int height = 1;
    ScriptLocation where;
    Name token = nullptr;
    const Expression* left = nullptr;
    const Expression* right = nullptr;
    std::vector<const Expression*> arguments;
    TypeName type;
};
using Expressions = std::vector<const Expression*>;

/// A variable, constant, parameter, field or enumerator.
struct Variable {
    Name name = nullptr;
    TypeName type;
    Expressions bounds;
    const Expression* value = nullptr;
    const Expression* length = nullptr; ///< `As String * length`
    bool byRef = false;
    bool optional = false;
    bool paramArray = false;
    bool assigns = false;
    bool extends = false;
};

struct Statement;
using Block = std::vector<const Statement*>;

/// One test of a Case: `value`, `Is < value` or `value To upper`.
struct CaseTest {
    Operator op = Operator::Equal;
    const Expression* value = nullptr;
    const Expression* upper = nullptr;
};

/// A branch of an If, a Select Case or a Try. An Else has neither condition nor tests.
struct Branch {
    const Expression* condition = nullptr;
    std::vector<CaseTest> tests;
    Variable caught;
    Block body;
};

struct Statement {
    enum Kind : quint8 {
        Dim,           ///< variables
        Static,        ///< variables
        Const,         ///< variables
        Redim,         ///< target
        Assign,        ///< target = value
        Invoke,        ///< value
        Discard,       ///< Call value
        If,            ///< branches
        Select,        ///< value, branches
        For,           ///< target (or variables) = value To limit Step step
        ForEach,       ///< target (or variables) In value
        While,         ///< value
        Do,            ///< Until value ... Until limit
        Exit,          ///< name: the kind of block, target: a counter
        Continue,      ///< as Exit
        Return,        ///< value
        Try,           ///< body, branches, finally
        Raise,         ///< value
        Label,         ///< name
        GoTo,          ///< name
        AddHandler,    ///< target, value
        RemoveHandler, ///< target, value
        Unused,        ///< target
    };

    Kind kind = Invoke;
    bool countsDown = false;
    bool coversBody = false; ///< A Try that stands for the Exception blocks at the end of a body.
    ScriptLocation where;
    Name name = nullptr;
    const Expression* target = nullptr;
    const Expression* value = nullptr;
    const Expression* limit = nullptr;
    const Expression* step = nullptr;
    std::vector<Variable> variables;
    std::vector<Branch> branches;
    Block body;
    Block finally;
};

enum class Access : quint8 { Default, Public, Protected, Private, Global };

struct Declaration {
    enum Kind : quint8 {
        Procedure,
        Event,
        Delegate,
        Property,
        Field,
        Constant,
        Class,
        Interface,
        Module,
        Enum,
        Structure,
    };

    Kind kind = Procedure;
    Access access = Access::Default;
    bool shared = false;
    Name name = nullptr;
    std::optional<QString> deprecated; ///< Holds the replacement, if the attribute names one.
    TypeName type;                     ///< The result, a property's type, a class's base or an enum's integer type.
    std::vector<Variable> variables;   ///< Parameters, enumerators, a structure's fields, or the field or constant.
    std::vector<Path> implements;      ///< Interfaces; for a procedure, methods of interfaces.
    Name handles = nullptr;
    Block body;
    std::optional<Block> getter;
    std::optional<Block> setter;
    std::vector<const Declaration*> members;
};

/// Owns the nodes side by side, so that freeing a deep tree does not recurse.
struct Script {
    std::vector<Token> tokens;
    std::vector<const Declaration*> declarations;
    Block main;

    std::deque<Expression> expressionPool;
    std::deque<Statement> statementPool;
    std::deque<Declaration> declarationPool;
};

} // namespace basic::ast
