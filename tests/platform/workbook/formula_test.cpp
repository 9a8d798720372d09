/*
 * Each test writes formulas through WriteFormula, then passes saved() an expression over the saved
 * workbook and compares the printed result as text. Between them they cover the formula's text,
 * its token bytes, defined names, stored results and refusals. Lists of cases use the row number
 * as index, so expected values must stay in the order of writing.
 */
#include "peer.h"

#include "platform/workbook/xls/book_stream.h"
#include "platform/workbook/xls/compound_file.h"
#include "platform/workbook/xls/formula_tokens.h"

using Formula = WorkbookTest;

TEST_F(Formula, IsReadBackAsItWasMeant)
{
    // Each pair holds the text written and the text read back. Numbers return as floats,
    // semicolons as commas, and a whole column as its full range, $B$1:$B$65536.
    const std::pair<QString, QString> cases[] = {
        {"=1+2*3.5", "1.0+2.0*3.5"},
        {"(a1 + $B$2) / C$3 ^ 2", "(A1+$B$2)/C$3^2.0"},
        {"-A1%<>70000", "-A1%<>70000.0"},
        {R"(="say ""€"""&IV65536)", R"("say ""€"""&IV65536)"},
        {"=sum(A1:B5; 2)", "SUM(A1:B5,2.0)"},
        {"IF(A1>=2,,ROUND(LOG10(B1),2))", "IF(A1>=2.0,,ROUND(LOG10(B1),2.0))"},
        {"TODAY()-'Anna''s list'!$A$1", "TODAY()-'Anna''s list'!$A$1"},
        {"COUNT(Data!$B:$B)", "COUNT(Data!$B$1:$B$65536)"},
    };
    const auto sheet = book.AddSheet("Data");
    book.AddSheet("Anna's list");
    QStringList expected;
    for (const auto& [written, read] : cases) {
        EXPECT_TRUE(sheet->WriteFormula(expected.size(), 0, written)) << qPrintable(book.ErrorMessage());
        expected << read;
    }
    EXPECT_EQ(saved("'|'.join(formulas())").split('|'), expected);
}

TEST_F(Formula, PassesOperandsInTheClassThatTheFunctionWants)
{
    const auto sheet = book.AddSheet("Data");
    for (int row = 0; const char* formula : {"SUM(A1:A2)", "SUM(A1:A2*2)", "SUMPRODUCT(A1:A2*2)", "ABS(A1:A2)"})
        sheet->WriteFormula(row++, 1, formula);
    // Byte 22 follows 20 bytes of cell header and the 2-byte formula length, so it is the first
    // token, here the area A1:A2. Its class is 0x25 for reference, 0x45 for value and 0x65 for
    // array.
    EXPECT_EQ(saved("[hex(data[22]) for data in records(6)]"), "['0x25', '0x45', '0x65', '0x45']");
}

TEST_F(Formula, FindsTheDefinedNamesOfATemplate)
{
    // xlwt defines no names, so two are put in by hand.
    book.AddSheet("Data");
    auto file = xls::readCompoundFile(book.SaveToMemory());
    xls::BookStream stream(file.children[0].content);
    for (const QString name : {"Net", "Tax"}) {
        xls::Writer record;
        // The 3 is the byte length of the closing formula: one token byte plus the two bytes of
        // the value 7.
        record.u16(0).u8(0).u8(int(name.size())).u16(3).u32(0).u32(0).text(name).u8(xls::token::integer).u16(7);
        stream.names.read({{xls::Id::name, record.bytes}});
    }
    file.children[0].content = stream.write();
    ASSERT_TRUE(book.LoadFromMemory(xls::writeCompoundFile(file)));

    // The names are typed in another case and in reverse order of definition, yet must come back
    // in their defined spelling.
    EXPECT_TRUE(book.GetSheet(0)->WriteFormula(0, 0, "tax*SUM(NET)"));
    EXPECT_EQ(saved("formulas()"), "['Tax*SUM(Net)']");
}

// A program that shows the stored results, as python-xlrd, reads what the formulas give; one that the workbook does
// not calculate stores no result rather than a wrong one, and a spreadsheet program calculates it on opening.
TEST_F(Formula, StoresTheResultsThatItCalculates)
{
    // Case n is stored in Cn, so C1+1 reads the first result, 10.5, while C12+1 refers to itself
    // and gets no result. Errors appear as codes, 7 for 1/0 and 15 for text plus a number. Minus
    // binds before the power: -A1^2 is 16.
    const std::pair<QString, QString> cases[] = {
        {"A1*2+A2", "10.5"},
        {"SUM(A1:A5)", "6.5"},
        {"AVERAGE(A1:A2)", "3.25"},
        {R"(A3&" "&A1)", "'Kurs 4'"},
        {R"(IF(A1>3,"big","small"))", "'big'"},
        {"C1+1", "11.5"},
        {"1/0", "7"},
        {"A1>=4", "1"},
        {"ROUND(2/3,2)", "0.67"},
        {"'Other sheet'!A1*3", "15.0"},
        {"TODAY()", "''"},
        {"C12+1", "''"},
        {"A9", "0.0"},
        {"-A1^2", "16.0"},
        {"MAX(A1:A2,7)", "7.0"},
        {"LEN(A3)&COUNT(A1:A5)&COUNTA(A1:A5)", "'424'"},
        {R"("a"="A")", "1"},
        {R"(A3+1)", "15"},
    };
    const auto sheet = book.AddSheet("Data");
    book.AddSheet("Other sheet")->WriteNumber(0, 0, 5);
    sheet->WriteNumber(0, 0, 4);
    sheet->WriteNumber(1, 0, 2.5);
    sheet->WriteString(2, 0, "Kurs");
    sheet->WriteBoolean(3, 0, true);
    QStringList expected;
    for (const auto& [formula, result] : cases) {
        EXPECT_TRUE(sheet->WriteFormula(expected.size(), 2, formula)) << qPrintable(book.ErrorMessage());
        expected << result;
    }
    // The 18 must match the number of cases.
    EXPECT_EQ(saved("', '.join(repr(value(row, 2)) for row in range(18))"), expected.join(", "));
}

TEST_F(Formula, AnInvalidOneIsRefusedWithItsReasonAndLeavesTheCell)
{
    const std::pair<QString, const char*> cases[] = {
        {"", "ends too early"},
        {"SUM(A1", "ends too early"},
        {"1 2", "\"2\" is not expected"},
        {"\"open", "is not expected"},
        {"SUMME(A1)", "SUMME is unknown"},
        {"ROUND(1)", "does not take 1"},
        {"A65537", "outside the sheet"},
        {"IW1", "outside the sheet"},
        {"Other!A1", "no sheet Other"},
        {"Total", "Total is unknown"},
        {"1e999", "out of range"},
        {QString(100000, '('), "nested too deeply"},
        {QString("A1+").repeated(500) + "1", "too long"},
    };
    const auto sheet = book.AddSheet("Data");
    // Every refused formula targets this cell, so the 7 must survive them all.
    sheet->WriteNumber(0, 0, 7);
    for (const auto& [formula, reason] : cases) {
        EXPECT_FALSE(sheet->WriteFormula(0, 0, formula));
        EXPECT_THAT(book.ErrorMessage().toStdString(), testing::HasSubstr(reason));
    }
    EXPECT_EQ(saved("value(0, 0)"), "7.0");
}
