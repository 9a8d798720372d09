/*
 * Attaches a photo and a file to an address through the user interface and follows them through
 * cancel, save and restart. The tests check both what the pages show and what the tables hold.
 * Helpers that read a control rely on its page being in front, so showPage comes before them.
 */
#include "journey.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/picture/picture_field.h"
#include "core/app/app.h"

namespace {

class AttachmentJourney : public Journey {
protected:
    static void showPage(const QString& caption)
    {
        const auto tabs = find<imPanelBox>("imPanelBox_adr_Pages")->imTabBar1;
        const QRect tab = tabs->tabBounds(tabs->imGetTabIndex(caption));
        scrollDetailTo(tabs, tab);
        click(tabs, tab.center());
    }

    // Begins the edit itself and leaves it open with the Files page in front, so the caller
    // decides between cancel and save. The file answer is set before the menu item that asks for
    // it.
    void attachBoth()
    {
        command(Qt::Key_M);
        showPage("Contact");
        answerFile(photo);
        chooseAt(inView(kPhoto), "MenuAddPicture");
        showPage("Files");
        ASSERT_TRUE(drags::dropFiles(inView(kFiles), {letter.NativePath()}));
        ASSERT_THAT(fileNames(), ElementsAre("Anmeldung für Töpfern.pdf"));
    }

    static std::vector<std::string> fileNames() { return lists::column(kFiles, 1); }
    // Brings the Contact page to the front as a side effect, so a caller that needs the files list
    // next must show its page again. The exact colour comparison works because PNG is lossless.
    static bool showsPhoto()
    {
        showPage("Contact");
        const auto picture = find(kPhoto);
        scrollDetailTo(picture, QRect(0, 0, picture->Width(), picture->Height()));
        return screenshot(kPhoto).pixelColor(20, 20) == kPhotoColor;
    }

    static constexpr char kPhoto[] = "imCV_adr_Photo";
    static constexpr char kFiles[] = "imFB_adr_Attachments";
    static constexpr QColor kPhotoColor{200, 30, 60};

    const FolderItem letter{support::inHome("Anmeldung für Töpfern.pdf")};
    const QString photo = support::inHome("anna.png");
};

TEST_F(AttachmentJourney, AFileAndAPhotoGoWithACancelAndComeBackAfterASave)
{
    QByteArray content;
    // The pattern repeats every 251 bytes, which does not line up with blocks of a power of two,
    // so a lost or swapped block would show. It also holds zero bytes and values above 127, which
    // handling as text could damage.
    for (int index = 0; index < 100000; ++index)
        content += char(index % 251);
    letter.writeAll(content);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(kPhotoColor);
    ASSERT_TRUE(image.save(photo));
    addPerson("Anna", "Meier");

    attachBoth();
    command(Qt::Key_E);
    EXPECT_THAT(fileNames(), IsEmpty());
    EXPECT_FALSE(showsPhoto());
    // Counts cannot be negative, so a sum of 0 means that neither table kept anything.
    EXPECT_EQ(count("im_files") + count("im_addresses WHERE length(Photo) > 0"), 0);

    attachBoth();
    command(Qt::Key_S);

    // Neither the originals nor a working copy may be what comes back.
    const QString workingCopies = App().vFolderTemp.NativePath();
    stop();
    ASSERT_TRUE(QFile::remove(photo) && QFile::remove(letter.NativePath()) && QDir(workingCopies).removeRecursively());
    start();
    search("Meier");
    open("Meier");
    EXPECT_TRUE(showsPhoto());
    showPage("Files");
    const FolderItem copy(support::inHome("copy.pdf"));
    lists::clickCell(kFiles, 0);
    answerFile(copy.NativePath());
    chooseAt(lists::cell(kFiles, 0), "SaveFiles");
    EXPECT_TRUE(copy.readAll() == content);
}

// Files are attached while the record is edited. Outside an edit the box turns them away, rather than taking a drop
// that would store nothing.
TEST_F(AttachmentJourney, TheFilesListTakesFilesOnlyWhileTheRecordIsEdited)
{
    letter.writeText("Dear Anna");
    addPerson("Anna", "Meier");
    showPage("Files");
    // dropFiles returns whether the drop was accepted, so a refusal is checked apart from the
    // empty list and table.
    EXPECT_FALSE(drags::dropFiles(inView(kFiles), {letter.NativePath()}));
    EXPECT_THAT(fileNames(), IsEmpty());
    EXPECT_EQ(count("im_files"), 0);

    command(Qt::Key_M);
    showPage("Files");
    EXPECT_TRUE(drags::dropFiles(inView(kFiles), {letter.NativePath()}));
    command(Qt::Key_S);
    EXPECT_THAT(fileNames(), ElementsAre("Anmeldung für Töpfern.pdf"));
    EXPECT_EQ(count("im_files"), 1);
}

} // namespace
