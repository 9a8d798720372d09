#include "peer.h"

#include "platform/workbook/xls/book_stream.h"
#include "platform/workbook/xls/compound_file.h"
#include "platform/workbook/xls/formula_tokens.h"
#include "platform/workbook/xls/sheet_stream.h"

#include <random>

using Template = WorkbookTest;
using namespace xls;

TEST_F(Template, UntouchedContentSurvives)
{
    const auto sheet = loadTemplate();
    const auto format = book.AddFormat();
    format->Font = book.AddFont();
    format->Font->Name = "Georgia";
    format->Font->ColorValue = book.PackColor(QColor(9, 8, 7));
    sheet->WriteString(7, 0, "new", format);
    sheet->SetPrintArea(0, 9, 0, 3);

    // The records are the page header, the picture and the list of merged cells.
    const QString untouched = "[sheet.row_slice(row, 0, 4) for row in (0, 1, 2, 3, 5)], formulas(), font(0, 0).bold,"
                              "book.colour_map[63], sheet.rich_text_runlist_map, sheet.colinfo_map[1].width,"
                              "book.sheet_names(), book.sheet_by_index(1).row(0)[0],"
                              "records(0x14), records(0x7F), records(0xE5)";
    EXPECT_EQ(saved(untouched), peer({"read", templatePath, untouched}));
    EXPECT_EQ(saved("value(7, 0), font(7, 0).name, book.colour_map[font(7, 0).colour_index]"),
              "('new', 'Georgia', (9, 8, 7))");
}

TEST_F(Template, ACellWithoutFormatKeepsThatOfItsPlace)
{
    const auto sheet = loadTemplate();
    sheet->WriteNumber(2, 0, 19.9);
    sheet->WriteString(2, 5, "column");
    sheet->WriteString(8, 0, "row");
    sheet->WriteString(9, 0, "plain red");
    EXPECT_EQ(saved("book.format_map[xf(2, 0).format_key].format_str, font(2, 5).italic, font(8, 0).height,"
                    "list(sheet.rich_text_runlist_map)"),
              R"(('0.00 "EUR"', 1, 400, [(1, 0)]))");
}

// Programs that do not calculate, as python-xlrd, show a formula's stored result; those that do calculate anew.
TEST_F(Template, FormulasKeepTheirStoredResults)
{
    const QString results = "book.sheet_by_index(1).row_values(1), formulas()[-2:]";
    const auto sheet = loadTemplate();
    ASSERT_EQ(peer({"read", templatePath, results}), "([42.0, 'Kurs'], ['A1', '\"Ku\"&\"rs\"'])");
    sheet->WriteNumber(2, 0, 5);
    EXPECT_EQ(saved(results), peer({"read", templatePath, results}));
    EXPECT_EQ(saved("value(4, 0), book.sheet_by_index(1).cell_value(0, 1)"), "(10.0, 6.0)")
        << "the formulas that use the changed cell give their new results";
    EXPECT_EQ(saved("[data[14] & 3 for data in records(0x06)], len(records(0x5E))"), "([3, 3, 3, 3], 2)")
        << "each formula is calculated anew on opening";
}

TEST_F(Template, OtherStreamsOfTheFileSurvive)
{
    loadTemplate();
    auto root = readCompoundFile(contentOf(templatePath));
    root.children.push_back({"Macros", {}, true, {7}, {{"Module", "Sub Main"}}});
    ASSERT_TRUE(book.LoadFromMemory(writeCompoundFile(root)));

    root = readCompoundFile(book.SaveToMemory());
    const auto macros = std::ranges::find(root.children, "Macros", &CompoundEntry::name);
    ASSERT_NE(macros, root.children.end());
    EXPECT_EQ(macros->classId[0], 7);
    EXPECT_EQ(macros->children.at(0).content, "Sub Main");
}

TEST_F(Template, DamageGivesAnErrorAndKeepsTheWorkbook)
{
    loadTemplate();
    const auto file = contentOf(templatePath);
    auto cutStream = readCompoundFile(file), encrypted = cutStream;
    cutStream.children[0].content.truncate(3000);
    encrypted.children[0].content.insert(20, Writer().header(Id::filePassword, 0).bytes);
    const std::pair<QByteArray, const char*> cases[] = {{"", "not an Excel"},
                                                        {"PK\3\4 a zipped workbook", "not an Excel"},
                                                        {file.left(file.size() / 2), "not an Excel"},
                                                        {writeCompoundFile(cutStream), "damaged"},
                                                        {writeCompoundFile(encrypted), "password"}};
    for (const auto& [content, reason] : cases) {
        EXPECT_FALSE(book.LoadFromMemory(content));
        EXPECT_THAT(book.ErrorMessage().toStdString(), testing::HasSubstr(reason));
    }
    EXPECT_FALSE(book.Load(support::inHome("missing.xls")));
    EXPECT_EQ(saved("value(3, 0)"), "-7.0");
}

