// PDF documents: starting them, empty or on a template, their pages, text, fonts, lines, pictures, links and tables,
// and what becomes of the finished file. All work on the program's one document (pdf_engine.h); table handles are the
// context's and end with the run or with PdfCloseFile.
#include "controls/dialogs/job_in_parts.h"
#include "controls/fields/file_box.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/colors.h"
#include "platform/base/text.h"
#include "platform/pdf/pdf_table.h"
#include "platform/system/host.h"
#include "windows/script/functions/pdf_engine.h"
#include "windows/script/functions/topics.h"

#include <QImage>

namespace script {

namespace {

using imPDF::vpdf;

// The one check that a document exists. Callers run inside quietly, which turns the exception into
// their failure result. Once engine() has returned, the lines after it may use vpdf directly.
imDynaPDF& engine()
{
    if (!vpdf)
        throw NilObjectException("No PDF document has been started.");
    return *vpdf;
}

// A word of a table, compared ignoring case; `fallback` for any other.
template <size_t N>
qint64 wordValue(const std::pair<const char*, qint64> (&table)[N], const QString& word, qint64 fallback)
{
    // The first match wins, so several spellings may share a value: "A4", "dina4" and "DIN_A4" all
    // give 1.
    for (const auto& [name, value] : table)
        if (text::same(word, name))
            return value;
    return fallback;
}

// Documents

constexpr std::pair<const char*, qint64> kPageFormats[] = {
    {"A3", 0},     {"DINA3", 0},    {"DIN_A3", 0},    {"A4", 1},      {"DINA4", 1},     {"DIN_A4", 1},
    {"A5", 2},     {"DINA5", 2},    {"DIN_A5", 2},    {"B4", 3},      {"DINB4", 3},     {"DIN_B4", 3},
    {"B5", 4},     {"DINB5", 4},    {"DIN_B5", 4},    {"B6", 5},      {"DINB6", 5},     {"DIN_B6", 5},
    {"C3", 6},     {"DINC3", 6},    {"DIN_C3", 6},    {"C4", 7},      {"DINC4", 7},     {"DIN_C4", 7},
    {"C5", 8},     {"DINC5", 8},    {"DIN_C5", 8},    {"C6", 9},      {"DINC6", 9},     {"DIN_C6", 9},
    {"C65", 10},   {"DINC65", 10},  {"DIN_C65", 10},  {"DL", 11},     {"DINDL", 11},    {"DIN_DL", 11},
    {"E4", 12},    {"DINE4", 12},   {"DIN_E4", 12},   {"E5", 13},     {"DINE5", 13},    {"DIN_E5", 13},
    {"E6", 14},    {"DINE6", 14},   {"DIN_E6", 14},   {"E65", 15},    {"DINE65", 15},   {"DIN_E65", 15},
    {"M5", 16},    {"DINM5", 16},   {"DIN_M5", 16},   {"M65", 17},    {"DINM65", 17},   {"DIN_M65", 17},
    {"LEGAL", 18}, {"USLEGAL", 18}, {"US_LEGAL", 18}, {"LETTER", 19}, {"USLETTER", 19}, {"US_LETTER", 19},
};

// A template of that name in the folder "templates", if it is one name and exists.
FolderItem templateFile(const FolderItem& folder, const QString& name)
{
    // The name is tested before it is joined to the folder, so a path with separators never
    // reaches Child.
    if (!FolderItem::isValidName(name))
        return {};
    // A file that does not exist gives the same nil as an invalid name, so callers cannot tell the
    // two apart.
    const FolderItem file = folder.Child(name);
    return file.Exists() ? file : FolderItem();
}

// `blank` puts a space between the translated sentence and the folder's name; the callers choose
// it to suit their form of the message.
void showMissingTemplates(const QString& heading, const QString& name, bool blank)
{
    im::msgMain(heading + " " + name + im::nl2() + arbStrings::Templatefolder_does_not() + (blank ? " " : "") +
                "templates");
}

// Steps shared by both starts: a new engine, the fonts, and the file in the folder "temp". Nil if no file was made.
FolderItem startDocument(QString name)
{
    // Cleared before anything can fail, so that after a failed start PdfLaunch and PdfAddToFilebox
    // do not pick up the file of the previous document.
    imPDF::pdfTempFile = {};
    // The new engine replaces the shared one, but tables made earlier hold their own reference to
    // the old engine, which therefore lives as long as they do. The fonts are added again because
    // they are given to the engine object.
    vpdf = std::make_shared<imDynaPDF>();
    vpdf->imAddAppFontPath();
    // Exactly one ending is cut, in any case: "Report.PDF" becomes "Report", and "a.pdf.pdf"
    // becomes "a.pdf".
    if (name.toLower().endsWith(".pdf"))
        name.chop(4);
    // Tested after the ending is cut, so a name of just ".pdf" also gets the name made from the
    // time.
    if (name.trimmed().isEmpty())
        name = "file" + im::DateTimeString();
    // The name is often made of record data: a separator in it must not lead out of the folder.
    name.replace('/', '_').replace(QChar(0), '_');
    const FolderItem folder = im::imGetDataFolderItem("temp");
    if (!folder)
        throw NilObjectException("There is no folder for temporary files without a database.");
    const FolderItem file = folder.Child(im::GetNewFileName(folder, name, ".pdf"));
    // Nil tells both starts that the engine could not create the file; they then answer 0.
    return vpdf->CreateNewPDF(file.NativePath()) ? file : FolderItem();
}

// Uses vpdf without a check, so it may be called only after startDocument has set it.
void writeDocumentInfo(const FolderItem& file)
{
    vpdf->SetDocInfo(0, host::userName());
    vpdf->SetDocInfo(3, "Kalvora Pro");
    vpdf->SetDocInfo(5, file.Name());
}

// Imports page 1 of the file and places it on the open page.
bool placeTemplate(const FolderItem& file)
{
    vpdf->SetImportFlags(0x8FFFFFFE);
    vpdf->OpenImportFile(file.NativePath(), 0, {});
    // The handle outlasts the import file, which is closed before the page is placed.
    const int handle = vpdf->ImportPage(1);
    vpdf->CloseImportFile();
    // Needs an open page. startFromTemplate appends one beforehand; for importAsTemplate the
    // script must have done so.
    return vpdf->PlaceTemplateEx(handle, 0, 0, 0, 0);
}

// Gives 1 for a started document, 0 if the file could not be created and -2 for an unsupported
// format. Other errors, such as a missing folder for temporary files, go on to the script.
qint64 start(const QString& name)
{
    try {
        const FolderItem file = startDocument(name);
        if (!file)
            return 0;
        writeDocumentInfo(file);
        // Opens the first page, so a script can write at once after PdfStart.
        vpdf->Append();
        // Set as the last step, so it names a file only if everything before it went through.
        imPDF::pdfTempFile = file;
        return 1;
    } catch (const UnsupportedFormatException&) {
        return -2;
    }
}

qint64 startFromTemplate(const Call& call, const QString& name, const QString& templateName)
{
    try {
        const FolderItem file = startDocument(name);
        if (!file)
            return 0;
        // 2 means started without the template, 1 that the template was placed. Both are usable
        // documents, while 0 and -2 are failures.
        qint64 result = 2;
        if (!templateName.isEmpty()) {
            const FolderItem folder = im::imGetDataFolderItem("templates");
            if (!folder) {
                // A missing folder is shown to the user and ends the call with 0. A missing file
                // inside the folder is told only by the result 2.
                showMissingTemplates(call.isMain() ? arbStrings::Template_not_found_3()
                                                   : arbStrings::Template_not_found_6(),
                                     templateName, false);
                // The new engine stays in vpdf on this path, but pdfTempFile is still nil, so
                // nothing can be launched or stored.
                return 0;
            }
            // The page is appended only for a template that exists. After a result of 2 there may
            // thus be no open page, for instance with an empty template name, and the script has
            // to call PdfAppend itself.
            if (const FolderItem source = templateFile(folder, templateName)) {
                vpdf->Append();
                if (placeTemplate(source))
                    result = 1;
            }
        }
        writeDocumentInfo(file);
        imPDF::pdfTempFile = file;
        return result;
    } catch (const UnsupportedFormatException&) {
        return -2;
    }
}

bool importAsTemplate(const Call& call, const QString& name)
{
    return quietly(false, [&] {
        if (name.trimmed().isEmpty())
            return false;
        // Called only for its check: without a document the function ends here with false, before
        // any message about templates is shown.
        engine();
        const FolderItem folder = im::imGetDataFolderItem("templates");
        if (!folder) {
            showMissingTemplates(call.isMain() ? arbStrings::Template_not_found_2()
                                               : arbStrings::Template_not_found_5(),
                                 name, call.isMain());
            return false;
        }
        const FolderItem source = templateFile(folder, name);
        // Places the template on the page that is open now and appends none, unlike
        // startFromTemplate. An invalid or missing name gives false without a message.
        return source && placeTemplate(source);
    });
}

// The file of a long document is put together for many seconds: it is written a part at a time from the event loop
// of a progress window, whose Cancel ends the document without a file.
class ClosingInParts : public JobInParts {
public:
    // Holds only a reference to the document, which must outlive run(). The page total is taken
    // once here and serves as the fixed end of the progress display.
    explicit ClosingInParts(PdfDocument& pdf) : m_pdf(pdf), m_total(pdf.pageCount()) {}

