// libFuzzer target for the workbook reader (tools/build fuzz fuzz-workbook). Any .xls file makes a good seed, and its
// Workbook stream alone a better one; KALVORA_FUZZ_SEEDS=FOLDER build/fuzz/bin/fuzz-workbook writes both, of a
// workbook that the writer makes.
#include "seeds.h"

#include "platform/workbook/workbook.h"
#include "platform/workbook/xls/compound_file.h"

namespace {

QList<Seed> seeds()
{
    Workbook book;
    const auto sheet = book.AddSheet("Participants");
    const auto bold = book.AddFormat();
    sheet->WriteString(0, 0, "Name", bold);
    sheet->WriteString(1, 0, QString::fromUtf8("Jürgen"));
    sheet->WriteNumber(1, 1, 12.5);
    sheet->WriteBoolean(1, 2, true);
    sheet->WriteBlank(1, 3, bold);
    sheet->WriteFormula(2, 1, "=SUM(B1:B2)");
    sheet->SetCol(0, 0, 24);
    sheet->SetPrintArea(0, 2, 0, 3);
    const QByteArray file = book.SaveToMemory();
    QList<Seed> made{{"participants.xls", file}};
    for (const xls::CompoundEntry& entry : xls::readCompoundFile(file).children) {
        if (entry.name == "Workbook")
            made << Seed{"participants.stream", entry.content};
    }
    return made;
}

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

// The container library keeps a few bytes of some damaged folders for good (seen with libgsf 1.14.50), out of reach of
// its callers. Its allocations are GLib's, and GLib has no frame pointers, so such a leak's stack ends in GLib: leaks
// there are let pass, and with them any of the library's objects that this code failed to release.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Few mutations leave a container intact, so anything else counts as the stream inside one.
    const bool isContainer = input.startsWith("\xD0\xCF\x11\xE0");
    loadChangeAndSave(isContainer ? input : xls::writeCompoundFile({{}, {}, true, {}, {{"Workbook", input}}}));
    return 0;
}
