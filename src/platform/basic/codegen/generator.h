// Turns the typed tree of one procedure into bytecode.
//
// Registers are handed out like a stack: arguments, then the variables of the open blocks, then temporaries. Between
// statements no register above the variables holds a cell, which is what makes destructors run at once.
#pragma once

#include "platform/basic/check/typed_tree.h"
#include "platform/basic/diagnostics.h"

#include <unordered_map>

namespace basic {

/// Reports a function that the machine could not run, since its registers would not fit on the stack.
void generateCode(const TypedScript& script, Program& program, Diagnostics& diagnostics);

class Generator {
public:
    Generator(Program& program, const Procedure& procedure);

    Function generate();

private:
    struct Label {
        int position = -1;
        std::vector<int> waiting;
    };

    struct Range {
        int first = 0;
        int count = 0;
    };

    /// A statement that a jump may leave.
    struct Open {
        const Statement* statement;
        int top;
        Label* finally = nullptr;
        int returnAddress = 0; ///< For the Finally block; the register after it keeps a result meanwhile.
    };

    struct Labels {
        Label exit;
        Label next; ///< Where Continue goes, or a GoTo.
    };

    // Registers, instructions and statements: generator.cpp
    int here() const { return int(m_function.code.size()); }
    void put(Op op, int a = 0, int b = 0, int c = 0, int d = 0);
    void jump(Op op, Label& target, int a = 0, int b = 0);
    void place(Label& label);
    int allocate(bool holdsCell);
    Range cellsFrom(int first) const;
    void clear(Range range);
    Range releaseFrom(int first);

    void statement(const Statement& statement);
    void block(const Statement& block);
    void branchInLine(int line, const Node& condition, bool when, Label& target);
    void choice(const Statement& statement);
    void loop(const Statement& statement);
    void guarded(const Statement& statement);
    void leave(const Statement* destination, bool zeroRegisters);
    void giveBack(const Node* result);

    // generate_expressions.cpp
    std::optional<int> registerOf(const Node& node) const;
    int operand(const Node& node, bool mustKeepValue = false);
    int push(const Node& node);
    int pushAll(const Nodes& nodes);
    void evaluate(const Node& node, int target);
    void discard(const Node& node);
    void constant(const Node& node, int target);
    void variable(const Variable& variable, int target);
    std::pair<int, int> arrayAndIndex(const Node& element, bool mustKeepValue);
    void operation(const Node& node, int target);
    void assignment(const Node& place, const Node& value);
    void reference(const Node& place, int target);
    void call(const Node& node, int target);
    void select(const Node& node, int target);
    void branch(const Node& condition, bool when, Label& target);
    bool branchOnComparison(const Node& condition, bool when, Label& target);

    Program& m_program;
    const Procedure& m_procedure;
    const bool m_isMain;
    Function m_function;
    int m_top = 0;
    int m_line = 0;
    std::vector<bool> m_holdsCell;
    std::unordered_map<const Variable*, int> m_registers;
    std::unordered_map<const Statement*, Labels> m_labels;
    std::vector<Open> m_open;
};

} // namespace basic
