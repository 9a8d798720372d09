// libFuzzer target for the workbook reader (tools/build fuzz fuzz-workbook). Any .xls file makes a good seed.
#include "platform/workbook/workbook.h"
#include "platform/workbook/xls/compound_file.h"

namespace {

void loadChangeAndSave(const QByteArray& file)
{
    Workbook book;
    if (!book.LoadFromMemory(file))
        return;
    book.SetDefaultFont("Arial", 11);
    book.PackColor(QColor(1, 2, 3));
    if (const auto sheet = book.GetSheet(0)) {
        sheet->WriteString(0, 0, "text", book.AddFormat());
        sheet->WriteFormula(4, 0, QString::fromLatin1(file.right(24)));
        sheet->SetPrintArea(0, 9, 0, 3);
    }
    book.SaveToMemory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Few mutations leave a container intact, so anything else counts as the stream inside one.
    const bool isContainer = input.startsWith("\xD0\xCF\x11\xE0");
    loadChangeAndSave(isContainer ? input : xls::writeCompoundFile({{}, {}, true, {}, {{"Workbook", input}}}));
    return 0;
}
