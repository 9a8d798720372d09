/*
 * Drops, drags, zooms and loads pictures in a picture field and compares what the field would
 * store. A picture goes in as bytes, through a dropped file or LoadPicture, and comes back out of
 * the field's Base64 text as an image that is compared by pixels. ContentsChanged is checked
 * beside it, because a picture that was merely loaded or cannot be read must not count as changed.
 */
#include "controls/fields/picture/photo.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/state/edit_state.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/picture.h"
#include "support/base/paths.h"
#include "support/screen_fixture.h"

using testing::ElementsAre;

class PictureField : public support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        addField("picture", "Photo", {20, 40, 200, 150});
        build();
        field = find<imCanvas>("Photo");
    }

    // Each pixel tells its own place.
    static QImage gradient(int width, int height)
    {
        // Red holds the column and green the row, both modulo 256, so the pixel at (30, 0) is
        // rgb(30, 0, 0).
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
        return image;
    }

    static void dropFile(const QByteArray& content)
    {
        // Each call overwrites the same file, and the last content stays there for a test that
        // opens it later.
        DragItem item;
        item.SetFolderItem(FolderItem(support::inHome("dropped.png")));
        item.FolderItem().writeAll(content);
        drop("Photo", item);
    }

    static QByteArray png(const QImage& image) { return Picture(image).ToData(); }

    QImage stored() const
    {
        // The format is made the same as that of gradient, so that comparing two images compares
        // their pixels.
        const QByteArray bytes = QByteArray::fromBase64(field->GetPictureString().toLatin1());
        return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    }

    Ref<imCanvas> field;
};

TEST_F(PictureField, ADropStartsEditingAndStoresWhatTheFrameShowsWithoutItsOutline)
{
    dropFile(png(gradient(100, 80)));
    EXPECT_TRUE(imUI::isEditingRecord() && field->ContentsChanged && mainWindow->Changed());
    EXPECT_TRUE(stored() == gradient(100, 80));

    // The picture is larger than the frame of 200 by 150, so only its upper left part is stored.
    // The drag moves it 30 to the left and 10 down: (0, 10) now shows the source's (30, 0), and
    // the uncovered strip above is white.
    dropFile(png(gradient(400, 300)));
    EXPECT_TRUE(stored() == gradient(200, 150));
    drag(field, {100, 100}, {70, 110});
    EXPECT_EQ(stored().pixel(0, 10), qRgb(30, 0, 0));
    EXPECT_EQ(stored().pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(PictureField, AZoomStoresTheNewSizeAndCanBeUndone)
{
    field->LoadPicture(png(gradient(100, 100)));
    // While browsing, the wheel changes nothing.
    wheel(field, 1);
    EXPECT_FALSE(field->ContentsChanged);

    startEditing();
    wheel(field, -5);
    EXPECT_EQ(stored().size(), QSize(85, 85));
    // Clearing is undone as well as the zoom: the reset brings back the loaded picture at its full
    // 100 by 100 and takes back the mark of a change.
    chooseFromMenu(field, "MenuClearPicture");
    EXPECT_EQ(field->GetPictureString(), "");
    chooseFromMenu(field, "MenuResetPicture");
    EXPECT_TRUE(stored() == gradient(100, 100));
    EXPECT_FALSE(field->ContentsChanged);
}

TEST_F(PictureField, TheNextRecordsPictureIsNotMarkedAsChanged)
{
    dropFile(png(gradient(10, 10)));
    stopEditing();
    field->LoadPicture("no picture");
    EXPECT_FALSE(field->ContentsChanged);

    // Neither the press that starts the edit nor a zoom may have the unreadable bytes overwritten.
    drag(field, {10, 10}, {30, 30});
    wheel(field, 1);
    EXPECT_TRUE(imUI::isEditingRecord());
    EXPECT_FALSE(field->ContentsChanged);
}

TEST_F(PictureField, AFileThatIsNoPictureOrIsHugeChangesNothing)
{
    field->LoadPicture(png(gradient(10, 10)));
    dropFile("Dear Anna");
    // The header announces 3.6 billion pixels, but three bytes follow.
    dropFile("P6\n60000 60000\n255\nabc");
    // The file still holds that huge picture from the last drop.
    answerFile(support::inHome("dropped.png"));
    click(field);
    EXPECT_THAT(messages(), ElementsAre("File cannot be opened as a picture", "File cannot be opened as a picture",
                                        "File cannot be opened"));
    EXPECT_FALSE(field->ContentsChanged);
    EXPECT_TRUE(stored() == gradient(10, 10));
}