TEST_F(Template, RandomDamageIsRefusedOrSavedReadably)
{
    loadTemplate();
    const auto file = contentOf(templatePath);
    std::mt19937 random(1);
    int refused = 0;
    for (int round = 0; round < 1000; ++round) {
        auto damaged = file;
        for (int i = 0; i < 20; ++i)
            damaged[random() % damaged.size()] = char(random());
        if (book.LoadFromMemory(damaged))
            EXPECT_TRUE(Workbook().LoadFromMemory(book.SaveToMemory())) << "round " << round;
        else
            ++refused;
    }
    EXPECT_THAT(refused, testing::AllOf(testing::Gt(100), testing::Lt(900)));
}

// xlwt writes neither shared nor array formulas nor charts, so these sheets are made of records.
namespace {

Record formulaPointingTo(int row, int firstRow)
{
    return {Id::formula, Writer().u16(row).u32(0).f64(99).u16(8).u32(0).u16(5).u8(1).u16(firstRow).u16(0).bytes};
}

Record overThreeRows(Id id)
{
    return {id, Writer().u16(0).u16(2).u16(0).raw("tokens").bytes};
}

SheetStream sheetOf(Records records)
{
    records.insert(records.begin(), beginOfStream(StreamKind::worksheet));
    records.push_back({Id::endOfStream, {}});
    return {records, 0};
}

QByteArray bytesOf(const SheetStream& sheet)
{
    Writer out;
    sheet.write(out);
    return out.bytes;
}

} // namespace

TEST(TemplateSheet, OverwritingTheFirstCellOfASharedFormulaKeepsTheOthers)
{
    const auto shared = overThreeRows(Id::sharedFormula);
    auto sheet = sheetOf({formulaPointingTo(0, 0), shared, formulaPointingTo(1, 0), formulaPointingTo(2, 0)});
    sheet.cells.setCell(0, 0, 5.0, {});
    EXPECT_TRUE(
        bytesOf(sheet).contains(Writer().records({formulaPointingTo(1, 1), shared, formulaPointingTo(2, 1)}).bytes));
}

// A formula filled over a range is stored once, in terms of each cell's place; each cell stores its own result.
TEST_F(Template, TheCellsOfASharedFormulaStoreTheirOwnResults)
{
    const auto sheet = book.AddSheet("Data");
    for (int row = 0; row < 3; ++row)
        sheet->WriteNumber(row, 0, row + 1);
    auto file = readCompoundFile(book.SaveToMemory());
    BookStream stream(file.children[0].content);
    // B1:B3 = A1*2 and so on, with a stale result: the cell to the left, twice.
    constexpr int kLeftOfItself = 0xC0FF;
    const QByteArray tokens =
        Writer().u8(0x4C).u16(0).u16(kLeftOfItself).u8(token::integer).u16(2).u8(token::multiply).bytes;
    const QByteArray header(6, '\0');
    const auto part = [&] {
        return Record{Id::formula,
                      header + Writer().f64(99).u16(8).u32(0).u16(5).u8(token::partOfShared).u16(0).u16(1).bytes};
    };
    const Record shared{Id::sharedFormula,
                        Writer().u16(0).u16(2).u8(1).u8(1).u8(0).u8(3).u16(int(tokens.size())).raw(tokens).bytes};
    stream.sheets[0].cells.setCell(0, 1, Records{part(), shared}, {});
    for (int row = 1; row < 3; ++row)
        stream.sheets[0].cells.setCell(row, 1, Records{part()}, {});
    file.children[0].content = stream.write();
    ASSERT_TRUE(book.LoadFromMemory(writeCompoundFile(file)));

    book.GetSheet(0)->WriteNumber(1, 0, 10);
    EXPECT_EQ(saved("[value(row, 1) for row in range(3)]"), "[2.0, 20.0, 6.0]");
}

TEST(TemplateSheet, APartOfAnArrayFormulaIsNotOverwritten)
{
    auto sheet = sheetOf({formulaPointingTo(0, 0), overThreeRows(Id::arrayFormula), formulaPointingTo(1, 0)});
    EXPECT_THROW(sheet.cells.setCell(1, 0, 5.0, {}), Failure);
}

TEST(TemplateSheet, StoredResultsStayAndChartsAreLeftAlone)
{
    const Records chart{beginOfStream(StreamKind(0x20)),
                        {Id::dimensions, "of the chart"},
                        {Id::number, Writer().u32(0).u16(0).f64(3).bytes},
                        {Id::endOfStream, {}}};
    Records records{formulaPointingTo(0, 0), {Id::formulaText, "stored text"}, {Id::object, {}}};
    records.insert(records.end(), chart.begin(), chart.end());
    auto sheet = sheetOf(records);
    sheet.requestRecalculation();
    const QByteArray saved = bytesOf(sheet);
    EXPECT_TRUE(saved.contains(Writer().records({{Id::formulaText, "stored text"}}).bytes));
    EXPECT_TRUE(saved.contains(Writer().f64(99).u16(8 | 3).bytes)) << "the result stays, and it is calculated anew";
    EXPECT_TRUE(saved.contains(Writer().records(chart).bytes));
}
