// Cuts a source into tokens. Comments and continued lines are gone afterwards; keywords are ordinary words.
#pragma once

#include "platform/basic/script_location.h"

#include <QString>

#include <string>
#include <vector>

namespace basic {

enum class TokenKind : quint8 { Word, Symbol, Directive, Integer, Real, Color, Text, OpenText, Invalid, LineEnd, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string key;      ///< A word, symbol or directive in lower case; empty for all other kinds.
    QStringView spelling; ///< Points into the source.
    ScriptLocation where;
    qint64 integer = 0;
    double real = 0;

    bool is(std::string_view other) const { return key == other; }

    /// The value of a text literal.
    QString text() const;
};

/// The last two tokens are always a line end and the end. The source must outlive the tokens.
std::vector<Token> tokenize(QStringView source);

} // namespace basic
