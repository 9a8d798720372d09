// Excel workbooks made from templates. Workbooks, and within each its fonts and formats, reach the script as handles.
// Unless a function says otherwise, a bad handle or an unknown keyword changes nothing and is not reported.
#include "controls/helpers/template_workbook.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "platform/base/formats/colors.h"
#include "windows/script/functions/topics.h"
#include "windows/script/functions/workbook_keywords.h"

namespace script {

namespace {

// What a script gets in place of a handle when nothing was made, and the format handle that stands
// for "no format" when a cell is written without one.
constexpr qint64 kNone = -1;

// Nil for a bad handle, which the callers test. A workbook whose making failed is still found
// here, so functions that need its file go through workbookWithFile instead.
Ref<imXL> workbookOf(const Call& call, qint64 book)
{
    return byHandle(call.context.imXLs, book);
}

// Nil also for a workbook whose making has failed.
Ref<imXL> workbookWithFile(const Call& call, qint64 book)
{
    const auto workbook = workbookOf(call, book);
    return workbook && workbook->xlSheet() ? workbook : Ref<imXL>();
}

// A format's handle counts only within its own workbook, so the book is looked up first and the
// same number in another book is another format. Nil if either handle is bad.
Ref<CellFormat> formatOf(const Call& call, qint64 book, qint64 format)
{
    const auto workbook = workbookOf(call, book);
    return workbook ? byHandle(workbook->formats, format) : Ref<CellFormat>();
}

// Works as formatOf does, but on the workbook's fonts; a font handle and a format handle may be
// the same number.
Ref<WorkbookFont> fontOf(const Call& call, qint64 book, qint64 font)
{
    const auto workbook = workbookOf(call, book);
    return workbook ? byHandle(workbook->fonts, font) : Ref<WorkbookFont>();
}

// The file

// A failure uses up its handle too.
qint64 createFromTemplate(const Call& call, const QString& templateName)
{
    // Leaves before a handle is taken, unlike a making that fails further down.
    if (templateName.isEmpty())
        return kNone;
    const auto workbook = makeRef<imXL>();
    // The workbook is listed before it is made and stays in the list if that fails. The script is
    // told -1, but the entry remains for workbookOf to find.
    const qint64 handle = newHandle(call.context.imXLs, workbook);
    return workbook->CreateFromTemplate(templateName) ? handle : kNone;
}

// Writes the workbook to its own file and then tells the user about cells that were refused since
// the last report. Without a workbook or a file nothing happens.
void save(const Call& call, qint64 book)
{
    const auto workbook = workbookWithFile(call, book);
    if (!workbook)
        return;
    // The refusal is taken out as it is shown, so the next save reports only what was refused
    // after this one. If saving itself fails, only that is shown and the refusal is kept for a
    // later save that succeeds.
    if (!workbook->book->Save(workbook->xlSheet().NativePath()))
        im::imMessageBox(arbStrings::Failed_to_save_file() + "\n\n" + workbook->book->ErrorMessage());
    else if (const QString refusal = std::exchange(workbook->refusal, {}); !refusal.isEmpty())
        im::imMessageBox(imStrings::imExcelCellsRefused() + "\n\n" + refusal);
}

// The one action known is "launch", which opens the workbook's file on the desktop; others are
// passed over without an error.
void act(const Call& call, qint64 book, const QString& action)
{
    // workbookOf rather than workbookWithFile, so that a workbook without a file gets as far as
    // the exception below instead of being passed over in silence.
    const auto workbook = workbookOf(call, book);
    if (!workbook || !text::same(action, "launch"))
        return;
    const FolderItem& file = workbook->xlSheet();
    if (!file)
        throw NilObjectException("The workbook has no file.");
    // A file that is gone is refused at once; that the desktop has no program for it after all comes later, as a
    // message, since the script does not wait for the desktop.
    if (im::imFileOpen(file) != 0)
        throw IOException("Cannot open " + file.NativePath());
}

// Fonts and formats

// Throws for a bad handle.
qint64 addFont(const Call& call, qint64 book, const QString& name, int size)
{
    // Checked before the handle, so an empty name or a size of 0 answers -1 even where the
    // workbook's handle is bad.
    if (name.isEmpty() || size < 1)
        return kNone;
    // `at` throws where byHandle would give nil.
    const auto workbook = at(call.context.imXLs, book);
    const auto font = workbook->book->AddFont();
    if (!font)
        return kNone;
    font->Name = name;
    font->Size = size;
    // The handle is one of this workbook's list, so the script has to pass it along with the same
    // book.
    return newHandle(workbook->fonts, font);
}

// Throws for a bad handle.
qint64 addFormat(const Call& call, qint64 book)
{
    const auto workbook = at(call.context.imXLs, book);
    // The format starts as the library makes it; the script then changes it through the
    // XLFormatSet functions, each with this handle.
    const auto format = workbook->book->AddFormat();
    return format ? newHandle(workbook->formats, format) : kNone;
}

// Name and size go to the library as they are, without the checks that addFont makes.
void setDefaultFont(const Call& call, qint64 book, const QString& name, int size)
{
    if (const auto workbook = workbookWithFile(call, book))
        workbook->book->SetDefaultFont(name, size);
}

// The invalid colour given as the fallback marks text that cannot be read, which becomes an error
// of the script. Both callers sort out blank text beforehand, so that means "leave the colour" and
// never gets here.
QColor colorOf(const QString& text)
{
    const QColor color = colors::fromText(text, QColor());
    if (!color.isValid())
        throw InvalidArgumentException("This is not a colour: " + text + ". Expected &cRRGGBB.");
    return color;
}

void setFontColor(const Call& call, qint64 book, qint64 font, const QString& color)
{
    // With a bad handle the colour text is not even read, so a wrong colour goes unreported then.
    // The second lookup of the workbook cannot be nil, because fontOf has just found the font
    // through it.
    if (const auto target = fontOf(call, book, font); target && !color.trimmed().isEmpty())
        target->ColorValue = workbookOf(call, book)->book->PackColor(colorOf(color));
}

void setFont(const Call& call, qint64 book, qint64 format, qint64 font)
{
    // Both are looked up in the same book, so a format cannot be given the font of another
    // workbook. If either is missing, the format keeps the font it has.
    const auto target = formatOf(call, book, format);
    if (const auto chosen = fontOf(call, book, font); target && chosen)
        target->Font = chosen;
}

// One function for every property that is set by keyword. The property and its table are template
// arguments, so that each pair is a function of its own with just the parameters that a script
// passes, ready to be offered.
template <auto property, const keywords::Table& table>
void setByKeyword(const Call& call, qint64 book, qint64 format, const QString& keyword)
{
    // The number found is cast to the property's own type, whatever that is: "THIN" with kBorders
    // finds 1 and stores it as a border style. An unknown keyword leaves the former value.
    const auto target = formatOf(call, book, format);
    if (const auto found = table.find(keyword); target && found != table.end()) {
        auto& value = (*target).*property;
        value = std::remove_reference_t<decltype(value)>(found->second);
    }
}

// The direction chooses both the property and the table. A keyword of the other direction is
// therefore unknown: "ALIGNH" with "ALIGNVTOP" changes nothing.
void setAlignment(const Call& call, qint64 book, qint64 format, const QString& direction, const QString& keyword)
{
    if (text::same(direction, "ALIGNH"))
        setByKeyword<&CellFormat::AlignH, keywords::kHorizontal>(call, book, format, keyword);
    else if (text::same(direction, "ALIGNV"))
        setByKeyword<&CellFormat::AlignV, keywords::kVertical>(call, book, format, keyword);
}

void setPatternColor(const Call& call, qint64 book, qint64 format, const QString& part, const QString& colorText)
{
    const auto target = formatOf(call, book, format);
    if (!target || colorText.trimmed().isEmpty())
        return;
    // Read before the part is looked at, so a wrong colour throws even where the part is unknown,
    // which by itself is passed over.
    const QColor color = colorOf(colorText);
    const auto workbook = workbookOf(call, book)->book;
    if (text::same(part, "FOREGROUNDCOLOR"))
        target->PatternForegroundColor = workbook->PackColor(color);
    else if (text::same(part, "BACKGROUNDCOLOR"))
        target->PatternBackgroundColor = workbook->PackColor(color);
}

// Cells

bool writeBoolean(Worksheet& sheet, qint64 row, qint64 column, qint64 value, const Ref<CellFormat>& format)
{
    // Only 1 is true; 0, 2 and -1 are all written as false.
    return sheet.WriteBoolean(row, column, value == 1, format);
}

// `Value` is the type of the cell's content, and absent for a blank. With a bad format handle the cell gets no format.
template <auto write, class... Value>
struct CellWriter {
    static void formatted(const Call& call, qint64 book, qint64 row, qint64 column, Value... value, qint64 format)
    {
        // std::invoke takes the writers that are methods of Worksheet and the free function
        // writeBoolean alike, with the sheet as first argument.
        const auto workbook = workbookWithFile(call, book);
        if (!workbook)
            return;
        // Scripts get no result here, so saving tells the user about what is missing.
        const bool isWritten =
            std::invoke(write, *workbook->sheet, row, column, value..., formatOf(call, book, format));
        // Only the first refusal is kept until a save reports it. The library's message is read at
        // once, before another call could replace it, and is filled in last, so that nothing
        // within it is taken for a placeholder.
        if (!isWritten && workbook->refusal.isEmpty())
            workbook->refusal = imStrings::imExcelCellRefused()
                                    .replace("{row}", QString::number(row))
                                    .replace("{column}", QString::number(column))
                                    .replace("{reason}", workbook->book->ErrorMessage());
    }

