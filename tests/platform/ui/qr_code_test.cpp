// Codes are read back with zbar-tools' zbarimg.
#include "platform/ui/graphics/qr_code.h"
#include "support/base/mapped_libraries.h"
#include "support/base/paths.h"

#include <QProcess>

#include <gmock/gmock.h>

namespace {

// Returns the bare bytes: --raw drops the symbol type in front and -Sbinary keeps the reader from
// converting characters. If zbarimg cannot be started the result is empty, and the comparison
// fails.
QByteArray decoded(const QImage& image)
{
    const QString file = support::inHome("code.png");
    image.save(file);
    QProcess reader;
    reader.start("zbarimg", {"--raw", "-q", "-Sbinary", file});
    reader.waitForFinished(30000);
    return reader.readAllStandardOutput();
}

TEST(QrCode, ReadsBackAsTheBytesItWasMadeOf)
{
    QByteArray lines;
    // The empty entries count, each adding a bare line end, and the ü checks bytes beyond ASCII.
    for (const char* line : {"SPC",
                             "0200",
                             "1",
                             "CH4431999123000889012",
                             "S",
                             "Robert Schneider AG",
                             "Rue du Lac",
                             "1268",
                             "2501",
                             "Biel",
                             "CH",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "1949.75",
                             "CHF",
                             "S",
                             "Pia-Maria Rutschmann-Schnyder",
                             "Grosse Marktgasse",
                             "28",
                             "9400",
                             "Rorschach",
                             "CH",
                             "QRR",
                             "210000000003139471430009017",
                             "Auftrag vom 15.06.2020 für Zürich",
                             "EPD"})
        lines += QByteArray(line) + "\r\n";
    const QImage image = qr_code::encode(lines);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width() % 3, 0) << "three pixels a module";
    // A version v has 17 + 4v modules a side, so version 1 gives 63 pixels: 63 / 3 - 17 = 4.
    EXPECT_EQ((image.width() / 3 - 17) % 4, 0) << "a whole QR version, with no border";
    // A border of four modules all round would pass the sum above, as 21 + 8 - 17 = 12; the corner
    // pixel rules it out.
    EXPECT_EQ(image.pixelColor(0, 0), Qt::black) << "the finder pattern starts at the very corner";
    const QByteArray read = decoded(image);
    // Compares only as many bytes as went in, so a line feed that the reader prints after them
    // does not matter.
    EXPECT_EQ(read.left(lines.size()), lines);
}

TEST(QrCode, RefusesWhatDoesNotFit)
{
    EXPECT_TRUE(qr_code::encode({}).isNull());
    EXPECT_TRUE(qr_code::encode(QByteArray(1300, 'x')).isNull()) << "level H holds at most 1273 bytes";
    // One byte would fit, so it is the 0 that is refused.
    EXPECT_TRUE(qr_code::encode("x", 0).isNull());
}

// In a process of its own, where no other test has drawn a code yet.
TEST(QrCodeDeathTest, ItsLibraryIsLoadedWithTheFirstCode)
{
    // This style runs the test program anew for the child, where a plain fork would inherit the
    // libraries already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's findings come back through stderr, which the pattern is matched against; "drawn:
    // 1" shows that a code was really made between the two looks.
    EXPECT_EXIT(
        {
            const bool before = support::isMapped("libqrencode");
            const bool drawn = !qr_code::encode("Kalvora").isNull();
            std::fprintf(stderr, "mapped before: %d, drawn: %d, mapped after: %d\n", before, drawn,
                         support::isMapped("libqrencode"));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "mapped before: 0, drawn: 1, mapped after: 1");
}

} // namespace
