// The fonts, cell formats and colour palette of a workbook. New entries go behind those of the template, whose indexes
// therefore stay valid.
#pragma once

#include "platform/workbook/cell_format.h"
#include "platform/workbook/xls/biff.h"

#include <QRgb>

#include <array>
#include <bitset>
#include <optional>

namespace xls {

constexpr quint16 kDefaultCellFormat = 15;

class StyleTable {
public:
    StyleTable();
    /// The font, format and style records that every workbook must have.
    static Records requiredRecords();

    /// Takes the fonts, formats and palette from the global records.
    void read(const Records& globals);
    /// For a workbook with charts or conditional formats, whose use of the palette we cannot see.
    void freezePalette() { m_colorInUse.set(); }

    Ref<WorkbookFont> addFont();
    Ref<CellFormat> addFormat();
    void setDefaultFont(const QString& name, int size);
    int packColor(QRgb color);
    /// The index that cells store; none for nil.
    std::optional<quint16> indexOf(const Ref<CellFormat>& format) const;

    void writeFonts(Writer& out) const;
    void writeFormats(Writer& out) const;
    void writePalette(Writer& out) const;

private:
    static constexpr int kPaletteSize = 56;

    void readPalette(const Record& record);
    void markColorsOf(const Record& record);
    int defaultFontIndex() const;
    int fontIndexOf(const Ref<WorkbookFont>& font) const;

    Records m_storedFonts;
    Records m_storedFormats;
    std::vector<Ref<WorkbookFont>> m_fonts;
    std::vector<Ref<CellFormat>> m_formats;
    std::array<QRgb, kPaletteSize> m_palette;
    std::bitset<kPaletteSize> m_colorInUse;
};

} // namespace xls
