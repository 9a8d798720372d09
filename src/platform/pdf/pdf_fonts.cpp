#include "platform/pdf/pdf_fonts.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QMutex>

#include <fontconfig/fontconfig.h>

namespace pdf_fonts {

namespace {

// Names that documents and scripts commonly ask for, and the installed fonts with the same widths.
constexpr std::pair<const char*, const char*> kStandIns[] = {
    {"Arial", "Liberation Sans"},  {"Helvetica", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"}, {"Courier New", "Liberation Mono"}, {"Courier", "Liberation Mono"},
};

// The string belongs to the pattern, so it is copied here and outlives it. Index 0 takes the first
// of several names; a missing one gives an empty string.
QString stringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch
               ? QString::fromUtf8(reinterpret_cast<const char*>(value))
               : QString();
}

HostFont fontOf(FcPattern* pattern)
{
    HostFont font;
    font.family = stringOf(pattern, FC_FAMILY);
    font.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
    font.toolkitFamily = font.family;
    int weight = FC_WEIGHT_REGULAR;
    // fontconfig has a weight scale of its own: its 200 for bold becomes 700 here. A pattern
    // without a weight keeps the field's 400.
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
        font.weight = int(FcWeightToOpenType(weight));
    int slant = FC_SLANT_ROMAN;
    font.italic = FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN;
    return font;
}

struct Catalogue {
    QMutex mutex;
    bool systemRead = false;
    std::vector<HostFont> fonts;
    QStringList addedFiles;

    // To be called with the mutex held, as it does not lock.
    void readSystem()
    {
        if (systemRead)
            return;
        systemRead = true;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // Only the properties named here come back, so what fontOf reads must be in this list.
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i)
            if (HostFont font = fontOf(set->fonts[i]); !font.family.isEmpty())
                fonts.push_back(font);
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        std::sort(fonts.begin(), fonts.end(), [](const HostFont& a, const HostFont& b) {
            return std::tie(a.family, a.weight, a.italic) < std::tie(b.family, b.weight, b.italic);
        });
        // Appended after the sort, one entry to a name. Without Arial but with Liberation Sans,
        // Arial is listed at weight 400 and drawn in Liberation Sans; an installed Arial keeps the
        // entry out.
        for (const auto& [name, standIn] : kStandIns) {
            const auto has = [&](const char* family) {
                return std::any_of(fonts.begin(), fonts.end(), [&](const HostFont& font) {
                    return font.family.compare(family, Qt::CaseInsensitive) == 0;
                });
            };
            if (!has(name) && has(standIn))
                fonts.push_back({name, QString(name).remove(' '), standIn, 400, false});
        }
    }
};

Catalogue& catalogue()
{
    static Catalogue instance;
    return instance;
}

bool isFontFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "ttf" || suffix == "otf" || suffix == "ttc" || suffix == "otc";
}

// A width class of 1 to 9, as the toolkit's stretch in percent.
int stretchOf(int widthClass)
{
    constexpr int kStretch[] = {100, 50, 62, 75, 87, 100, 112, 125, 150, 200};
    return widthClass >= 1 && widthClass <= 9 ? kStretch[widthClass] : 100;
}

} // namespace

std::vector<HostFont> hostFonts()
{
    auto& fonts = catalogue();
    QMutexLocker lock(&fonts.mutex);
    fonts.readSystem();
    return fonts.fonts;
}

int addSearchPath(const QString& folder, bool recursive)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    auto& fonts = catalogue();
    QMutexLocker lock(&fonts.mutex);
    fonts.readSystem();
    int found = 0;
    QDirIterator files(folder, QDir::Files | QDir::Readable,
                       recursive ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                                 : QDirIterator::NoIteratorFlags);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!isFontFile(file))
            continue;
        // The canonical path is the key, so a file reached through a link or by a second call is
        // registered once yet still counted.
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (fonts.addedFiles.contains(canonical)) {
            ++found;
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(canonical);
        if (id < 0)
            continue;
        ++found;
        fonts.addedFiles << canonical;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        int count = 0;
        FcPattern* pattern =
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(canonical.toUtf8().constData()), 0, nullptr, &count);
        // fontconfig supplies the listed names, weight and slant, Qt the family under which QFont
        // finds the file. Without a pattern Qt's family serves for both.
        HostFont font = pattern ? fontOf(pattern) : HostFont();
        if (pattern)
            FcPatternDestroy(pattern);
        if (!families.isEmpty())
            font.toolkitFamily = families.first();
        if (font.family.isEmpty())
            font.family = font.toolkitFamily;
        if (!font.family.isEmpty())
            fonts.fonts.push_back(font);
    }
    return found;
}

void addOutlineFallbacks(QFont& font)
{
    // Symbola (fonts-symbola) has the emoji and most symbols.
    static const QStringList kFallbacks{"Symbola"};
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString& fallback : kFallbacks)
        if (!families.contains(fallback, Qt::CaseInsensitive))
            families << fallback;
    font.setFamilies(families);
}

std::optional<QFont> find(const QString& name, int style, double size)
{
    if (name.trimmed().isEmpty() || !(size > 0) || size > 10000)
        return std::nullopt;
    // `match` points into this copy, so it stays valid without the lock while other threads add
    // fonts.
    const auto fonts = hostFonts();
    const auto same = [&](const QString& other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
    auto match = std::find_if(fonts.begin(), fonts.end(), [&](const HostFont& font) { return same(font.family); });
    bool byFace = false;
    if (match == fonts.end()) {
        match =
            std::find_if(fonts.begin(), fonts.end(), [&](const HostFont& font) { return same(font.postScriptName); });
        byFace = true;
    }
    if (match == fonts.end())
        return std::nullopt;

    QFont font(match->toolkitFamily);
    addOutlineFallbacks(font);
    const int weight = (style >> 20) & 0x3FF;
    // A PostScript name means one face, so that face's weight applies unless the style gives one:
    // with style 0 a bold face found that way comes out at 700, a family name at 400. The style's
    // ten bits reach 1023, hence the clamp to 1000.
    font.setWeight(QFont::Weight(std::clamp(weight ? weight : byFace ? match->weight : 400, 1, 1000)));
    font.setItalic((style & 1) || (byFace && match->italic));
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    font.setStretch(stretchOf((style >> 8) & 0xF));
    font.setPointSizeF(size);
    // Without hinting, widths follow the outlines instead of a pixel grid, so text measured at one
    // resolution fits at another.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferMatch));
    return font;
}

} // namespace pdf_fonts