    bool run(const Ref<DesktopWindow>& parent)
    {
        // If the document refuses to start closing, no progress window is opened.
        if (!m_pdf.StartClose())
            return false;
        runInWindow(parent, imStrings::imPdfWritingStatus().replace("{total}", QString::number(m_total)));
        // Only a completely written file counts as success; a cancelled run still stands at More,
        // and a failed one at another state.
        return m_state == PdfDocument::Closing::Written;
    }

private:
    bool nextPart() override
    {
        // One call writes one part. Returning true asks for another turn, so the loop ends by
        // itself once the state is anything but More.
        m_state = m_pdf.CloseNextPart();
        // The finished file sets the counter to the total, so the display ends full. After a
        // failure it keeps the last number reached.
        if (m_state == PdfDocument::Closing::Written)
            m_done = m_total;
        else if (m_state == PdfDocument::Closing::More)
            m_done = m_pdf.pagesWritten();
        return m_state == PdfDocument::Closing::More;
    }

    void ended() override
    {
        // More at this point means that the run was stopped between two parts, so the document
        // still has to give up its unfinished close. In the other states closing has come to its
        // own end.
        if (m_state == PdfDocument::Closing::More)
            m_pdf.AbandonClose();
    }

    QString cancelPendingText() const override { return imStrings::imPdfCancelPending(); }

