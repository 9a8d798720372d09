/*
 * Rewrites the ToUnicode map of a composite TrueType font after comparing its glyphs with the
 * installed font of the same name. The map is parsed into a sorted table, each entry of a single
 * code unit is turned into better text, and glyphs without text are then looked for by their
 * measures and outlines among the characters beyond the basic plane. The embedded program is
 * parsed by hand, the installed one is read through QRawFont, and both are brought to the same
 * units before they are compared. The PDF is changed in the last step alone, so an exception
 * before it leaves the font as it was.
 */
#include "platform/pdf_assembly/pdf_text_maps.h"

#include <QChar>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pdf_internal {

namespace {

bool isName(QPDFObjectHandle object, const char* name)
{
    return object.isName() && object.getName() == name;
}

// Glyph by glyph: the code units of the text that each glyph stands for.
using TextMap = std::map<uint32_t, std::u16string>;

// Empty digits count as 0. Text that does not start with a number, or a number too large, makes
// stoul throw, which ends the mending of this font in mendTextMap.
uint32_t hexNumber(const std::string& hex)
{
    return uint32_t(std::stoul(hex.empty() ? "0" : hex, nullptr, 16));
}

std::u16string hexText(const std::string& hex)
{
    std::u16string text;
    // Four digits make one UTF-16 unit, so "D83DDE00" gives the two halves of one surrogate pair.
    // Fewer than four digits at the end are dropped: "41" gives an empty text.
    for (size_t at = 0; at + 4 <= hex.size(); at += 4)
        text += char16_t(hexNumber(hex.substr(at, 4)));
    return text;
}

// The entries of a CMap's bfchar and bfrange sections; what else it says is the same for every map of this kind.
TextMap readTextMap(const std::string& cmap)
{
    std::vector<std::string> tokens;
    for (size_t at = 0; at < cmap.size();) {
        const char c = cmap[at];
        // A hex string keeps its opening bracket in the token, which later tells the string <BEEF>
        // from a word. The "<<" of a dictionary also makes such a token, up to the next ">";
        // outside the two kinds of section it has no effect.
        if (c == '<') {
            const size_t end = cmap.find('>', at);
            if (end == std::string::npos)
                break;
            tokens.push_back("<" + cmap.substr(at + 1, end - at - 1));
            at = end + 1;
        } else if (c == '[' || c == ']') {
            tokens.emplace_back(1, c);
            ++at;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            size_t end = at;
            while (end < cmap.size() && std::isalpha(static_cast<unsigned char>(cmap[end])))
                ++end;
            tokens.push_back(cmap.substr(at, end - at));
            at = end;
        } else {
            // Blanks, slashes and digits outside brackets are skipped, so the entry count in front
            // of "beginbfchar" makes no token.
            ++at;
        }
    }
    TextMap map;
    const auto hex = [](const std::string& token) { return token.size() > 1 && token[0] == '<'; };
    std::string section;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token == "beginbfchar" || token == "beginbfrange") {
            section = token;
        } else if (token == "endbfchar" || token == "endbfrange") {
            section.clear();
        } else if (section == "beginbfchar" && hex(token) && i + 1 < tokens.size() && hex(tokens[i + 1])) {
            // A later entry for the same code replaces the earlier one.
            map[hexNumber(token.substr(1))] = hexText(tokens[i + 1].substr(1));
            ++i;
        } else if (section == "beginbfrange" && hex(token) && i + 2 < tokens.size() && hex(tokens[i + 1])) {
            const uint32_t first = hexNumber(token.substr(1)), last = hexNumber(tokens[i + 1].substr(1));
            // A reversed range, or one of more than 65536 codes, ends the reading; the entries
            // found so far are kept.
            if (last < first || last - first > 0xFFFF)
                break;
            i += 2;
            if (hex(tokens[i])) {
                std::u16string text = hexText(tokens[i].substr(1));
                // The last code unit counts up along with the code: <0003> <0005> <0041> gives 3
                // as "A", 4 as "B" and 5 as "C".
                for (uint32_t code = first; code <= last && !text.empty(); ++code, ++text.back())
                    map[code] = text;
            } else if (tokens[i] == "[") {
                // An array gives each code a text of its own. The loop stops on the first token
                // that is not a hex string, normally the closing bracket, and the outer loop steps
                // over it.
                for (uint32_t code = first; ++i < tokens.size() && hex(tokens[i]); ++code)
                    map[code] = hexText(tokens[i].substr(1));
            }
        }
    }
    return map;
}

