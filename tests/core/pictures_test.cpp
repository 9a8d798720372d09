/*
 * Checks the picture table from three sides: every listed name is drawn, names are parsed into a
 * picture and a size, and the program's own sources ask for no name that the table lacks. Most
 * checks go through pictures::named() and look at the pixels or the size of what it returns. The
 * last test covers drawing ahead of the first request, where the order of the calls matters.
 */
#include "core/pictures/pictures.h"

#include "core/pictures/drawing.h"

#include "support/base/paths.h"

#include <QDirIterator>

namespace {

using namespace testing;

bool showsAnything(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// Compares the whole ARGB value, so an edge pixel blended with its surroundings does not count: at
// least one pixel must have exactly this colour and alpha.
bool hasColor(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color.rgba())
                return true;
        }
    }
    return false;
}

TEST(Pictures, EveryPictureOfTheTableIsDrawn)
{
    QStringList names = pictures::names();
    ASSERT_THAT(names, Not(IsEmpty()));
    // removeDuplicates() returns how many entries it took out, so 0 means that each name is listed
    // once.
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const QString& name : names)
        EXPECT_EQ(showsAnything(pictures::named(name)->image()), name != "ico_Blank") << name.toStdString();
}

TEST(Pictures, ANameMayCarryASizeAndAnExtension)
{
    // A trailing number is not always a square's side: imBoxBarHelpUp32 is 32 by 24, and the 01 of
    // imTBar_bg_blue01 belongs to the name. Without a number, ico_address comes out at 16 by 16.
    const std::pair<QString, QSize> cases[] = {
        {"ico_address", {16, 16}},         {"ico_address_folder48", {48, 48}}, {"ico_grey_32", {32, 32}},
        {"ico_green_32x32.png", {32, 32}}, {"ButtonLink_21x15", {21, 15}},     {"imBoxBarHelpUp32", {32, 24}},
        {"imTBar_bg_blue01.png", {1, 45}}, {"poof.png", {128, 640}},
    };
    for (const auto& [name, size] : cases) {
        const auto picture = pictures::named(name);
        EXPECT_EQ(QSize(picture->Width(), picture->Height()), size) << name.toStdString();
    }
    EXPECT_EQ(pictures::named("ico_address32"), pictures::moduleIcon(imModul::address, 32));
}

TEST(Pictures, RefusesAnUnknownNameAndAnEmptySize)
{
    for (const char* name : {"", "ico_adress16", "ico_address0", "imTBar_bg_blue06"})
        EXPECT_THROW(pictures::named(name), KeyNotFoundException) << name;
    // The name is known here, so the size is what is refused, with another exception than for a
    // name such as ico_address0.
    EXPECT_THROW(pictures::named("ico_address", 0), OutOfBoundsException);
}

TEST(Pictures, EachModuleHasItsOwnColourInItsIconAndItsFolder)
{
    std::set<QRgb> seen;
    for (const ModuleInfo& info : modules()) {
        const QColor color = pictures::moduleColor(info.module);
        // insert() reports false in second for a colour that an earlier module already has.
        EXPECT_TRUE(seen.insert(color.rgb()).second) << info.word.toStdString();
        EXPECT_TRUE(hasColor(pictures::moduleIcon(info.module, 16)->image(), color)) << info.word.toStdString();
        EXPECT_TRUE(hasColor(pictures::moduleFolderIcon(info.module, 16)->image(), color)) << info.word.toStdString();
    }
}

// Finds a name that is passed directly, and one in a table of controls by the way such names begin.
TEST(Pictures, TheTableHasEveryNameThatTheSourcesUse)
{
    // The second group wants a digit in names with the first three prefixes: "ico_grey_32" is
    // found, while a bare beginning such as "ico_grey_" is passed over.
    const QRegularExpression use(R"re(pictures::named\("([^"]+)"[,)]|"((?:ico_|ctl-|imTBar_bg_)[\w.-]*\d[\w.]*|)re"
                                 R"re(BoxShadow\w+|Button[A-Z]\w+_\d+x\d+|imBoxBar\w+(?:Up|Down|Disabled)\d*)")re");
    QDirIterator files(support::inSources("src"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    int uses = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QFile::ReadOnly));
        for (const auto& match : use.globalMatch(QString::fromUtf8(file.readAll()))) {
            // Only one of the two groups takes part in a match, and the last captured index is
            // that one.
            const QString name = match.captured(match.lastCapturedIndex());
            // The title bar's mouse events are named like the button bar's pictures.
            if (name.startsWith("imBoxBarMouse"))
                continue;
            EXPECT_TRUE(pictures::exists(name)) << name.toStdString() << " in " << file.fileName().toStdString();
            ++uses;
        }
    }
    // Without a single use found, as with a wrong folder or pattern, the loop would pass having
    // checked nothing.
    EXPECT_GT(uses, 0);
}

// What a start draws on a thread of its own is what named() would have drawn, and named() keeps it as its own.
TEST(Pictures, APictureDrawnAsideIsTakenByTheFirstAskingForIt)
{
    pictures::drawAside("kalvora256NoShade");
    // An unknown name raises nothing here; the exception comes from named() below.
    pictures::drawAside("no such picture");
    const auto logo = pictures::named("kalvora256NoShade");
    const pictures::Recipe recipe{"kalvora256NoShade", {256, 256}, "logo", {}, QColor()};
    // Drawn at the logo's own pixel ratio, since images of different pixel sizes would never be
    // equal.
    EXPECT_EQ(logo->image(), pictures::draw(recipe, {256, 256}, logo->image().devicePixelRatio()));
    EXPECT_EQ(pictures::named("kalvora256NoShade", 256), logo);
    EXPECT_THROW(pictures::named("no such picture"), KeyNotFoundException);
    pictures::endDrawingAside();
}

} // namespace
