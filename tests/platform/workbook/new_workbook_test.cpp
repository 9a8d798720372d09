#include "peer.h"

#include "platform/workbook/xls/compound_file.h"

using NewWorkbook = WorkbookTest;
using testing::HasSubstr;

TEST_F(NewWorkbook, HoldsEveryKindOfCellInAnyOrderOfWriting)
{
    const auto sheet = book.AddSheet("Gäste");
    sheet->WriteBoolean(0, 3, true);
    sheet->WriteNumber(0, 0, 1);
    sheet->WriteBlank(0, 4);
    sheet->WriteNumber(0, 2, -1234.5678);
    sheet->WriteString(0, 1, "Müller\r日本");
    sheet->WriteString(0, 0, "replaced");
    EXPECT_EQ(saved("sheet.name, sheet.row(0)"),
              R"(('Gäste', [text:'replaced' (XF:15), text:'Müller\n日本' (XF:15), number:-1234.5678 (XF:15), )"
              R"(bool:1 (XF:15), blank:'' (XF:15)]))");
}

TEST_F(NewWorkbook, TextsSpanRecordsAndSurviveReloading)
{
    const auto sheet = book.AddSheet("Long");
    sheet->WriteString(0, 0, QString(32767, u'ä'));
    sheet->WriteString(1, 0, QString("😀").repeated(9000));
    sheet->WriteString(2, 0, "x" + QString("😀").repeated(9000));
    for (int row = 3; row < 5000; ++row)
        sheet->WriteString(row, 0, QString("€%1").arg(row));
    ASSERT_TRUE(book.LoadFromMemory(book.SaveToMemory()));
    EXPECT_EQ(saved("sheet.col_values(0) == ['ä'*32767, '😀'*9000, 'x'+'😀'*9000] + [f'€{n}' for n in range(3, 5000)]"),
              "True");
}

TEST_F(NewWorkbook, FormatsChangedLaterReachCellsAlreadyWritten)
{
    const auto sheet = book.AddSheet("Styles");
    const auto format = book.AddFormat();
    sheet->WriteNumber(0, 0, 5, format);
    sheet->WriteNumber(0, 1, 6);
    ASSERT_TRUE(book.Save(path));

    format->Font = book.AddFont();
    *format->Font = {"Courier New", 14, book.PackColor(QColor(10, 120, 30)), true};
    format->AlignH = CellFormat::Horizontal::right;
    format->AlignV = CellFormat::Vertical::center;
    format->NumFormat = 40;
    format->BorderLeft = CellFormat::Border::thick;
    format->BorderBottom = CellFormat::Border::slantDashDot;
    format->FillPattern = 18;
    format->PatternForegroundColor = book.PackColor(Qt::red);
    format->PatternBackgroundColor = book.PackColor(QColor(250, 240, 230));
    book.SetDefaultFont("Verdana", 9);

    EXPECT_EQ(saved("[(f.name, f.height, f.weight, book.colour_map[f.colour_index]) for f in (font(0,0), font(0,1))]"),
              "[('Courier New', 280, 700, (10, 120, 30)), ('Verdana', 180, 400, None)]");
    EXPECT_EQ(saved("[(x.format_key, x.alignment.hor_align, x.alignment.vert_align, x.border.left_line_style,"
                    "x.border.top_line_style, x.border.bottom_line_style, x.background.fill_pattern,"
                    "book.colour_map[x.background.pattern_colour_index],"
                    "book.colour_map[x.background.background_colour_index]) for x in [xf(0,0)]]"),
              "[(40, 3, 1, 5, 0, 13, 18, (255, 0, 0), (250, 240, 230))]");
}

TEST_F(NewWorkbook, AFullPaletteGivesTheNearestColourAndKeepsThoseHandedOut)
{
    book.AddSheet("Colours");
    const int first = book.PackColor(QColor(1, 100, 7));
    for (int red = 2; red < 100; ++red)
        book.PackColor(QColor(red, 100, 7));
    const int nearlyRed = book.PackColor(QColor(250, 3, 3));
    EXPECT_EQ(saved(QString("book.colour_map[%1], book.colour_map[%2]").arg(first).arg(nearlyRed)),
              "((1, 100, 7), (255, 0, 0))");
}

