#include "journey.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "core/app/app.h"
#include "support/base/programs.h"

namespace {

// As the organiser types it into the script manager.
constexpr char kLetter[] = R"(Call PdfStart("Confirmation for " + GetText("imTF_adr_LastName"))
PdfSetPageCoordsTopDown
PdfSetFont("Liberation Sans", "Regular", 12)
Call PdfWriteText(60, 100, "Dear " + GetText("imTF_adr_FirstName") + " " + GetText("imTF_adr_LastName") + ",")
Call PdfWriteText(60, 130, "your place in the pottery course is confirmed.")
Call PdfCloseFile
Call PdfAddToFilebox("imFB_adr_Attachments"))";

// The organiser's letter command: a script on a menu entry of its own writes a letter to the person being edited as a
// PDF, and puts it into the files of her record, which keep it once the record is saved.
TEST_F(Journey, AScriptOnTheScriptMenuWritesALetterAsPDFIntoTheRecordsFiles)
{
    addPerson("Anna", "Müller", "Basel");
    addPerson("Ben", "Keller", "Bern");
    search("Müller");
    ASSERT_NO_FATAL_FAILURE(addScriptMenuEntry("Confirmation letter", kLetter));

    open("Müller");
    command(Qt::Key_M);
    choose("Confirmation letter");
    const auto pages = find<imPanelBox>("imPanelBox_adr_Pages")->imTabBar1;
    click(pages, pages->tabBounds(pages->imGetTabIndex("Files")).center());
    EXPECT_THAT(lists::column("imFB_adr_Attachments", 1), ElementsAre("Confirmation for Müller.pdf"));
    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());

    // The record holds the letter, and only hers; what it holds (in Base64) is the PDF that the script wrote.
    EXPECT_THAT(rows("SELECT a.LastName, f.FileName FROM im_files f "
                     "JOIN im_addresses a ON instr(a.Attachments, f.GUID) > 0"),
                ElementsAre("Müller|Confirmation for Müller.pdf"));
    const FolderItem stored(support::inHome("stored.pdf"));
    stored.writeAll(QByteArray::fromBase64(value("SELECT File FROM im_files").BlobValue()));
    const QString text = support::outputOf("pdftotext", {"-raw", stored.NativePath(), "-"});
    EXPECT_THAT(text.toStdString(),
                AllOf(HasSubstr("Dear Anna Müller,"), HasSubstr("your place in the pottery course is confirmed.")));
    EXPECT_TRUE(stored.readAll() == App().vFolderTemp.Child("Confirmation for Müller.pdf").readAll());
}

} // namespace
