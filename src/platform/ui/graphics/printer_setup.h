// Paper, orientation and printer, with the dialogs that choose them and start a print job.
#pragma once

#include "platform/base/ref.h"

#include <QString>

#include <functional>
#include <memory>

class Graphics;
class QPrinter;

class PrinterSetup {
public:
    PrinterSetup();
    ~PrinterSetup();

    // The choices as text, to be stored. Text that is not understood leaves them as they are.
    QString Settings() const;
    void SetSettings(const QString& settings);

    // Dots per inch that drawing may use at most: 72 at first, -1 for all that the printer has.
    void SetMaximumHorizontalResolution(int dotsPerInch) { m_maximumResolution = dotsPerInch; }
    void SetMaximumVerticalResolution(int dotsPerInch) { m_maximumResolution = dotsPerInch; }
    int HorizontalResolution() const;
    int VerticalResolution() const { return HorizontalResolution(); }

    // In dots: the printable area, and the paper as seen from that area's corner.
    int Width() const;
    int Height() const;
    int PageLeft() const;
    int PageTop() const;
    int PageWidth() const;
    int PageHeight() const;
    bool Landscape() const;

    // False when the user cancels.
    bool ShowPageSetupDialog();
    // The printable area of the first page, nil when the user cancels. The job is sent when the last
    // reference goes. Throws IOException when the job cannot be started.
    Ref<Graphics> ShowPrinterDialog();

    // Answers both dialogs in the user's place (true accepts); empty shows them again.
    enum class Dialog { PageSetup, Print };
    static void setDialogHandler(std::function<bool(Dialog, QPrinter&)> handler);

private:
    bool ask(Dialog dialog);

    std::shared_ptr<QPrinter> m_printer;
    int m_maximumResolution = 72;
};