TEST_F(NewWorkbook, KeepsWidthsHeightsAndTheLastPrintArea)
{
    book.AddSheet("First");
    const auto sheet = book.GetSheet(0);
    sheet->SetCol(0, 2, 20);
    sheet->SetCol(1, 1, 7.5, {}, true);
    sheet->SetRow(4, 30.5);
    sheet->SetRow(5, 0);
    sheet->SetPrintArea(0, 1, 0, 1);
    sheet->SetPrintArea(1, 9, 2, 3);
    book.AddSheet("Second")->SetPrintArea(0, 0, 0, 1);
    EXPECT_EQ(saved("[(c.width, c.hidden) for c in sheet.colinfo_map.values()]"), "[(5120, 0), (1920, 1), (5120, 0)]");
    EXPECT_EQ(saved("sheet.rowinfo_map[4].height, sheet.rowinfo_map[5].hidden"), "(610, 1)");
    EXPECT_EQ(saved("[(n.name, n.scope, n.result.text) for n in book.name_obj_list]"),
              "[('Print_Area', 0, 'First!$C$2:$D$10'), ('Print_Area', 1, 'Second!$A$1:$B$1')]");
}

TEST_F(NewWorkbook, SheetNamesAreMadeLegalAndUnique)
{
    for (const char* name :
         {"a/b:[c]?", "'quoted'", " ", "Registrations of the summer courses", "REGISTRATIONS OF THE SUMMER COURSES"})
        book.AddSheet(name);
    EXPECT_EQ(saved("'|'.join(book.sheet_names())"),
              "a_b__c__|_quoted_|Sheet|Registrations of the summer cou|REGISTRATIONS OF THE SUMMER (2)");
}

TEST_F(NewWorkbook, RefusesWhatTheFormatCannotHold)
{
    const auto sheet = book.AddSheet("Limits");
    EXPECT_TRUE(sheet->WriteNumber(65535, 0, 1));
    EXPECT_TRUE(sheet->WriteNumber(0, 255, 2));
    const std::pair<qint64, qint64> outside[] = {{65536, 0}, {0, 256}, {-1, 0}, {0, -1}, {1LL << 32, 0}};
    for (const auto& [row, column] : outside)
        EXPECT_FALSE(sheet->WriteString(row, column, "lost"));
    EXPECT_THAT(book.ErrorMessage().toStdString(), HasSubstr("65,536 rows"));
    EXPECT_FALSE(sheet->WriteString(0, 0, QString(32768, 'x')));
    EXPECT_FALSE(sheet->WriteNumber(0, 0, qQNaN()));
    EXPECT_FALSE(sheet->WriteNumber(0, 0, 1, Workbook().AddFormat()));
    EXPECT_FALSE(sheet->SetCol(3, 2, 10));
    EXPECT_FALSE(sheet->SetRow(0, -1));
    ASSERT_TRUE(book.LoadFromMemory(book.SaveToMemory()));
    EXPECT_EQ(saved("value(65535, 0), value(0, 255), value(0, 0)"), "(1.0, 2.0, '')");
}

TEST_F(NewWorkbook, ASmallOneIsPaddedToTheLargeBlocksOfTheContainer)
{
    book.AddSheet("Small")->WriteString(0, 0, "x");
    const auto file = book.SaveToMemory();
    EXPECT_EQ(xls::readCompoundFile(file).children.at(0).content.size(), 4096);
    ASSERT_TRUE(book.LoadFromMemory(file));
    EXPECT_EQ(saved("value(0, 0), book.nsheets"), "('x', 1)");
}

TEST_F(NewWorkbook, AFailedSaveLeavesTheOldFile)
{
    EXPECT_FALSE(book.Save(path)) << "there is no sheet yet";
    book.AddSheet("Sheet");
    ASSERT_TRUE(book.Save(path));
    const auto before = contentOf(path);

    book.AddFormat()->Font = Workbook().AddFont();
    EXPECT_FALSE(book.Save(path));
    EXPECT_EQ(contentOf(path), before);

    Workbook other;
    other.AddSheet("Sheet");
    EXPECT_FALSE(other.Save(support::inHome("missing/result.xls")));
    EXPECT_THAT(other.ErrorMessage().toStdString(), HasSubstr("missing/result.xls"));
}
