// The keywords by which scripts describe a cell format, with the numbers that the file format has for them.
#pragma once

#include "platform/base/text.h"

namespace script::keywords {

using Table = TextMap<int>;

// For keywords whose numbers are 0, 1, 2 and so on.
inline Table numbered(const QStringList& words)
{
    // Each word gets the size of the table before it goes in, so its place in the list is its
    // number: the first gets 0, the second 1. A word put in the middle would shift the numbers of
    // those after it, so the order of these lists must stay as it is.
    Table table;
    for (const QString& word : words)
        table.emplace(word, int(table.size()));
    return table;
}

// ALIGNHGENERAL is 0, ALIGNHCENTER 2 and ALIGNHDISTRIBUTED 7.
inline const Table kHorizontal = numbered({"ALIGNHGENERAL", "ALIGNHLEFT", "ALIGNHCENTER", "ALIGNHRIGHT", "ALIGNHFILL",
                                           "ALIGNHJUSTIFY", "ALIGNHMERGE", "ALIGNHDISTRIBUTED"});

// Counted apart from the horizontal keywords, so ALIGNVTOP is 0 again and ALIGNVDISTRIBUTED 4.
inline const Table kVertical =
    numbered({"ALIGNVTOP", "ALIGNVCENTER", "ALIGNVBOTTOM", "ALIGNVJUSTIFY", "ALIGNVDISTRIBUTED"});

// NONE is 0 and THIN 1, up to SLANTDASHDOT with 13. All four sides of a cell share this table.
inline const Table kBorders =
    numbered({"NONE", "THIN", "MEDIUM", "DASHED", "DOTTED", "THICK", "DOUBLE", "HAIR", "MEDIUMDASHED", "DASHDOT",
              "MEDIUMDASHDOT", "DASHDOTDOT", "MEDIUMDASHDOTDOT", "SLANTDASHDOT"});

// The order is that of the numbers and not of the shades: GRAY50 is 2, GRAY75 is 3 and GRAY25 is
// 4.
inline const Table kFills =
    numbered({"NONE", "SOLID", "GRAY50", "GRAY75", "GRAY25", "HORSTRIPE", "VERSTRIPE", "REVDIAGSTRIPE", "DIAGSTRIPE",
              "DIAGCROSSHATCH", "THICKDIAGCROSSHATCH", "THINHORSTRIPE", "THINVERSTRIPE", "THINREVDIAGSTRIPE",
              "THINDIAGSTRIPE", "THINHORCROSSHATCH", "THINDIAGCROSSHATCH", "GRAY12P5", "GRAY6P25"});

// Written out with their numbers, since these have a gap that counting cannot give: 22 is followed
// by 37.
inline const Table kNumberFormats = {
    {"NUMFORMATGENERAL", 0},
    {"NUMFORMATNUMBER", 1},
    {"NUMFORMATNUMBERD2", 2},
    {"NUMFORMATNUMBERSEP", 3},
    {"NUMFORMATNUMBERSEPD2", 4},
    {"NUMFORMATCURRENCYNEGBRA", 5},
    {"NUMFORMATCURRENCYNEGBRARED", 6},
    {"NUMFORMATCURRENCYD2NEGBRA", 7},
    {"NUMFORMATCURRENCYD2NEGBRARED", 8},
    {"NUMFORMATPERCENT", 9},
    {"NUMFORMATPERCENTD2", 10},
    {"NUMFORMATSCIENTIFICD2", 11},
    {"NUMFORMATFRACTIONONEDIG", 12},
    {"NUMFORMATFRACTIONTWODIG", 13},
    {"NUMFORMATDATE", 14},
    {"NUMFORMATCUSTOMDMONYY", 15},
    {"NUMFORMATCUSTOMDMON", 16},
    {"NUMFORMATCUSTOMMONYY", 17},
    {"NUMFORMATCUSTOMHMMAM", 18},
    {"NUMFORMATCUSTOMHMMSSAM", 19},
    {"NUMFORMATCUSTOMHMM", 20},
    {"NUMFORMATCUSTOMHMMSS", 21},
    {"NUMFORMATCUSTOMMDYYYYHMM", 22},
    {"NUMFORMATNUMBERSEPNEGBRA", 37},
    {"NUMFORMATNUMBERSEPNEGBRARED", 38},
    {"NUMFORMATNUMBERD2SEPNEGBRA", 39},
    {"NUMFORMATNUMBERD2SEPNEGBRARED", 40},
    {"NUMFORMATACCOUNT", 41},
    {"NUMFORMATACCOUNTCUR", 42},
    {"NUMFORMATACCOUNTD2", 43},
    {"NUMFORMATACCOUNTD2CUR", 44},
    {"NUMFORMATCUSTOMMMSS", 45},
    {"NUMFORMATCUSTOMH0MMSS", 46},
    {"NUMFORMATCUSTOMMMSS0", 47},
    {"NUMFORMATCUSTOM000P0EPLUS0", 48},
    {"NUMFORMATTEXT", 49},
};

} // namespace script::keywords
