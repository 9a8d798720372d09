// Names and the places where they are declared.
#pragma once

#include "platform/basic/check/typed_tree.h"

#include <unordered_map>

namespace basic {

/// For work that is done on first demand and must notice when it depends on itself.
enum class Progress : quint8 { Waiting, Busy, Done };

struct Symbol {
    enum Kind : quint8 { Variable, Constant, Procedures, Type, Module };

    Kind kind = Variable;
    Scope* owner = nullptr;
    const ast::Declaration* declaration = nullptr;

    basic::Variable* variable = nullptr;
    std::vector<Procedure*> overloads;
    Scope* members = nullptr; ///< Of a type or a module.

    const ast::Variable* definition = nullptr; ///< Of a constant.
    const Node* constant = nullptr;
    Progress evaluation = Progress::Waiting;
};

struct Scope {
    enum Kind : quint8 { Script, Module, Type, Block };

    /// Here or, in a class or an interface, inherited.
    Symbol* findMember(const std::string& key) const;
    /// Here or further out.
    Symbol* find(const std::string& key) const;
    bool isWithin(const Scope& other) const;
    bool isWithinSubclassOf(const Scope& other) const;

    Kind kind = Block;
    Scope* parent = nullptr;
    std::unordered_map<std::string, Symbol*> symbols;

    // Of types and modules.
    const ast::Declaration* declaration = nullptr;
    basic::Type* type = nullptr;
    std::vector<Scope*> ancestors;        ///< Base classes, nearest first, or aggregated interfaces.
    std::vector<Procedure*> procedures;   ///< Its own.
    std::vector<Procedure*> initializers; ///< Those that give fields their first values, the base's first.
    QHash<int, int> implementations;      ///< From the selector of an interface to that of the class.
    int nesting = 0;                      ///< How deep structures lie within this structure.
    Progress linking = Progress::Waiting;
    Progress layout = Progress::Waiting;
};

} // namespace basic