    // A function of its own, because the shorter call has no format argument; -1 finds no format,
    // so the cell is written without one.
    static void plain(const Call& call, qint64 book, qint64 row, qint64 column, Value... value)
    {
        formatted(call, book, row, column, value..., kNone);
    }

    // Both forms go under one name. For a blank cell they take three and four arguments, for the
    // others four and five.
    static void offer(WindowContext& context, const char* name)
    {
        context.offer(name, plain);
        context.offerInMain(name, formatted);
    }
};

// Columns, rows and printing

void setWidth(const Call& call, qint64 book, qint64 first, qint64 last, double width)
{
    if (const auto workbook = workbookOf(call, book))
        workbook->sheet->SetCol(first, last, width);
}

// Here the format comes before the columns, while the cell functions take it last. A bad format
// handle leaves the width alone as well. Once the format is found, its workbook is certain to
// exist.
void setWidthAndFormat(const Call& call, qint64 book, qint64 format, qint64 first, qint64 last, double width)
{
    if (const auto chosen = formatOf(call, book, format))
        workbookOf(call, book)->sheet->SetCol(first, last, width, chosen);
}

void setHeight(const Call& call, qint64 book, qint64 row, double height)
{
    if (const auto workbook = workbookOf(call, book))
        workbook->sheet->SetRow(row, height);
}

// Throws for a bad format handle.
void setHeightAndFormat(const Call& call, qint64 book, qint64 format, qint64 row, double height)
{
    // The format is looked up before SetRow runs, so a bad format handle ends the call with the
    // height unchanged. A bad workbook handle is still passed over in silence.
    if (const auto workbook = workbookOf(call, book))
        workbook->sheet->SetRow(row, height, at(workbook->formats, format));
}

// Both rows come first and then both columns, not one corner after the other.
void setPrintArea(const Call& call, qint64 book, qint64 firstRow, qint64 lastRow, qint64 firstColumn, qint64 lastColumn)
{
    if (const auto workbook = workbookWithFile(call, book))
        workbook->sheet->SetPrintArea(firstRow, lastRow, firstColumn, lastColumn);
}

} // namespace

// Binds the names that scripts use to the functions above. The argument order of those functions
// is the order in which scripts pass them, so changing a signature here changes what existing
// scripts mean.
void offerWorkbooks(WindowContext& context)
{
    using namespace keywords;
    context.offer("XLCreateFromTemplate", createFromTemplate);
    context.offer("XLSave", save);
    context.offer("XL", act);

    context.offer("XLAddFont", addFont);
    context.offer("XLFontSetColor", setFontColor);
    context.offer("XLSetDefaultFont", setDefaultFont);
    context.offer("XLAddFormat", addFormat);
    context.offer("XLFormatSetFont", setFont);
    context.offer("XLFormatSetAlign", setAlignment);
    context.offer("XLFormatSetNumFormat", setByKeyword<&CellFormat::NumFormat, kNumberFormats>);
    context.offer("XLFormatSetBorderBottom", setByKeyword<&CellFormat::BorderBottom, kBorders>);
    context.offer("XLFormatSetBorderLeft", setByKeyword<&CellFormat::BorderLeft, kBorders>);
    context.offer("XLFormatSetBorderRight", setByKeyword<&CellFormat::BorderRight, kBorders>);
    context.offer("XLFormatSetBorderTop", setByKeyword<&CellFormat::BorderTop, kBorders>);
    context.offer("XLFormatSetFillPattern", setByKeyword<&CellFormat::FillPattern, kFills>);
    context.offer("XLFormatSetPatternColor", setPatternColor);

    // The types after the writer are those of the cell's content, and they become the parameter
    // between the column and the format. A blank cell names none.
    CellWriter<&Worksheet::WriteBlank>::offer(context, "XLWriteBlank");
    CellWriter<writeBoolean, qint64>::offer(context, "XLWriteBoolean");
    CellWriter<&Worksheet::WriteFormula, const QString&>::offer(context, "XLWriteFormula");
    CellWriter<&Worksheet::WriteNumber, double>::offer(context, "XLWriteNumber");
    CellWriter<&Worksheet::WriteString, const QString&>::offer(context, "XLWriteString");

    // Offered twice, like the cell functions: the second form adds a format, directly after the
    // workbook.
    context.offer("XLSetColWidth", setWidth);
    context.offerInMain("XLSetColWidth", setWidthAndFormat);
    context.offer("XLSetRowHeight", setHeight);
    context.offerInMain("XLSetRowHeight", setHeightAndFormat);
    context.offer("XLSetPrintArea", setPrintArea);
}

} // namespace script