    void showStateIn(WindowProgress& window) const override
    {
        window.lblCounter->SetText(imStrings::imPdfWritingCounter()
                                       .replace("{done}", QString::number(m_done))
                                       .replace("{total}", QString::number(m_total)));
        // The product is computed in 64 bits before dividing, so it neither overflows an int nor
        // rounds to zero: 50 of 200 pages give a quarter of kBarMaximum. The lower bound of 1
        // keeps a document without pages from dividing by zero.
        window.ProgressBar1->SetValue(int(qint64(m_done) * kBarMaximum / std::max(m_total, 1)));
    }

    PdfDocument& m_pdf;
    const int m_total;
    int m_done = 0;
    // Starts as More, so a run stopped before its first part is also abandoned in ended().
    PdfDocument::Closing m_state = PdfDocument::Closing::More;
};

bool closeFile(const Call& call)
{
    // Done first and in any case, even if there is no document or closing fails. Old handles are
    // invalid from here on, and the next table gets handle 0 again. It also lets go of the engines
    // that the entries hold.
    call.context.PDFTables.clear();
    return quietly(false, [&] {
        // The result of ending the page is not used, since the last page may already have been
        // ended by the script.
        engine().EndPage();
        // True only for a file that was written, whatever the page did.
        if (vpdf->pageCount() <= PdfDocument::kPagesInAPart)
            return vpdf->CloseFile();
        // The window is only the parent of the progress window; without one the job runs with a
        // nil parent.
        const auto window = call.window();
        return makeRef<ClosingInParts>(*vpdf)->run(window ? Ref<DesktopWindow>(window) : Ref<DesktopWindow>());
    });
}

bool optimize(qint64 flags)
{
    // 0 selects the default flags, so a script cannot ask for no flags at all. The second argument
    // is fixed.
    return quietly(false, [&] { return engine().Optimize(int(flags == 0 ? 5993 : flags), 150); });
}

bool launch()
{
    return quietly(false, [] {
        // pdfTempFile is set when the document is started, so its being set does not prove that
        // the file is there; hence the second test.
        if (!imPDF::pdfTempFile || !imPDF::pdfTempFile.Exists())
            return false;
        im::imFileOpen(imPDF::pdfTempFile);
        return true;
    });
}

bool addToFilebox(const Call& call, const QString& name)
{
    return quietly(false, [&] {
        const auto window = call.window();
        // Without a window there is no box either, and both cases end in the same false.
        const auto box = window ? window->imFB(name) : Ref<imFilebox>();
        if (!box)
            return false;
        const auto& state = *imUI::imState;
        // The main window must be in edit or insert mode, any other window in link mode; otherwise
        // the file is not stored. Nothing is reported, the script sees only false.
        if (call.isMain() ? !(state.IsEditMode() || state.IsInsertMode()) : !state.IsLinkMode())
            return false;
        if (!imPDF::pdfTempFile || !imPDF::pdfTempFile.Exists())
            return false;
        // The file box answers with its copy only if it has stored the file.
        return bool(box->imFileImportedSaveToDB(imPDF::pdfTempFile));
    });
}

// Text, fonts, lines and pictures

constexpr std::pair<const char*, qint64> kFontStyles[] = {
    {"Black", 900 << 20},
    {"Bold", 700 << 20},
    {"Condensed", 3 << 8},
    {"DemiBold", 600 << 20},
    {"Expanded", 7 << 8},
    {"ExtraBold", 800 << 20},
    {"ExtraCondensed", 2 << 8},
    {"ExtraExpanded", 8 << 8},
    {"ExtraLight", 200 << 20},
    {"Italic", 1},
    {"Light", 300 << 20},
    {"Medium", 500 << 20},
    {"None", 0},
    {"Normal", 5 << 8},
    {"Regular", 400 << 20},
    {"SemiCondensed", 4 << 8},
    {"SemiExpanded", 6 << 8},
    {"Striked", 8},
    {"Thin", 100 << 20},
    {"UltraBlack", 1000 << 20},
    {"UltraCondensed", 1 << 8},
    {"UltraExpanded", 9 << 8},
    {"Underlined", 4},
    {"VerticalMode", 16},
};

// PdfRectangle uses 10, the value of "NOFILL", for a word that is not listed.
constexpr std::pair<const char*, qint64> kFillModes[] = {{"STROKE", 4}, {"FILL", 3}, {"FILLSTROKE", 5}, {"NOFILL", 10}};
// "JUSTIFIED" and "JUSTIFY" mean the same. There is no default here: alignedText refuses any other
// word.
constexpr std::pair<const char*, qint64> kAlignments[] = {
    {"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}, {"JUSTIFIED", 3}, {"JUSTIFY", 3}};

// The last argument of every SetFont call here, so that page text and table text are set up alike.
constexpr int kUnicode = 39;

void setFont(const Call& call, const QString& name, const QString& style, double size)
{
    quietly(0, [&] {
        auto& pdf = engine();
        // The table packs the weight from bit 20, the width from bit 8 and the flags into the
        // lowest bits, but only one word is looked up. "Bold" gives 700 << 20, while "Bold Italic"
        // matches no entry and gives 0, like "None".
        const int value = int(wordValue(kFontStyles, style, 0));
        // In the main window a font that cannot be set is left at that, with no replacement and no
        // log line. The Arial fallback below applies to the other windows only.
        if (call.isMain()) {
            pdf.SetFont(name, value, size, true, kUnicode);
            return 0;
        }
        // Warnings are held back because a failure is expected and handled here. The previous
        // value is kept, so a document that already ignored them still does so afterwards.
        const bool ignoring = std::exchange(pdf.IgnoreWarnings, true);
        // A handle of 0 is a font like any other; only a negative answer is a failure.
        if (pdf.SetFont(name, value, size, true, kUnicode) < 0) {
            pdf.SetFont("Arial", value, size, true, kUnicode);
            im::logEvent("[" + call.caller() + "] ERROR : Font is not available : " + name + " - using Arial instead");
        }
        pdf.IgnoreWarnings = ignoring;
        return 0;
    });
}

bool alignedText(const QString& alignment, const std::function<bool(int)>& write)
{
    // "center" gives 1. An unknown word such as "middle" gives -1 and so false, without the engine
    // being asked.
    const qint64 align = wordValue(kAlignments, alignment, -1);
    return align >= 0 && quietly(false, [&] { return write(int(align)); });
}

// The member pointer decides whether the fill or the stroke colour is set; the reading of the text
// is common to both.
bool setColor(const QString& text, bool (PdfDocument::*set)(const QColor&))
{
    return quietly(false, [&] {
        // The invalid default colour marks a text that could not be read. The test stands before
        // the engine call, so such a text leaves the current colour unchanged.
        const QColor color = colors::fromText(text, QColor());
        return color.isValid() && (engine().*set)(color);
    });
}

// Has no error handling of its own and must be called inside quietly, as both callers do. Its own
// refusals give the same -1 as their failure result.
qint64 insertPicture(const FolderItem& file, double x, double y, double width, double height)
{
    if (!file || !file.Exists())
        return -1;
    // Qt loads the whole picture here; a file that it cannot read as an image gives a null
    // picture.
    const QImage picture(file.NativePath());
    if (picture.isNull())
        return -1;
    return engine().InsertPicture(picture, x, y, width, height);
}

void applyPictureSettings()
{
    // These settings belong to the engine object, and each start makes a new one, so they are
    // applied before every picture. The call through engine() also ends the function early when
    // there is no document.
    engine().SetSaveNewImageFormat(false);
    vpdf->SetUseTransparency(false);
    vpdf->SetCompressionFilter(0);
    vpdf->SetResolution(300);
}

qint64 insertTemplatePicture(const QString& name, double x, double y, double width, double height)
{
    return quietly(qint64(-1), [&] {
        applyPictureSettings();
        // Pictures come from the application's template folder, not from the "templates" data
        // folder that startFromTemplate uses. The name is checked before it is joined to the
        // folder.
        const FolderItem folder = App().vFolderTemplate;
        if (!folder || !FolderItem::isValidName(name))
            return qint64(-1);
        return insertPicture(folder.Child(name), x, y, width, height);
    });
}

qint64 insertPictureFromPath(const QString& path, double x, double y, double width, double height)
{
    return quietly(qint64(-1), [&] {
        applyPictureSettings();
        // Takes a path instead of a name; a path that yields no folder item, or one without a
        // file, gives -1 in insertPicture.
        return insertPicture(im::imFolderFromPath(path), x, y, width, height);
    });
}

bool lineDraw(double x1, double y1, double x2, double y2)
{
    // Each step runs only if the one before succeeded, so nothing is stroked unless both points
    // were accepted.
    return quietly(false, [&] { return engine().MoveTo(x1, y1) && vpdf->LineTo(x2, y2) && vpdf->StrokePath(); });
}

// Tables

struct TableWords {
    // Here an unknown word counts as "left", unlike in kAlignments, where it is refused.
    static constexpr std::pair<const char*, qint64> kHorizontal[] = {
        {"left", 0}, {"center", 1}, {"right", 2}, {"justify", 3}};
    // Mind the order: "center" is 2 here but 1 in kHorizontal, so the two tables cannot be
    // exchanged.
    static constexpr std::pair<const char*, qint64> kVertical[] = {{"top", 0}, {"bottom", 1}, {"center", 2}};
    // The values are separate bits. The numeric form of PdfTableSetFlags can combine them, for
    // example 2 + 4 = 6 for "headerrow" with "nolinebreak"; the form with a word sets just one.
    static constexpr std::pair<const char*, qint64> kFlags[] = {
        {"default", 0}, {"static", 1}, {"headerrow", 2}, {"nolinebreak", 4}, {"scaletorect", 8}, {"useimagecs", 16}};
};

// Nil for a handle that the run never got; `logged` is written then too.
PdfTableEntry* tableOf(const Call& call, qint64 handle, const char* logged = nullptr)
{
    // The result points into the context's container. Use it only within the current call, because
    // adding or clearing tables can leave it dangling.
    auto& tables = call.context.PDFTables;
    // A handle is an index: with 3 tables, 0 to 2 are good. std::ssize is signed, so the
    // comparison mixes no signed and unsigned numbers.
    if (handle >= 0 && handle < std::ssize(tables))
        return &tables[size_t(handle)];
    if (logged)
        im::logEvent("[" + call.caller() + "] " + logged);
    return nullptr;
}

// A count or column for the engine, which takes unsigned 32-bit numbers: -1 for one that it cannot take.
qint64 unsigned32(qint64 value)
{
    // The largest accepted value is 4294967295. Without this test 4294967296 would turn into 0
    // when cast to quint32.
    return value >= 0 && value <= 0xFFFFFFFF ? value : -1;
}

qint64 tableCreate(const Call& call, qint64 rows, qint64 columns, double width, double rowHeight)
{
    // Checked outside quietly, so a size below 1 gives -1 even when no document has been started;
    // with a valid size the missing document gives -2.
    if (rows < 1 || columns < 1)
        return -1;
    return quietly(qint64(-2), [&] {
        auto& pdf = engine();
        // Only the upper limit can still fail here, as sizes below 1 have already left.
        if (unsigned32(rows) < 0 || unsigned32(columns) < 0)
            return qint64(-1);
        auto table = pdf.CreateTable(quint32(rows), quint32(columns), width, rowHeight);
        if (!table)
            return qint64(-1);
        // The entry keeps the engine together with its table, so a later PdfStart, which replaces
        // vpdf, does not take the document away from under a table still in use.
        call.context.PDFTables.push_back({vpdf, std::move(table)});
        // The handle is the index of the entry just added: the first table makes the size 1 and
        // gets handle 0.
        return qint64(call.context.PDFTables.size()) - 1;
    });
}

// For the functions that hand back the engine's answer: `invalid` for a bad handle, `failure` for an error.
template <class Result, class Body>
Result onTable(const Call& call, qint64 handle, Result invalid, Result failure, Body body)
{
    PdfTableEntry* entry = tableOf(call, handle);
    if (!entry)
        return invalid;
    // The answer is converted to Result, so that the body and `failure` have the same type for
    // quietly.
    return quietly(failure, [&] { return Result(body(*entry->table)); });
}

// For the setters that log a refusal.
template <class Body>
bool setOnTable(const Call& call, qint64 handle, const QString& logged, Body body, bool logErrors = false)
{
    PdfTableEntry* entry = tableOf(call, handle);
    // Every refusal ends here: a bad handle, an engine that says no and, where asked for, an
    // exception.
    const auto refuse = [&] {
        im::logEvent("[" + call.caller() + "] " + logged);
        return false;
    };
    if (!entry)
        return refuse();
    try {
        // A false answer from the engine is logged by refuse(), a true one is passed on without
        // calling it.
        return body(*entry->table) || refuse();
    } catch (const std::exception&) {
        // Exceptions give false without a log line unless the caller asks for one; only
        // tableSetCellPadding does.
        return logErrors ? refuse() : false;
    }
}

qint64 tableAddRows(const Call& call, qint64 handle, qint64 count, double height)
{
    // A count that the table cannot take is refused by it, and reported like any other failure of the engine.
    return onTable(call, handle, qint64(-1), qint64(-2), [&](PdfTable& table) { return table.AddRows(count, height); });
}

bool tableHaveMore(const Call& call, qint64 handle)
{
    PdfTableEntry* entry = tableOf(call, handle);
    if (!entry)
        return false;
    // Written out instead of using onTable because an exception is to be logged here. A bad handle
    // and an error both give false, so a script that loops while there is more comes to an end.
    try {
        return entry->table->HaveMore();
    } catch (const std::exception&) {
        im::logEvent("[" + call.caller() + "] EXCEPTION : Can't execute TableHaveMore");
        return false;
    }
}

qint64 tableSetColumnWidth(const Call& call, qint64 handle, qint64 column, double width, bool extend)
{
    return onTable(call, handle, qint64(-1), qint64(-2), [&](PdfTable& table) {
        // The range is tested before the cast. A column of -1 therefore never reaches the table
        // but is logged and gives 0, while a bad handle gives -1 and an exception -2.
        if (unsigned32(column) >= 0 && table.SetColWidth(quint32(column), width, extend))
            return qint64(1);
        im::logEvent("[" + call.caller() + "] ERROR : Can't set cell columnwidth");
        return qint64(0);
    });
}

qint64 tableSetFont(const Call& call, qint64 handle, qint64 row, qint64 column, const QString& name, double size,
                    const QString& style)
{
    PdfTableEntry* entry = tableOf(call, handle);
    if (!entry)
        return -1;
    return quietly(qint64(-2), [&] {
        // Unlike PdfSetFont, an unknown style word is the regular weight here.
        const int value = int(wordValue(kFontStyles, style, 400 << 20));
        QString font = name;
        // Availability is asked beforehand, whereas setFont tries the font and looks at the
        // answer. The replacement by Arial applies in every window here.
        if (!imPDF::fontAvailable(name)) {
            im::logEvent("[" + call.caller() + "] ERROR : Font is not available : " + name + " - using Arial instead");
            font = "Arial";
        }
        // The answer is kept while the size is set, so the size is applied even if the font was
        // refused. The result and the log line speak of the font alone.
        const bool set = entry->table->SetFont(row, column, font, value, true, kUnicode);
        entry->table->SetFontSize(row, column, size);
        if (set)
            return qint64(1);
        im::logEvent("[" + call.caller() + "] ERROR : Can't set table font");
        return qint64(0);
    });
}

using Sides = bool (PdfTable::*)(qint64, qint64, double, double, double, double);

// Width, padding and spacing share one signature, so a member pointer selects the setter. `cell`
// holds row and column, `sides` left, top, right and bottom; the order matters, as the compiler
// cannot tell the numbers apart.
bool setSides(const Call& call, qint64 handle, const QString& logged, Sides set, const std::array<qint64, 2>& cell,
              const std::array<double, 4>& sides, bool logErrors = false)
{
    return setOnTable(
        call, handle, logged,
        [&](PdfTable& table) { return (table.*set)(cell[0], cell[1], sides[0], sides[1], sides[2], sides[3]); },
        logErrors);
}

bool tableSetBorderWidth(const Call& call, qint64 handle, qint64 row, qint64 column, double left, double top,
                         double right, double bottom)
{
    return setSides(call, handle, "ERROR : Can't set table border width", &PdfTable::SetBorderWidth, {row, column},
                    {left, top, right, bottom});
}

bool tableSetCellPadding(const Call& call, qint64 handle, qint64 row, qint64 column, double left, double top,
                         double right, double bottom)
{
    // The final true has exceptions logged too, which the border width and the spacing leave out.
    return setSides(call, handle, "ERROR : Can't set cell padding", &PdfTable::SetCellPadding, {row, column},
                    {left, top, right, bottom}, true);
}

bool tableSetCellSpacing(const Call& call, qint64 handle, qint64 row, qint64 column, double left, double top,
                         double right, double bottom)
{
    return setSides(call, handle, "ERROR : Can't set cell spacing", &PdfTable::SetCellSpacing, {row, column},
                    {left, top, right, bottom});
}

} // namespace

// Functions that need the calling window or its context take a Call first and go through offer;
// the others go through bind. The plus sign before a lambda turns it into a plain function
// pointer, the form in which the named functions are offered too.
void offerPdf(WindowContext& context)
{
    context.bind("PdfStart", start);
    context.offer("PdfStartFromTemplate", startFromTemplate);
    context.offer("PdfImportAsTemplate", importAsTemplate);
    context.bind("PdfAppend", [] { return quietly(false, [] { return engine().Append(); }); });
    context.bind("PdfEndPage", [] { return quietly(false, [] { return engine().EndPage(); }); });
    context.bind("PdfSetPageFormat", [](const QString& name) {
        // An unknown format name falls back to 1, which is A4, and is not refused.
        return quietly(false, [&] { return engine().SetPageFormat(int(wordValue(kPageFormats, name, 1))); });
    });
    // The two orientations differ only in the number handed to the engine: 0 for bottom up, 1 for
    // top down.
    context.bind("PdfSetPageCoordsBottomUp", [] { quietly(false, [] { return engine().SetPageCoords(0); }); });
    context.bind("PdfSetPageCoordsTopDown", [] { quietly(false, [] { return engine().SetPageCoords(1); }); });
    context.offer("PdfCloseFile", closeFile);
    context.bind("PdfOptimize", optimize);
    context.bind("PdfLaunch", launch);
    context.offer("PdfAddToFilebox", addToFilebox);

    context.bind("PdfChangeFontSize",
                 [](double size) { return quietly(false, [&] { return engine().ChangeFontSize(size); }); });
    context.bind("PdfFontAvailable", imPDF::fontAvailable);
    context.bind("PdfGetTextWidth",
                 [](const QString& text) { return quietly(0.0, [&] { return engine().GetTextWidth(text); }); });
    context.bind("PdfInsertPicture", insertTemplatePicture);
    context.bind("PdfInsertPictureFromFilePath", insertPictureFromPath);
    context.bind("PdfLineDraw", lineDraw);
    context.bind("PdfMoveTo", [](double x, double y) { return quietly(false, [&] { return engine().MoveTo(x, y); }); });
    context.bind("PdfRectangle", [](double x, double y, double width, double height, const QString& mode) {
        // An unknown mode is treated as "NOFILL", the entry with the value 10.
        return quietly(false,
                       [&] { return engine().Rectangle(x, y, width, height, int(wordValue(kFillModes, mode, 10))); });
    });
    context.bind("PdfSetFillColor", [](const QString& color) { return setColor(color, &PdfDocument::SetFillColor); });
    context.offer("PdfSetFont", setFont);
    context.bind("PdfSetLineWidth",
                 [](double width) { return quietly(false, [&] { return engine().SetLineWidth(width); }); });
    context.bind("PdfSetStrokeColor",
                 [](const QString& color) { return setColor(color, &PdfDocument::SetStrokeColor); });
    context.bind("PdfSetTextRect", [](double x, double y, double width, double height) {
        return quietly(false, [&] { return engine().SetTextRect(x, y, width, height); });
    });
    context.bind("PdfWebLink", [](double x, double y, double width, double height, const QString& url) {
        // -1 stands for an error; otherwise the engine's own number is passed on.
        return quietly(qint64(-1), [&] { return qint64(engine().WebLink(x, y, width, height, url)); });
    });
    context.bind("PdfWriteFText", [](const QString& alignment, const QString& text) {
        return alignedText(alignment, [&](int align) { return engine().WriteFText(align, text); });
    });
    context.bind("PdfWriteFTextEx",
                 [](double x, double y, double width, double height, const QString& alignment, const QString& text) {
                     return alignedText(
                         alignment, [&](int align) { return engine().WriteFTextEx(x, y, width, height, align, text); });
                 });
    context.bind("PdfWriteText", [](double x, double y, const QString& text) {
        return quietly(false, [&] { return engine().WriteText(x, y, text); });
    });

    context.offer("PdfTableCreate", tableCreate);
    // The short form adds one row and passes a height of 0. Both forms share tableAddRows and so
    // its results of -1 for a bad handle and -2 for an error.
    context.offer(
        "PdfTableAddRow", +[](const Call& call, qint64 handle) { return tableAddRows(call, handle, 1, 0); });
    context.offer(
        "PdfTableAddRow",
        +[](const Call& call, qint64 handle, double height) { return tableAddRows(call, handle, 1, height); });
    context.offer("PdfTableAddRows", tableAddRows);
    context.offer(
        "PdfTableDraw", +[](const Call& call, qint64 handle, double x, double y, double maxHeight) {
            // In the functions that ask a table for a measure or a row, a bad handle gives 0 and
            // an error -1, unlike the -1 and -2 of tableAddRows.
            return onTable(call, handle, 0.0, -1.0, [&](PdfTable& table) { return table.DrawTable(x, y, maxHeight); });
        });
    context.offer(
        "PdfTableGetFirstRow", +[](const Call& call, qint64 handle) {
            return onTable(call, handle, qint64(0), qint64(-1), [](PdfTable& table) { return table.GetFirstRow(); });
        });
    context.offer(
        "PdfTableGetNextRow", +[](const Call& call, qint64 handle) {
            return onTable(call, handle, qint64(0), qint64(-1), [](PdfTable& table) { return table.GetNextRow(); });
        });
    context.offer(
        "PdfTableGetHeight", +[](const Call& call, qint64 handle) {
            // Scripts get whole numbers, cut and not rounded: a height of 123.9 gives 123.
            return onTable(call, handle, 0.0, -1.0, [](PdfTable& table) { return std::trunc(table.GetTableHeight()); });
        });
    context.offer(
        "PdfTableGetWidth", +[](const Call& call, qint64 handle) {
            return onTable(call, handle, 0.0, -1.0, [](PdfTable& table) { return std::trunc(table.GetTableWidth()); });
        });
    context.offer(
        "PdfTableGetNextHeight", +[](const Call& call, qint64 handle, double maxHeight) {
            return onTable(call, handle, 0.0, -1.0, [&](PdfTable& table) {
                // The engine also hands back a row number, which this shorter form has no
                // parameter for and drops.
                qint64 next = 0;
                return table.GetNextHeight(maxHeight, next);
            });
        });
    context.offer(
        "PdfTableGetNextHeight", +[](const Call& call, qint64 handle, double maxHeight, qint64& next) {
            // `next` is a reference, so the row number reaches the script's own variable. With a
            // bad handle the table is not asked and the variable keeps its value.
            return onTable(call, handle, 0.0, -1.0,
                           [&](PdfTable& table) { return table.GetNextHeight(maxHeight, next); });
        });
    context.offer("PdfTableHaveMore", tableHaveMore);
    context.offer(
        "PdfTableSetCellText", +[](const Call& call, qint64 handle, qint64 row, qint64 column,
                                   const QString& horizontal, const QString& vertical, const QString& text) {
            return onTable(call, handle, false, false, [&](PdfTable& table) {
                // Unknown words do not fail: they mean left and top, the entries with the value 0.
                // A bad handle and an error both give false.
                return table.SetCellText(row, column, int(wordValue(TableWords::kHorizontal, horizontal, 0)),
                                         int(wordValue(TableWords::kVertical, vertical, 0)), text);
            });
        });
    context.offer(
        "PdfTableSetPdf", +[](const Call& call, qint64 handle) {
            // Moves a table to the current document, for instance after a new PdfStart. With a bad
            // handle or no document nothing happens, and nothing is told.
            if (PdfTableEntry* entry = tableOf(call, handle); entry && vpdf) {
                entry->table->SetPDF(*vpdf);
                // Must follow SetPDF: this assignment may release the last reference to the old
                // engine, and by then the table has to point to the new one.
                entry->document = vpdf;
            }
        });
    context.offer("PdfTableSetBorderWidth", tableSetBorderWidth);
    context.offer("PdfTableSetCellPadding", tableSetCellPadding);
    context.offer("PdfTableSetCellSpacing", tableSetCellSpacing);
    context.offer(
        "PdfTableSetGridWidth", +[](const Call& call, qint64 handle, double horizontal, double vertical) {
            return setOnTable(call, handle, "ERROR : Can't set table grid width",
                              [&](PdfTable& table) { return table.SetGridWidth(horizontal, vertical); });
        });
    context.offer(
        "PdfTableSetFlags", +[](const Call& call, qint64 handle, qint64 row, qint64 column, qint64 flags) {
            // The number is passed on as it is, so several flags can be set in one call.
            return setOnTable(call, handle, "ERROR : Can't set Table Flags",
                              [&](PdfTable& table) { return table.SetFlags(row, column, flags); });
        });
    context.offer(
        "PdfTableSetFlags", +[](const Call& call, qint64 handle, qint64 row, qint64 column, const QString& word) {
            // An unknown word sets 0, the same as "default". The word is added to the log line so
            // that a refusal can be traced to it.
            return setOnTable(call, handle, "ERROR : Can't set table Flags " + word, [&](PdfTable& table) {
                return table.SetFlags(row, column, wordValue(TableWords::kFlags, word, 0));
            });
        });
    context.offer("PdfTableSetColumnWidth", tableSetColumnWidth);
    context.offer("PdfTableSetFont", tableSetFont);
}

} // namespace script
