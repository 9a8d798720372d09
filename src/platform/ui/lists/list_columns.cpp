#include "platform/ui/lists/list_columns.h"

#include <algorithm>

namespace {

// Only "0" hides: neither a lack of room nor a drag may make a column vanish.
constexpr int kNarrowestSharedWidth = 24;
constexpr int kNarrowestDraggedWidth = 10;
constexpr double kLargestNumber = 30000;

struct Width {
    double pixels = 0;
    double shares = 0;
};

Width parse(const QString& entry, int availableWidth)
{
    const bool percent = entry.endsWith(u'%');
    const bool shared = entry.endsWith(u'*');
    bool valid = false;
    const double number = (percent || shared ? entry.chopped(1) : entry).toDouble(&valid);
    if (!valid || !(number >= 0 && number <= kLargestNumber))
        return {.shares = 1};
    if (shared)
        return {.shares = number};
    return {.pixels = percent ? number * availableWidth / 100 : number};
}

} // namespace

QStringList ListColumns::entries() const
{
    QStringList result = m_widthsText.split(u',');
    result.resize(count());
    for (auto& entry : result)
        entry = entry.trimmed().isEmpty() ? "*" : entry.trimmed();
    return result;
}

std::vector<int> ListColumns::edges(int availableWidth, const std::vector<int>& leastShared) const
{
    std::vector<Width> widths;
    Width total;
    for (const auto& entry : entries()) {
        const Width& width = widths.emplace_back(parse(entry, std::max(0, availableWidth)));
        total.pixels += width.pixels;
        total.shares += width.shares;
    }

    // Where no column shares the room, as after a drag of the only one that did, the last column that shows takes
    // what the others leave: a list whose box grows is filled, its columns before the last keep their widths, and a
    // list wider than its box keeps its widths.
    if (total.shares == 0 && total.pixels < availableWidth) {
        const auto last =
            std::ranges::find_if(widths.rbegin(), widths.rend(), [](const Width& width) { return width.pixels > 0; });
        if (last != widths.rend())
            last->pixels += availableWidth - total.pixels;
    }

    // Rounding the edges, not the widths, makes the columns fill the room exactly.
    std::vector<int> result{0};
    double edge = 0;
    for (size_t column = 0; column < widths.size(); ++column) {
        const Width& width = widths[column];
        edge += width.pixels;
        if (width.shares > 0) {
            const int least = std::max(kNarrowestSharedWidth, column < leastShared.size() ? leastShared[column] : 0);
            edge += std::max<double>(least, (availableWidth - total.pixels) * width.shares / total.shares);
        }
        result.push_back(qRound(edge));
    }
    return result;
}

void ListColumns::resize(int column, int width, int availableWidth, const std::vector<int>& leastShared)
{
    const auto before = edges(availableWidth, leastShared);
    QStringList texts = entries();
    for (int earlier = 0; earlier < column; ++earlier)
        if (texts[earlier].endsWith(u'*'))
            texts[earlier] = QString::number(before[earlier + 1] - before[earlier]);
    at(texts, column) = QString::number(std::max(width, kNarrowestDraggedWidth));
    m_widthsText = texts.join(u',');
}
