// Writing PDF files page by page: text in embedded fonts, lines, rectangles, pictures, links, and pages of other PDF
// files placed as vector templates. One document per object; the file appears only when CloseFile has written it
// whole, so a failure never leaves half a file in place of an older one. What is drawn goes to files beside it as it
// is drawn, a few hundred pages to each with the outlines of those pages, and the close puts the file together from
// them one such batch at a time: the memory that a document takes hardly grows with its pages.
//
// Units are points (1/72 inch). The page coordinates are bottom-up (origin at the lower left, y upwards) until
// SetPageCoords(1) turns them top-down (origin at the upper left, y downwards). A rectangle is always given by its
// corner nearest the origin; text in a rectangle starts at its top edge. The page format is A4 until it is set.
//
// Every failure goes through the Error event first (code, message, type; a type with kWarning set is a warning). Its
// answer 0 lets the operation go on where it can, -1 stops it; either way the operation then reports its failure.
// The one exception is a write of what is drawn that fails, as on a full disk: it is reported once, naming the file,
// its folder and the cause, and from then on the document's pages, drawings, templates, links and its close fail
// without a report, so that a script that draws in a loop comes to its end. The close ends it without a file.
#pragma once

#include "platform/base/event.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

class PdfTable;

class PdfDocument {
public:
    static constexpr int kWarning = 0x2000000;
    // The pages of each drawings file, and so of each part of a close.
    static constexpr int kPagesInAPart = 500;

    PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    ~PdfDocument();

    Event<int(int code, const QString& message, int type)> Error;
    // Raised for each font that EnumHostFonts finds; the answer is ignored.
    Event<int(const QString& family, const QString& postScriptName, int style)> EnumHostFont;

    // The document

    // Starts a document that CloseFile writes to `path`. A document already started is dropped.
    bool CreateNewPDF(const QString& path);
    // 0 author, 1 creator, 2 keywords, 3 producer, 4 subject, 5 title.
    bool SetDocInfo(int key, const QString& value);
    // Ends the open page, if any, and opens a new one in the current format.
    bool Append();
    bool EndPage();
    // Ends the open page and writes the file; false if it could not be written, or there is no page. After a failure
    // to write the file nothing more can be drawn, and the next CloseFile tries again with what there is.
    bool CloseFile();
    // The same a part at a time, for a caller that shows its progress between them: StartClose ends the open page
    // and begins the file, and each CloseNextPart writes a batch of pages, the last of them the whole file. A failure
    // is reported as CloseFile's is. AbandonClose stops a close that is under way and ends the document without a
    // file, as one that the user cancels.
    enum class Closing { More, Written, Failed };
    bool StartClose();
    Closing CloseNextPart();
    void AbandonClose();
    // Of a close under way.
    int pagesWritten() const;
    // Asks for a smaller file: streams in object streams and pictures at most `colorResolution` dots per inch.
    bool Optimize(int flags, int colorResolution = 150);
    bool isOpen() const;
    int pageCount() const;
    QString path() const;

    // 0 A3, 1 A4, 2 A5, 3 B4, 4 B5, 5 B6, 6 C3, 7 C4, 8 C5, 9 C6, 10 C65, 11 DL, 12 E4, 13 E5, 14 E6, 15 E65, 16 M5,
    // 17 M65, 18 US Legal, 19 US Letter. Also resizes the open page.
    bool SetPageFormat(int format);
    bool SetPageSize(double width, double height);
    // 0 bottom-up, 1 top-down.
    bool SetPageCoords(int coords);
    double pageWidth() const;
    double pageHeight() const;

    // Templates: the pages of another PDF file

    // Accepted for its callers' sake: the pages are imported whole, whatever the flags.
    bool SetImportFlags(quint32 flags);
    bool OpenImportFile(const QString& path, int passwordType = 0, const QString& password = {});
    // A template of that page (counted from 1) of the import file, or a negative code.
    int ImportPage(int page);
    bool CloseImportFile();
    // Draws the template on the open page, in its own size where width and height are 0, keeping its proportions
    // where one of them is 0.
    bool PlaceTemplateEx(int templateHandle, double x, double y, double width, double height);

    // Fonts

    // Makes the fonts of the folder usable by name; the number of fonts found there, 0 if there is no such folder.
    int AddFontSearchPath(const QString& folder, bool recursive);
    // Raises EnumHostFont for every font that can be set; the number of fonts.
    int EnumHostFonts();
    // The style is the weight shifted left by 20 bits, the width class (1 to 9) by 8, and the flags 1 italic,
    // 4 underlined, 8 struck out, 16 vertical (ignored). Fonts are always embedded and written in Unicode; `embed`
    // and `codePage` are accepted for their callers' sake. The font's handle, or a negative code.
    int SetFont(const QString& name, int style, double size, bool embed = true, int codePage = 0);
    bool ChangeFontSize(double size);
    // In the font that is set; 0 without one.
    double GetTextWidth(const QString& text);

    // Text

    // One line whose base line starts at the point.
    bool WriteText(double x, double y, const QString& text);
    bool SetTextRect(double x, double y, double width, double height);
    // Flows the text through the text rectangle, or through the one given. Lines break at CR, LF and CRLF and where
    // a word would pass the right edge. Lines below the bottom edge are left out with a warning, unless the height is
    // 0 or less; the answer -1 to it makes the result false.
    // 0 left, 1 centred, 2 right, 3 justified.
    bool WriteFText(int align, const QString& text);
    bool WriteFTextEx(double x, double y, double width, double height, int align, const QString& text);

    // Lines and areas

    bool MoveTo(double x, double y);
    bool LineTo(double x, double y);
    bool StrokePath();
    // 3 fill, 4 stroke, 5 fill and stroke, 10 neither.
    bool Rectangle(double x, double y, double width, double height, int fillMode);
    bool SetLineWidth(double width);
    bool SetFillColor(const QColor& color);
    bool SetStrokeColor(const QColor& color);

    // Pictures and links

    // Accepted for its callers' sake: every picture is stored as SetCompressionFilter and SetResolution say.
    bool SetSaveNewImageFormat(bool keep);
    bool SetUseTransparency(bool use);
    // 0 lossless; any other value lets pictures be stored in JPEG.
    bool SetCompressionFilter(int filter);
    // The highest resolution, in dots per inch, at which a picture is stored.
    bool SetResolution(int dotsPerInch);
    // In its own size where width and height are 0, keeping its proportions where one is 0. Its handle, or a
    // negative code.
    int InsertPicture(const QImage& picture, double x, double y, double width, double height);
    int WebLink(double x, double y, double width, double height, const QString& url);

    // Tables belong to the document that creates them until SetPDF ties them to another. Nil for bad counts.
    std::shared_ptr<PdfTable> CreateTable(quint32 rows, quint32 columns, double width, double defaultRowHeight);

private:
    friend class PdfTable;
    void reset();
    struct State;
    std::unique_ptr<State> d;
};
