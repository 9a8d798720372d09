#include "platform/ui/graphics/printer_setup.h"

#include "platform/base/exception.h"
#include "platform/base/guard.h"
#include "platform/pdf/pdf_assembler.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/graphics.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <limits>

namespace {

constexpr int kPrintDialogMinimumWidth = 520;

std::function<bool(PrinterSetup::Dialog, QPrinter&)> dialogHandler;

// A base of its own, so that the painter exists before the Graphics that draws through it, and ends the job after it.
struct JobPainter {
    std::shared_ptr<QPrinter> printer;
    QPainter painter;

    // A job printed to a PDF file ends with the file: the toolkit embeds only the glyphs that the pages use, but names
    // such a font subset as if it were the whole font, which readers then take it for.
    ~JobPainter()
    {
        if (!painter.isActive() || !painter.end())
            return;
        if (printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty())
            return;
        try {
            pdf_internal::tagFontSubsets(QFile::encodeName(printer->outputFileName()).toStdString());
        } catch (const std::exception&) {
            // The file stays as the toolkit wrote it, which every reader still opens.
        }
    }
};

class PrintJob : private JobPainter, public Graphics {
public:
    PrintJob(std::shared_ptr<QPrinter> target, QSize dots, int resolution)
        : JobPainter{std::move(target), {}}, Graphics(painter, dots)
    {
        if (!painter.begin(printer.get()))
            throw IOException("The print job could not be started.");
        const double scale = double(printer->resolution()) / resolution;
        painter.scale(scale, scale);
    }

    int FirstPage() const override { return std::max(1, printer->fromPage()); }
    int LastPage() const override
    {
        return printer->toPage() > 0 ? printer->toPage() : std::numeric_limits<int>::max();
    }

    void NextPage() override
    {
        if (!printer->newPage())
            throw IOException("The next page could not be printed.");
    }
};

} // namespace

PrinterSetup::PrinterSetup() : m_printer(std::make_shared<QPrinter>(QPrinter::HighResolution)) {}

PrinterSetup::~PrinterSetup() = default;

QString PrinterSetup::Settings() const
{
    const QPageLayout layout = m_printer->pageLayout();
    const QSizeF paper = layout.pageSize().size(QPageSize::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const QJsonObject settings{
        {"printer", m_printer->printerName()},
        {"paperWidth", paper.width()},
        {"paperHeight", paper.height()},
        {"landscape", Landscape()},
        {"margins", QJsonArray{margins.left(), margins.top(), margins.right(), margins.bottom()}},
    };
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}

void PrinterSetup::SetSettings(const QString& text)
{
    const QJsonDocument settings = QJsonDocument::fromJson(text.toUtf8());
    const QSizeF paper(settings["paperWidth"].toDouble(), settings["paperHeight"].toDouble());
    if (paper.isEmpty())
        return;

    const QString printer = settings["printer"].toString();
    if (!printer.isEmpty() && QPrinterInfo::availablePrinterNames().contains(printer))
        m_printer->setPrinterName(printer);
    const auto margin = [&](int side) { return settings["margins"][side].toDouble(); };
    m_printer->setPageLayout(
        QPageLayout(QPageSize(paper, QPageSize::Point),
                    settings["landscape"].toBool() ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(margin(0), margin(1), margin(2), margin(3))));
}

int PrinterSetup::HorizontalResolution() const
{
    return m_maximumResolution > 0 ? std::min(m_maximumResolution, m_printer->resolution()) : m_printer->resolution();
}

int PrinterSetup::Width() const
{
    return m_printer->pageLayout().paintRectPixels(HorizontalResolution()).width();
}
int PrinterSetup::Height() const
{
    return m_printer->pageLayout().paintRectPixels(VerticalResolution()).height();
}
int PrinterSetup::PageLeft() const
{
    return -m_printer->pageLayout().paintRectPixels(HorizontalResolution()).left();
}
int PrinterSetup::PageTop() const
{
    return -m_printer->pageLayout().paintRectPixels(VerticalResolution()).top();
}
int PrinterSetup::PageWidth() const
{
    return m_printer->pageLayout().fullRectPixels(HorizontalResolution()).width();
}
int PrinterSetup::PageHeight() const
{
    return m_printer->pageLayout().fullRectPixels(VerticalResolution()).height();
}
bool PrinterSetup::Landscape() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape;
}

bool PrinterSetup::ask(Dialog dialog)
{
    if (dialogHandler)
        return dialogHandler(dialog, *m_printer);
    // The toolkit's page preview draws at a quarter of the program's point size, and the program's font has none: it
    // is given in pixels, and the quarter of "none" was -0.25. While a dialog is open the font is given in points.
    const auto accepted = [](QDialog&& window) {
        const QFont programs = QApplication::font();
        QFont font = programs;
        font.setPointSizeF(std::max(1.0, QFontInfo(programs).pointSizeF()));
        QApplication::setFont(font);
        const ScopeExit restore([&programs] { QApplication::setFont(programs); });
        widgets::fitToScreen(window);
        return widgets::runDialog(window) == QDialog::Accepted;
    };
    if (dialog == Dialog::PageSetup)
        return accepted(QPageSetupDialog(m_printer.get()));
    // Left to itself, the dialog is too narrow for the names of its printers.
    QPrintDialog printDialog(m_printer.get());
    printDialog.setMinimumWidth(kPrintDialogMinimumWidth);
    return accepted(std::move(printDialog));
}

bool PrinterSetup::ShowPageSetupDialog()
{
    return ask(Dialog::PageSetup);
}

Ref<Graphics> PrinterSetup::ShowPrinterDialog()
{
    if (!ask(Dialog::Print))
        return {};
    return makeRef<PrintJob>(m_printer, QSize(Width(), Height()), HorizontalResolution());
}

void PrinterSetup::setDialogHandler(std::function<bool(Dialog, QPrinter&)> handler)
{
    dialogHandler = std::move(handler);
}
