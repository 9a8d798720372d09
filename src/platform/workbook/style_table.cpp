/*
 * Keeps a template's font and cell format records as raw bytes and puts new entries behind them as
 * objects, which are encoded when the table is written. An index is therefore the count of stored
 * entries plus the position in the new list, with one number skipped for fonts. read() comes
 * first: the default font lookups need at least one stored font and a stored format 15. Colours
 * are palette slots plus 8, and a bitset of slots in use keeps packColor() from redefining one
 * that something already shows.
 */
#include "platform/workbook/style_table.h"

#include <algorithm>

namespace xls {

namespace {

constexpr int kFirstPaletteColor = 8;
constexpr int kBasicColorCount = 8; // Number formats name these ("[Red]"), so they are never redefined.
constexpr int kSystemForeground = 64, kSystemBackground = 65, kSystemText = 0x7FFF;
constexpr int kMissingFontIndex = 4; // The format skips it.
constexpr size_t kMaxFonts = 512, kMaxFormats = 4050;
constexpr int kFontNameOffset = 14, kMaxFontName = 31, kMaxFontSize = 409;

constexpr std::array<QRgb, 56> kStandardPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Lets through 8 to 63, the values that name a palette slot; anything else, such as an unset 0,
// becomes the given automatic colour.
int colorOr(int color, int automatic)
{
    return color >= kFirstPaletteColor && color < kSystemForeground ? color : automatic;
}

int distance(QRgb a, QRgb b)
{
    const int red = qRed(a) - qRed(b), green = qGreen(a) - qGreen(b), blue = qBlue(a) - qBlue(b);
    return red * red + green * green + blue * blue;
}

// Patches the height and replaces everything from byte 14 on, so the other attributes of a
// template's font survive. The name is cut to 31 characters and always stored wide: "Arial" gives
// 14 + 1 + 1 + 10 = 26 bytes. A size of 500 is stored as 409 * 20 = 8180.
void setNameAndSize(Record& font, const QString& name, int size)
{
    const auto fitting = name.left(kMaxFontName);
    patch(font.data, 0, Writer().u16(std::clamp(size, 1, kMaxFontSize) * kTwipsPerPoint));
    font.data.truncate(kFontNameOffset);
    font.data += Writer().u8(int(fitting.size())).u8(true).characters(fitting, true).bytes;
}

Record encodeFont(const WorkbookFont& font)
{
    constexpr int kNormalWeight = 400, kBoldWeight = 700;
    Writer out;
    // The first field is the height, left at 0 until setNameAndSize() fills it in. The fields up
    // to the name must add up to kFontNameOffset, because the name is attached there.
    out.u16(0).u16(0).u16(colorOr(font.ColorValue, kSystemText)).u16(font.Bold ? kBoldWeight : kNormalWeight);
    out.u16(0).u32(0); // No superscript, underline, family or character set.
    Record record{Id::font, out.bytes};
    setNameAndSize(record, font.Name, font.Size);
    return record;
}

enum class Usage { cell = 0x0001, style = 0xFFF5 }; // Both locked; a style has no parent.

Record encodeFormat(const CellFormat& format, int fontIndex, Usage usage = Usage::cell)
{
    constexpr int kOverridesItsStyle = 0xFC;
    const auto line = [](CellFormat::Border border) { return int(border) & 0xF; };
    // A side without a line gets colour 0 rather than the system colour.
    const auto lineColor = [&](CellFormat::Border border) { return line(border) ? kSystemForeground : 0; };

    Writer out;
    out.u16(fontIndex).u16(format.NumFormat).u16(int(usage));
    out.u8((int(format.AlignH) & 7) | (int(format.AlignV) & 7) << 4).u8(0).u8(0);
    out.u8(usage == Usage::cell ? kOverridesItsStyle : 0);
    out.u16(line(format.BorderLeft) | line(format.BorderRight) << 4 | line(format.BorderTop) << 8 |
            line(format.BorderBottom) << 12);
    out.u16(lineColor(format.BorderLeft) | lineColor(format.BorderRight) << 7);
    // The mask keeps the pattern within five bits, so even 31 << 26 stays positive in a signed
    // int.
    out.u32(lineColor(format.BorderTop) | lineColor(format.BorderBottom) << 7 | (format.FillPattern & 0x1F) << 26);
    out.u16(colorOr(format.PatternForegroundColor, kSystemForeground) |
            colorOr(format.PatternBackgroundColor, kSystemBackground) << 7);
    return {Id::cellFormat, out.bytes};
}

// Searches from the front and throws for an entry that this table did not hand out, so that an
// index never points to a foreign format.
template <class T>
size_t positionIn(const std::vector<Ref<T>>& list, const Ref<T>& wanted)
{
    const auto found = std::find(list.begin(), list.end(), wanted);
    if (found == list.end())
        throw Failure{"A font or format belongs to another workbook."};
    return found - list.begin();
}

} // namespace

StyleTable::StyleTable() : m_palette(kStandardPalette) {}

Records StyleTable::requiredRecords()
{
    // Four equal fonts take indexes 0 to 3, so the first font added later gets 5. The 15 style
    // formats that follow take 0 to 14, which puts the cell format after them at
    // kDefaultCellFormat.
    Records records(kMissingFontIndex, encodeFont({}));
    records.insert(records.end(), kDefaultCellFormat, encodeFormat({}, 0, Usage::style));
    records.push_back(encodeFormat({}, 0));
    constexpr int kBuiltInStyle = 0x8000, kNormal = 0, kNoOutline = 0xFF;
    records.push_back({Id::style, Writer().u16(kBuiltInStyle).u8(kNormal).u8(kNoOutline).bytes});
    return records;
}

void StyleTable::read(const Records& globals)
{
    // Marking works on slots, not on colour values, so the palette record may come before or after
    // the fonts and formats.
    for (const auto& record : globals) {
        if (record.id == Id::palette)
            readPalette(record);
        if (record.id == Id::font || record.id == Id::cellFormat) {
            markColorsOf(record);
            (record.id == Id::font ? m_storedFonts : m_storedFormats).push_back(record);
        }
    }
    // defaultFontIndex() and setDefaultFont() access these entries without a further check.
    if (m_storedFonts.empty() || m_storedFormats.size() <= kDefaultCellFormat)
        failAsDamaged();
}

// A shorter palette leaves the remaining slots at their standard colours, and surplus entries are
// ignored. The bytes 12 34 56 00 are read as 0x00563412, swapped to 0x12345600 and shifted to
// 0x123456. The top byte ends up 0, as packColor() needs for its comparison.
void StyleTable::readPalette(const Record& record)
{
    Reader reader(record.data);
    const int count = std::min<int>(reader.u16(), kPaletteSize);
    for (int i = 0; i < count; ++i)
        m_palette[i] = qbswap(reader.u32()) >> 8;
}

// Reserves the slots that a stored record refers to; automatic colours lie outside 8 to 63 and are
// passed over. A record too short for its colour fields counts as damaged, and for fonts the
// length check also guarantees that setNameAndSize() finds its 14 bytes.
void StyleTable::markColorsOf(const Record& record)
{
    const auto mark = [this](int color) {
        if (color >= kFirstPaletteColor && color < kSystemForeground)
            m_colorInUse.set(color - kFirstPaletteColor);
    };
    if (record.id == Id::font) {
        if (record.data.size() < kFontNameOffset)
            failAsDamaged();
        mark(Reader(record.data, 4).u16());
        return;
    }
    Reader reader(record.data, 12);
    const quint32 sides = reader.u16(), topBottomDiagonal = reader.u32(), fill = reader.u16();
    // Colours are packed in groups of seven bits: sides = 1546 is 12 << 7 | 10, which marks slots
    // 4 and 2.
    for (const quint32 bits :
         {sides, sides >> 7, topBottomDiagonal, topBottomDiagonal >> 7, topBottomDiagonal >> 14, fill, fill >> 7})
        mark(int(bits & 0x7F));
}

Ref<WorkbookFont> StyleTable::addFont()
{
    if (m_storedFonts.size() + m_fonts.size() >= kMaxFonts)
        throw Failure{"The workbook has too many fonts."};
    return m_fonts.emplace_back(makeRef<WorkbookFont>());
}

Ref<CellFormat> StyleTable::addFormat()
{
    if (m_storedFormats.size() + m_formats.size() >= kMaxFormats)
        throw Failure{"The workbook has too many cell formats."};
    return m_formats.emplace_back(makeRef<CellFormat>());
}

void StyleTable::setDefaultFont(const QString& name, int size)
{
    if (name.isEmpty() || size < 1)
        throw Failure{"A font needs a name and a size."};
    // The first font sets the unit of column widths; the default format may have another.
    setNameAndSize(m_storedFonts.front(), name, size);
    // Undoes the shift of fontIndexOf(): index 5 is position 4 in the list. A position behind the
    // stored fonts is skipped.
    const int index = defaultFontIndex();
    if (const size_t position = index - (index > kMissingFontIndex); position < m_storedFonts.size())
        setNameAndSize(m_storedFonts[position], name, size);
}

// Looks for the nearest slot first, which is also the exact one if the colour exists; of equal
// entries the lowest wins. Otherwise the last free slot is redefined: 0x123456 in an unmarked
// standard palette goes to slot 55 and returns 63. The loop ends there because the slot now
// matches. With no slot free, the nearest one stays chosen.
int StyleTable::packColor(QRgb color)
{
    // QColor::rgb() sets the alpha byte, while palette entries have 0 there; without the mask no
    // colour would ever match exactly.
    color &= RGB_MASK;
    const auto nearest = std::min_element(m_palette.begin(), m_palette.end(),
                                          [&](QRgb a, QRgb b) { return distance(a, color) < distance(b, color); });
    int slot = int(nearest - m_palette.begin());
    for (int free = kPaletteSize - 1; m_palette[slot] != color && free >= kBasicColorCount; --free) {
        if (!m_colorInUse[free]) {
            slot = free;
            m_palette[slot] = color;
        }
    }
    // Marked even for an existing colour, since a later call could otherwise redefine the slot
    // under its user.
    m_colorInUse.set(slot);
    return kFirstPaletteColor + slot;
}

// With 16 stored formats the first added one gets index 16. The limit in addFormat() keeps the sum
// well within 16 bits.
std::optional<quint16> StyleTable::indexOf(const Ref<CellFormat>& format) const
{
    if (!format)
        return std::nullopt;
    return quint16(m_storedFormats.size() + positionIn(m_formats, format));
}

int StyleTable::defaultFontIndex() const
{
    return Reader(m_storedFormats[kDefaultCellFormat].data).u16();
}

// A format without a font takes that of the default cell format. The shift applies to the position
// in the whole list, stored fonts included: position 3 stays 3, position 4 becomes 5.
int StyleTable::fontIndexOf(const Ref<WorkbookFont>& font) const
{
    if (!font)
        return defaultFontIndex();
    const int position = int(m_storedFonts.size() + positionIn(m_fonts, font));
    return position + (position >= kMissingFontIndex);
}

void StyleTable::writeFonts(Writer& out) const
{
    out.records(m_storedFonts);
    for (const auto& font : m_fonts)
        out.record(encodeFont(*font));
}

// The order must match indexOf(), whose results the cells already hold. A format whose font comes
// from another workbook is noticed here, so it makes the save fail rather than the assignment.
void StyleTable::writeFormats(Writer& out) const
{
    out.records(m_storedFormats);
    for (const auto& format : m_formats)
        out.record(encodeFormat(*format, fontIndexOf(format->Font)));
}

// The standard palette is implied when the record is absent. Otherwise all 56 colours are written,
// 2 + 4 * 56 = 226 bytes.
void StyleTable::writePalette(Writer& out) const
{
    if (m_palette == kStandardPalette)
        return;
    out.header(Id::palette, 2 + 4 * kPaletteSize).u16(kPaletteSize);
    for (const QRgb color : m_palette)
        out.u8(qRed(color)).u8(qGreen(color)).u8(qBlue(color)).u8(0);
}

} // namespace xls
