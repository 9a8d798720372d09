// How the RTF reader takes the parameter of a control word: as bytes of the lexer's text, and as a number kept within
// bounds that no document needs to pass.
#pragma once

#include "richtext/rtf/rtf_lexer.h"

#include <algorithm>
#include <string_view>

namespace rtf_parameters {

inline std::string_view viewOf(const RTFLexer& lexer, const RTFLexer::StringRef& ref)
{
    if (ref.Length <= 0)
        return {};
    return {lexer.bytes() + ref.Start, size_t(ref.Length)};
}

// Values of parameters that no document needs kept small, so that nothing computed from them overflows.
inline qint64 bounded(qint64 value, qint64 limit = 1'000'000'000)
{
    return std::clamp(value, -limit, limit);
}

inline qint64 roundHalfAway(double value)
{
    return qint64(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace rtf_parameters
