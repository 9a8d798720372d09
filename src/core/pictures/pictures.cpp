#include "core/pictures/pictures.h"

#include "core/pictures/drawing.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>
#include <future>
#include <map>
#include <optional>
#include <system_error>

namespace pictures {
namespace {

struct Request {
    const Recipe* recipe;
    QSize size;
};

// "16" is a square, "21x15" is not.
QSize parseSize(const QString& text)
{
    return {text.section('x', 0, 0).toInt(), text.section('x', -1).toInt()};
}

Recipe parseRecipe(const QString& line)
{
    const QStringList cells = line.split('\t');
    if (cells.size() != 5)
        throw UnsupportedFormatException("A line of the picture table does not have five columns: " + line);
    const QStringList icons = cells[3] == "-" ? QStringList() : cells[3].split(' ');
    return {cells[0], parseSize(cells[1]), cells[2], icons, QColor::fromString(cells[4])};
}

struct Table {
    std::vector<Recipe> recipes;
    // False when the file could not be read: every picture is then a blank one, and the user was told once.
    bool read = true;
};

const Table& table()
{
    // Read on the first thread that asks, which may be one that draws aside.
    static const Table table = [] {
        Table result;
        QString text;
        try {
            text = SpecialFolder::Resources().Child("pictures").Child("pictures.tsv").readText();
        } catch (const IOException& failure) {
            result.read = false;
            im::logError("[pictures] " + failure.Message, im::logType::Error);
            im::msgMain(QString(imStrings::imPicturesMissing()).replace("{reason}", failure.Message));
            return result;
        }
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith('#'))
                result.recipes.push_back(parseRecipe(line));
        }
        return result;
    }();
    return table;
}

const std::vector<Recipe>& recipes()
{
    return table().recipes;
}

// What stands in for every picture while the table is missing: a transparent one, at the size that the name asks for
// where it has one, and of one recipe, so that it is drawn once for each size.
const Recipe& blankRecipe()
{
    static const Recipe blank{"blank", QSize(16, 16), "blank", {}, Qt::gray};
    return blank;
}

const Recipe* findRecipe(const QString& name)
{
    const auto found = std::ranges::find(recipes(), name, &Recipe::name);
    return found == recipes().end() ? nullptr : &*found;
}

std::optional<Request> resolve(const QString& fileName)
{
    const QString name = fileName.section('.', 0, 0);
    if (const Recipe* recipe = findRecipe(name))
        return Request{recipe, recipe->size};

    static const QRegularExpression withSize("^(.+?)_?([1-9][0-9]+(?:x[1-9][0-9]+)?)$");
    const auto match = withSize.match(name);
    if (const Recipe* recipe = findRecipe(match.captured(1)))
        return Request{recipe, parseSize(match.captured(2))};
    if (!table().read)
        return Request{&blankRecipe(), match.hasMatch() ? parseSize(match.captured(2)) : blankRecipe().size};
    return {};
}

// Lists ask for an icon in every cell they paint, so a name is resolved only once.
const Request& request(const QString& name)
{
    static std::map<QString, Request> known;
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    const auto resolved = resolve(name);
    if (!resolved)
        throw KeyNotFoundException("There is no picture named " + name + ".");
    return known[name] = *resolved;
}

using Drawing = std::tuple<const Recipe*, int, int, int>;

int currentScale()
{
    return qGuiApp ? int(std::ceil(qGuiApp->devicePixelRatio())) : 1;
}

std::map<Drawing, Ref<Picture>>& drawnPictures()
{
    static std::map<Drawing, Ref<Picture>> pictures;
    return pictures;
}

Ref<Picture> picture(const Recipe* recipe, QSize size)
{
    if (size.isEmpty())
        throw OutOfBoundsException("The picture " + recipe->name + " needs a size of at least 1.");

    const int scale = currentScale();
    Ref<Picture>& result = drawnPictures()[{recipe, size.width(), size.height(), scale}];
    if (!result)
        result = makeRef<Picture>(draw(*recipe, size, scale));
    return result;
}

// A picture of the table at its own size, drawn on a thread that found its line there; no line, no drawing.
struct DrawnAside {
    const Recipe* recipe = nullptr;
    QImage image;
    int scale = 1;
};

std::map<QString, std::future<DrawnAside>>& drawnAside()
{
    static std::map<QString, std::future<DrawnAside>> pending;
    return pending;
}

// Keeps what was drawn aside for the name among the pictures drawn, unless the density has changed since.
void takeDrawnAside(const QString& name)
{
    auto pending = drawnAside().extract(name);
    if (!pending)
        return;
    DrawnAside drawn = pending.mapped().get();
    if (!drawn.recipe || drawn.scale != currentScale())
        return;
    Ref<Picture>& result =
        drawnPictures()[{drawn.recipe, drawn.recipe->size.width(), drawn.recipe->size.height(), drawn.scale}];
    if (!result)
        result = makeRef<Picture>(std::move(drawn.image));
}

QString moduleIconName(imModul module)
{
    return module == imModul::finance ? "ico_money" : "ico_" + moduleInfo(module).word;
}

} // namespace

Ref<Picture> named(const QString& name)
{
    if (!drawnAside().empty())
        takeDrawnAside(name);
    const auto& [recipe, size] = request(name);
    return picture(recipe, size);
}

Ref<Picture> named(const QString& name, int size)
{
    return named(name, QSize(size, size));
}

Ref<Picture> named(const QString& name, QSize size)
{
    return picture(request(name).recipe, size);
}

void drawAside(const QString& name)
{
    if (drawnAside().contains(name))
        return;
    // The table is read on that thread too: the first reading of the file is the larger part of the first picture.
    const int scale = currentScale();
    try {
        drawnAside()[name] = std::async(std::launch::async, [name, scale] {
            const Recipe* recipe = findRecipe(name);
            return recipe && !recipe->size.isEmpty() ? DrawnAside{recipe, draw(*recipe, recipe->size, scale), scale}
                                                     : DrawnAside{};
        });
    } catch (const std::system_error&) {
        // Without a thread to be had, named() draws it when it is asked for.
    }
}

void endDrawingAside()
{
    for (auto& [name, drawing] : drawnAside())
        drawing.wait();
}

bool exists(const QString& name)
{
    return resolve(name).has_value();
}

QStringList names()
{
    QStringList result;
    for (const Recipe& recipe : recipes())
        result << recipe.name;
    return result;
}

Ref<Picture> moduleIcon(imModul module, int size)
{
    return named(moduleIconName(module), size);
}

Ref<Picture> moduleFolderIcon(imModul module, int size)
{
    return named(moduleIconName(module) + "_folder", size);
}

QColor moduleColor(imModul module)
{
    return request(moduleIconName(module)).recipe->color;
}

} // namespace pictures
