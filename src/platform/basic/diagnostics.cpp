/*
 * Puts the recorded messages into source order and drops repeats, working on a copy so that the
 * record itself stays as it was.
 */
#include "platform/basic/diagnostics.h"

#include <algorithm>

namespace basic {

std::vector<Diagnostic> Diagnostics::sorted() const
{
    // False sorts before true, so at one position errors precede warnings. Details are left out,
    // so two messages that differ only there count as one, and the stable sort keeps the one
    // recorded first.
    const auto key = [](const Diagnostic& d) { return std::tuple(d.where.Line, d.where.Column, !d.isError, d.number); };
    std::vector<Diagnostic> result = m_all;
    std::stable_sort(result.begin(), result.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    const auto same = [&](const auto& a, const auto& b) { return key(a) == key(b); };
    result.erase(std::unique(result.begin(), result.end(), same), result.end());
    return result;
}

} // namespace basic
