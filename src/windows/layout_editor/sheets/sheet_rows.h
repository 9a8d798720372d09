// The tables of the property sheets: what one row of a sheet is, and what sets one sheet apart from the frame that
// every sheet shares. The frame (sheet_frame.cpp) reads these tables; sheet_tables.cpp holds one for each control
// class.
#pragma once

#include "windows/layout_editor/inspector/row_tag.h"

#include <QStringView>

#include <cstdint>
#include <span>

namespace imScreenEditor::sheets {

using Kind = imSettingsRowTag::ListBoxRowType;

// Where a row's value comes from.
enum class Shows : std::uint8_t {
    column,  // the field's stored value of the row's column
    nothing, // a heading
    // The live control: its page may differ from what is stored while a gesture runs, and its focus ring is what the
    // screen shows.
    livePanelIndex,
    liveFocusRing,
    fixed,          // the row's own text, whatever the field holds
    choiceOfNumber, // the choice at the position that the column's number gives; the fallback choice for any other
};

// The choices of a pop-up row, in menu order. The catalogue's lists are in the user's language.
enum class Choices : std::uint8_t {
    none,
    pages, // the page names of the panel box that holds the field
    numberTextDate,
    textDate,
    text,
    date,
    blob,
    textInteger,
    textBlob,
    columnTypes, // of a text field: text, integer, double, date, timestamp
    zeroOne,
    alignments,            // Left, Center, Right
    alignmentsOfTextAreas, // and Justified
    gridLinesHorizontal,
    gridLinesVertical,
    selectionTypes,
    dateFormats,
};

// When a row stands in a sheet, and when it takes another kind than its own.
enum Rule : std::uint16_t {
    // Only on the main window: a field of the link window shows in no list.
    mainWindowOnly = 1 << 0,
    // Only while the text field has a database column ("No Database Field" off).
    withDatabaseColumn = 1 << 1,
    // Left out for a field of a system column (id, DateUpdated, ..).
    notSystemColumn = 1 << 2,
    // Read-only for a field of a system column.
    lockedForSystemColumn = 1 << 3,
    // Text while the field has no table name yet, read-only once it has one.
    textWhileNoTable = 1 << 4,
    // A pop-up of the page names in a panel box, read-only elsewhere.
    popUpInPanelBox = 1 << 5,
};

struct Row {
    QStringView caption;
    // Of screen_fields; empty for headings and rows that edit nothing.
    QStringView column;
    Kind kind = Kind::Heading;
    Shows shows = Shows::column;
    Choices choices = Choices::none;
    std::uint16_t rules = 0;
    // For Shows::fixed, the text shown.
    QStringView fixed = {};
    // For Shows::choiceOfNumber, the choice shown for a number that has none.
    int fallback = 0;
};

// How a sheet's "Name" row behaves.
enum class NameRow : std::uint8_t {
    editable,
    // A container's name is editable only while no field names it as its parent.
    lockedWhileHoldingFields,
    lockedForSystemColumn,
};

// What sets one sheet apart. Every sheet opens with its type word as a heading, the identity rows and the position
// rows, then its own rows, and ends with the protection rows.
struct Sheet {
    QStringView typeWord;
    // Between "Width" and "Protection".
    std::span<const Row> rows;
    // A container whose names begin with ten fixed characters ("imPanelBox") shows those as its prefix; the others show
    // the first nine characters of the name, type and module ("imTF_adr_").
    QStringView fixedPrefix = {};
    NameRow name = NameRow::editable;
    bool creationOrderLocked = false;
    bool protection = true;
    // The text field's sheet stores the table, column and type that its field lacks before it shows them.
    bool storesDatabaseDefaults = false;
};

// The sheet of a control type word ("text", "panelbox", ...); nil for a control that has none.
const Sheet* sheetOf(const QString& controlType);

} // namespace imScreenEditor::sheets
