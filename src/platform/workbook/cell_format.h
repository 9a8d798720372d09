// Fonts and cell formats of a workbook. They are made by Workbook::AddFont and AddFormat and stay live: a change
// reaches the cells already written, at the next Save. The enumerators have the numbers of the file format.
#pragma once

#include "platform/base/ref.h"

#include <QString>

/// Colours are values of Workbook::PackColor; this one leaves the choice to the spreadsheet program.
constexpr int kAutomaticCellColor = -1;

struct WorkbookFont {
    QString Name = "Arial";
    int Size = 10; ///< In points.
    int ColorValue = kAutomaticCellColor;
    bool Bold = false;
};

struct CellFormat {
    enum class Horizontal { general, left, center, right, fill, justify, merge, distributed };
    enum class Vertical { top, center, bottom, justify, distributed };
    enum class Border {
        none,
        thin,
        medium,
        dashed,
        dotted,
        thick,
        doubleLine,
        hair,
        mediumDashed,
        dashDot,
        mediumDashDot,
        dashDotDot,
        mediumDashDotDot,
        slantDashDot
    };
    static constexpr int kSolidFill = 1;

    Ref<WorkbookFont> Font; ///< Nil for the default font.
    Horizontal AlignH = Horizontal::general;
    Vertical AlignV = Vertical::bottom;
    int NumFormat = 0; ///< A built-in number format: 0 to 22 or 37 to 49.
    Border BorderLeft = Border::none;
    Border BorderRight = Border::none;
    Border BorderTop = Border::none;
    Border BorderBottom = Border::none;
    int FillPattern = 0; ///< 0 (none) to 18. A solid fill shows the foreground colour.
    int PatternForegroundColor = kAutomaticCellColor;
    int PatternBackgroundColor = kAutomaticCellColor;
};