// Writes each entry singly, also those that came from a range. The table is sorted by code, so
// equal tables give equal bytes.
std::string writtenTextMap(const TextMap& map)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const auto hex4 = [](uint32_t value) {
        std::string text(4, '0');
        // Fills the digits from the right: 0x1F becomes "001F".
        for (int i = 3; i >= 0; --i, value >>= 4)
            text[size_t(i)] = kDigits[value & 0xF];
        return text;
    };
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A section of a CMap may hold at most 100 entries, so 250 glyphs are written as sections of
    // 100, 100 and 50.
    constexpr size_t kEntriesInASection = 100;
    for (auto entry = map.begin(); entry != map.end();) {
        const size_t count = std::min<size_t>(kEntriesInASection, size_t(std::distance(entry, map.end())));
        cmap += std::to_string(count) + " beginbfchar\n";
        for (size_t i = 0; i < count; ++i, ++entry) {
            cmap += "<" + hex4(entry->first) + "> <";
            // The units are written one after the other, so a surrogate pair comes out as one
            // string of eight digits.
            for (const char16_t unit : entry->second)
                cmap += hex4(unit);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The measures of a glyph in units of its font's em square.
struct Measures {
    // Heights count upwards from the baseline, as in the font program. The boxes of QRawFont count
    // downwards and are turned round before the comparison.
    double advance = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

// The glyphs of an embedded TrueType font program, as far as their measures go.
class EmbeddedFont {
public:
    // Where a needed table is missing, the units per em stay 0 and glyphCount() gives 0. A caller
    // that loops up to that count then never reaches the methods that dereference the tables
    // unchecked.
    explicit EmbeddedFont(std::string program) : m_data(std::move(program))
    {
        const auto head = table("head"), hhea = table("hhea"), maxp = table("maxp");
        if (!head || !hhea || !maxp || !table("loca") || !table("glyf") || !table("hmtx"))
            return;
        m_unitsPerEm = u16(*head + 18);
        m_longOffsets = u16(*head + 50) != 0;
        m_glyphCount = u16(*maxp + 4);
        m_metricCount = u16(*hhea + 34);
    }

    int glyphCount() const { return m_unitsPerEm > 0 ? m_glyphCount : 0; }
    int unitsPerEm() const { return m_unitsPerEm; }

    // The glyph has to be below glyphCount(), since the table lookups here are not tested again.
    std::optional<Measures> measures(int glyph) const
    {
        const size_t loca = *table("loca"), glyf = *table("glyf"), hmtx = *table("hmtx");
        // Short offsets are stored halved: an entry of 50 means byte 100. The entry after a
        // glyph's own marks its end.
        const size_t start = m_longOffsets ? u32(loca + 4 * size_t(glyph)) : 2 * size_t(u16(loca + 2 * size_t(glyph)));
        const size_t end =
            m_longOffsets ? u32(loca + 4 * size_t(glyph) + 4) : 2 * size_t(u16(loca + 2 * size_t(glyph) + 2));
        // The header of a glyph takes 10 bytes, the contour count and the four bounds. A glyph
        // without an outline, such as a blank, has start equal to end and gives no measures, so no
        // match is sought for it.
        if (end < start + 10 || m_metricCount == 0)
            return std::nullopt;
        Measures measures;
        // Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 uses entry
        // 2.
        measures.advance = u16(hmtx + 4 * size_t(std::min(glyph, m_metricCount - 1)));
        measures.left = s16(glyf + start + 2);
        measures.bottom = s16(glyf + start + 4);
        measures.right = s16(glyf + start + 6);
        measures.top = s16(glyf + start + 8);
        return measures;
    }

    // The points on the outline of a simple glyph; none for a composite one, which the toolkit does not write.
    std::vector<QPointF> pointsOnTheOutline(int glyph) const
    {
        const size_t loca = *table("loca"), glyf = *table("glyf");
        const size_t start =
            glyf + (m_longOffsets ? u32(loca + 4 * size_t(glyph)) : 2 * size_t(u16(loca + 2 * size_t(glyph))));
        const int contours = s16(start);
        if (contours <= 0)
            return {};
        // The list of contour ends holds the index of each contour's last point, so the last entry
        // plus one is the number of points.
        const int pointCount = u16(start + 10 + 2 * size_t(contours - 1)) + 1;
        size_t at = start + 10 + 2 * size_t(contours);
        // Steps over the length of the hinting instructions and the instructions themselves, to
        // where the flags begin.
        at += 2 + size_t(u16(at));
        std::vector<uint32_t> flags;
        while (int(flags.size()) < pointCount && at < m_data.size()) {
            const uint32_t flag = byte(at++);
            flags.push_back(flag);
            constexpr uint32_t kRepeated = 8;
            // A repeat flag is followed by a byte that says how many more points have the same
            // flag.
            for (uint32_t repeat = flag & kRepeated ? byte(at++) : 0; repeat > 0; --repeat)
                flags.push_back(flag);
        }
        // Cuts a repeat that runs too far and fills missing flags with 0, so that there is exactly
        // one flag for each point.
        flags.resize(size_t(pointCount));
        const auto coordinates = [&](uint32_t shortFlag, uint32_t sameFlag) {
            std::vector<int> values;
            int value = 0;
            for (const uint32_t flag : flags) {
                // A short step is one byte, whose sign the second flag gives: from 20, a byte of 5
                // leads to 25 with the flag and to 15 without it. For a long step the second flag
                // means that the value stays and no bytes are stored.
                if (flag & shortFlag) {
                    const int step = int(byte(at++));
                    value += flag & sameFlag ? step : -step;
                } else if (!(flag & sameFlag)) {
                    value += s16(at);
                    at += 2;
                }
                values.push_back(value);
            }
            return values;
        };
        // Both calls move the same read position, and the program stores all x steps before the y
        // steps, so their order must stay.
        const auto xs = coordinates(0x02, 0x10);
        const auto ys = coordinates(0x04, 0x20);
        // Between two control points the point on the outline is implied: it lies half-way.
        std::vector<QPointF> points;
        for (int contour = 0, first = 0; contour < contours; ++contour) {
            const int last = std::min(u16(start + 10 + 2 * size_t(contour)), pointCount - 1);
            for (int i = first; i <= last; ++i) {
                // A contour is closed, so the neighbour of its last point is its first.
                const int next = i == last ? first : i + 1;
                const bool on = flags[size_t(i)] & 0x01, nextOn = flags[size_t(next)] & 0x01;
                // A control point next to a point on the outline adds nothing. Two control points
                // in a row, at (0, 0) and (10, 4), add (5, 2).
                if (on)
                    points.emplace_back(xs[size_t(i)], ys[size_t(i)]);
                else if (!nextOn)
                    points.emplace_back((xs[size_t(i)] + xs[size_t(next)]) / 2.0,
                                        (ys[size_t(i)] + ys[size_t(next)]) / 2.0);
            }
            first = last + 1;
        }
        return points;
    }

private:
    std::optional<size_t> table(const char* tag) const
    {
        const int count = u16(4);
        for (int i = 0; i < count; ++i) {
            // The directory starts after 12 bytes and has 16 for each table, with the table's
            // offset at byte 8. A record that would start past the end of the data makes compare
            // throw, and the font's map then stays as it is.
            const size_t record = 12 + 16 * size_t(i);
            if (m_data.compare(record, 4, tag) == 0)
                return size_t(u32(record + 8));
        }
        return std::nullopt;
    }
    // Bytes past the end read as 0, so a truncated program gives wrong measures instead of a read
    // outside the data. The wider numbers are put together from this one, the high byte first.
    uint32_t byte(size_t at) const { return at < m_data.size() ? static_cast<unsigned char>(m_data[at]) : 0; }
    int u16(size_t at) const { return int(byte(at) << 8 | byte(at + 1)); }
    // The way through 16 bits brings the sign back: 0xFFFE becomes -2.
    int s16(size_t at) const { return int(int16_t(uint16_t(u16(at)))); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2)); }

    std::string m_data;
    int m_unitsPerEm = 0;
    bool m_longOffsets = false;
    int m_glyphCount = 0;
    int m_metricCount = 0;
};

// The installed font of that PostScript name, at the size of its em square, so that its measures are in its units.
std::optional<QRawFont> installedFont(const std::string& postScriptName)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    QString file;
    FcChar8* value = nullptr;
    // The string belongs to the font set, so it is copied before the set is destroyed. Where
    // several fonts have the name, the first in the list is taken.
    if (set && set->nfont > 0 && FcPatternGetString(set->fonts[0], FC_FILE, 0, &value) == FcResultMatch)
        file = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (file.isEmpty())
        return std::nullopt;
    // The size of 12 is only a start, since the units per em are known once the font is loaded.
    // Hinting would move the outline's points away from those in the embedded program.
    QRawFont font(file, 12, QFont::PreferNoHinting);
    if (!font.isValid() || font.unitsPerEm() <= 0)
        return std::nullopt;
    font.setPixelSize(font.unitsPerEm());
    return font;
}

