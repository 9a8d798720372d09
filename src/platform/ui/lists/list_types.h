// The kinds of cell, alignment and order that a list box knows. The numbers are stored in layouts and used by scripts.
#pragma once

enum class ListCellType { Default = 0, Normal = 1, CheckBox = 2, TextField = 3, TextArea = 4 };
// Decimal puts the decimal separator at the (negative) offset from the cell's right edge.
enum class ListAlignment { Default = 0, Left = 1, Center = 2, Right = 3, Decimal = 4 };
enum class ListCheckState { Unchecked = 0, Checked = 1, Indeterminate = 2 };
enum class ListSortDirection { Descending = -1, None = 0, Ascending = 1 };