// Gives 0, the missing glyph, both where the font lacks the character and where it does not give
// exactly one glyph. There is room for two because a character beyond the basic plane is two
// UTF-16 units.
quint32 glyphOf(const QRawFont& font, char32_t code)
{
    const QString text = QString::fromUcs4(&code, 1);
    quint32 glyphs[2] = {};
    int count = 2;
    return font.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count) && count == 1 ? glyphs[0] : 0;
}

bool isPrivate(char32_t code)
{
    // The private area of the basic plane; those of the higher planes are not counted.
    return code >= 0xE000 && code <= 0xF8FF;
}

bool isControl(char32_t code)
{
    // Covers the tab and the other codes below the blank, as well as 0x7F to 0x9F.
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// A ligature of the presentation forms as the letters that it joins: "ﬁ" as "fi".
std::u16string lettersOf(char32_t code)
{
    const QString text = QString::fromUcs4(&code, 1);
    // The range keeps other characters whole that could be taken apart too: an ellipsis, U+2026,
    // stays one character and does not become three dots.
    if (code >= 0xFB00 && code <= 0xFB4F && QChar::decompositionTag(code) == QChar::Compat)
        return QChar::decomposition(code).toStdU16String();
    return text.toStdU16String();
}

// The installed font, and which characters give each of its glyphs.
class InstalledGlyphs {
public:
    // The two tables are filled on first use, since each means asking the font for tens of
    // thousands of characters.
    explicit InstalledGlyphs(QRawFont font) : m_font(std::move(font)) {}

    // The text of a glyph that the toolkit gave as `code`, which may be a private or control character that the font
    // gives the glyph of a character of its own.
    std::u16string textOf(char32_t code)
    {
        if (isPrivate(code) || isControl(code)) {
            readBasicPlane();
            // Equal keys keep the order in which they were added, so the lowest ordinary character
            // wins: a tab that shares its glyph with U+0020 reads as a blank. A code without a
            // glyph looks up 0, which is never stored, and falls through to the code itself.
            const auto [first, last] = m_basic.equal_range(glyphOf(m_font, code));
            for (auto each = first; each != last; ++each)
                if (!isPrivate(each->second) && !isControl(each->second))
                    return lettersOf(each->second);
        }
        return lettersOf(code);
    }

    // The one character beyond the basic plane whose glyph has these measures and whose outline passes through these
    // points, in units of an em square of that size. The toolkit writes a glyph anew from its outline, which keeps
    // the points where the outline's lines and curves meet.
    std::optional<char32_t> beyondBasicPlane(const Measures& wanted, const std::vector<QPointF>& points, int unitsPerEm)
    {
        readBeyondBasicPlane();
        // Brings the installed font to the embedded one's units: with 1000 units against 2048 the
        // scale is about 0.49 and the tolerance about 2.49, which leaves room for rounding on both
        // sides.
        const double scale = double(unitsPerEm) / m_font.unitsPerEm();
        const double tolerance = 2 + scale;
        // The best, where it is clearly better than the next.
        constexpr double kNearlyAll = 0.9, kClearly = 0.03;
        std::optional<char32_t> best;
        double bestShare = 0, nextShare = 0;
        for (const auto& [glyph, code] : m_beyond) {
            const QRectF box = m_font.boundingRect(glyph);
            const auto advances = m_font.advancesForGlyphIndexes(QList<quint32>{glyph});
            const Measures measures{advances.isEmpty() ? 0 : advances.first().x() * scale, box.left() * scale,
                                    -box.bottom() * scale, box.right() * scale, -box.top() * scale};
            const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
            // The measures are compared first, so that the costlier comparison of outlines is made
            // for few glyphs.
            if (!near(measures.advance, wanted.advance) || !near(measures.left, wanted.left) ||
                !near(measures.bottom, wanted.bottom) || !near(measures.right, wanted.right) ||
                !near(measures.top, wanted.top))
                continue;
            const double share = sharedPoints(meetingPoints(m_font.pathForGlyph(glyph), scale), points, tolerance);
            // The former best becomes the runner-up. An equal share goes to the other branch, so
            // two glyphs of the same shape end with no lead between them.
            if (share > bestShare) {
                nextShare = bestShare;
                bestShare = share;
                best = code;
            } else {
                nextShare = std::max(nextShare, share);
            }
        }
        // Shares of 0.97 and 0.60 give a match; 0.97 and 0.95 give none, as the lead is under
        // 0.03. No text is preferred to a doubtful one.
        if (bestShare < kNearlyAll || bestShare - nextShare < kClearly)
            return std::nullopt;
        return best;
    }

private:
    // The points where the outline's lines and curves meet, in units of an em square of that size.
    static std::vector<QPointF> meetingPoints(const QPainterPath& outline, double scale)
    {
        std::vector<QPointF> meetings;
        for (int i = 0; i < outline.elementCount(); ++i) {
            const QPainterPath::Element element = outline.elementAt(i);
            const bool last = i + 1 == outline.elementCount();
            // A curve is stored as three elements: two control points and its end. The first is
            // known by its type, the second by the data element that follows it; the end is
            // followed by something else and is kept.
            if (element.type == QPainterPath::CurveToElement ||
                (!last && outline.elementAt(i + 1).type == QPainterPath::CurveToDataElement))
                continue;
            // The path counts downwards, the embedded points upwards, hence the sign.
            meetings.emplace_back(element.x * scale, -element.y * scale);
        }
        return meetings;
    }

    // How far the two sets of points are one: the lesser of the share of each that the other has. The toolkit drops a
    // point that lies about half-way between its neighbours, so that a few are missing even from the glyph's own; and
    // both ways, since an outline that is part of another (a face's circle, a circle alone) has all its points there.
    static double sharedPoints(const std::vector<QPointF>& meetings, const std::vector<QPointF>& points,
                               double tolerance)
    {
        const auto shareOf = [&](const std::vector<QPointF>& these, const std::vector<QPointF>& among) {
            const auto found = std::count_if(these.begin(), these.end(), [&](const QPointF& point) {
                return std::any_of(among.begin(), among.end(), [&](const QPointF& each) {
                    return std::abs(each.x() - point.x()) <= tolerance && std::abs(each.y() - point.y()) <= tolerance;
                });
            });
            // An empty set shares nothing. A composite glyph, for which no points are read,
            // therefore matches no character.
            return these.empty() ? 0.0 : double(found) / double(these.size());
        };
        // A circle of 8 points inside a face of 40 has shares of 1.0 and 0.2, and counts as 0.2.
        return std::min(shareOf(meetings, points), shareOf(points, meetings));
    }

    void readBasicPlane()
    {
        if (std::exchange(m_basicRead, true))
            return;
        // Surrogates are halves of characters and are left out. All the characters of a glyph are
        // kept, since textOf() needs the others when the first is a private or control one.
        for (char32_t code = 0; code <= 0xFFFF; ++code)
            if (!(code >= 0xD800 && code <= 0xDFFF))
                if (const quint32 glyph = glyphOf(m_font, code))
                    m_basic.emplace(glyph, code);
    }

    void readBeyondBasicPlane()
    {
        if (m_beyondRead)
            return;
        m_beyondRead = true;
        // Goes through planes 1 and 2. A glyph keeps its lowest code alone, so that several
        // characters with one glyph do not compete with each other in the search.
        for (char32_t code = 0x10000; code <= 0x2FFFF; ++code)
            if (const quint32 glyph = glyphOf(m_font, code); glyph && !m_beyond.count(glyph))
                m_beyond.emplace(glyph, code);
    }

    QRawFont m_font;
    bool m_basicRead = false;
    std::multimap<quint32, char32_t> m_basic;
    bool m_beyondRead = false;
    std::map<quint32, char32_t> m_beyond;
};

// A character beyond the basic plane becomes two units: U+1F600 gives D83D DE00.
std::u16string utf16Of(char32_t code)
{
    return QString::fromUcs4(&code, 1).toStdU16String();
}

void mendTextMapOf(QPDFObjectHandle font)
{
    if (!font.isDictionary() || !isName(font.getKey("/Subtype"), "/Type0"))
        return;
    QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!toUnicode.isStream() || !descendants.isArray() || descendants.getArrayNItems() != 1)
        return;
    QPDFObjectHandle described = descendants.getArrayItem(0);
    QPDFObjectHandle descriptor = described.getKey("/FontDescriptor");
    QPDFObjectHandle baseFont = described.getKey("/BaseFont");
    if (!isName(described.getKey("/Subtype"), "/CIDFontType2") || !descriptor.isDictionary() || !baseFont.isName())
        return;
    // The codes of the map are used below as glyph numbers of the embedded program, which an
    // explicit mapping to other glyphs would make wrong. A missing entry means identity.
    QPDFObjectHandle identity = described.getKey("/CIDToGIDMap");
    if (!identity.isNull() && !isName(identity, "/Identity"))
        return;

    const auto cmapData = toUnicode.getStreamData(qpdf_dl_generalized);
    const TextMap before =
        readTextMap(std::string(reinterpret_cast<const char*>(cmapData->getBuffer()), cmapData->getSize()));
    // Drops the slash and, where there is one, the subset tag, since the installed font has
    // neither: "/ABCDEF+Name" becomes "Name".
    std::string name = baseFont.getName().substr(1);
    if (name.size() > 7 && name[6] == '+')
        name = name.substr(7);
    std::optional<InstalledGlyphs> installed;
    if (auto raw = installedFont(name))
        installed.emplace(*raw);

    TextMap after;
    for (const auto& [glyph, text] : before) {
        // Entries that are empty or have several units are taken over unchanged. The others are a
        // single unit, so text[0] is the whole of them.
        if (text.size() != 1)
            after[glyph] = text;
        else if (installed)
            after[glyph] = installed->textOf(text[0]);
        else
            after[glyph] = lettersOf(text[0]);
    }
    QPDFObjectHandle program = descriptor.getKey("/FontFile2");
    if (installed && program.isStream()) {
        const auto data = program.getStreamData(qpdf_dl_generalized);
        const EmbeddedFont embedded(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
        // Glyph 0 stands for missing characters and gets no text.
        for (int glyph = 1; glyph < embedded.glyphCount(); ++glyph) {
            const auto entry = after.find(uint32_t(glyph));
            // A glyph is looked for where it has no entry or one that is just U+0000; other text
            // is never overwritten.
            if (entry != after.end() && !(entry->second.size() == 1 && entry->second[0] == 0))
                continue;
            if (const auto measures = embedded.measures(glyph))
                if (const auto code = installed->beyondBasicPlane(*measures, embedded.pointsOnTheOutline(glyph),
                                                                  embedded.unitsPerEm()))
                    after[uint32_t(glyph)] = utf16Of(*code);
        }
    }
    // An unchanged table leaves the stream alone. The null filter and parameters go with the new
    // text, which is not compressed.
    if (after != before)
        toUnicode.replaceStreamData(writtenTextMap(after), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

} // namespace

void mendTextMap(QPDFObjectHandle font)
{
    // The stream is replaced in the last step of mendTextMapOf(), so an exception from reading the
    // map or the font program comes before any change, and the caller can go on with its next
    // font.
    try {
        mendTextMapOf(font);
    } catch (const std::exception&) {
        // A map that cannot be read stays as it is: the file is as good as the toolkit wrote it.
    }
}

} // namespace pdf_internal
