#include "windows/script/functions/pdf_engine.h"

#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "platform/ui/dialogs/message_dialog.h"

#include <QCoreApplication>

namespace imPDF {

std::shared_ptr<imDynaPDF>& vpdf = *new std::shared_ptr<imDynaPDF>();
FolderItem pdfTempFile;

bool fontAvailable(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (!vpdf)
        throw NilObjectException("No PDF document has been started.");
    vpdf->FontIsAvailable = false;
    vpdf->FontNameToCheck = name;
    vpdf->EnumHostFonts();
    return vpdf->FontIsAvailable;
}

} // namespace imPDF

namespace {

constexpr char kFontPathEntry[] = "[imDynaPDF.imAddAppFontPath] vpdf.AddFontSearchPath : ";

int reportError(imDynaPDF& pdf, int code, const QString& message, int type)
{
    im::logEvent("[imDynaPDF.Error] " + QString::number(code) + ": " + message);
    if (pdf.IgnoreWarnings)
        return 0;
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.ActionButton.Caption = arbStrings::Continue_();
    dialog.CancelButton.Visible = true;
    const bool warning = (type & PdfDocument::kWarning) == PdfDocument::kWarning;
    dialog.Message = warning ? arbStrings::A_warning_occurred_while() : arbStrings::An_error_occurred_while();
    if (warning) {
        dialog.AlternateActionButton.Caption = arbStrings::Ignore_warnings();
        dialog.AlternateActionButton.Visible = true;
    }
    dialog.Explanation = QString::number(code) + ": " + message;
    switch (dialog.ShowModal()) {
    case MessageDialog::Result::Alternate: pdf.IgnoreWarnings = true; return 0;
    case MessageDialog::Result::Cancel: return -1;
    default: return 0;
    }
}

} // namespace

imDynaPDF::imDynaPDF()
{
    Error.connect(
        [this](int code, const QString& message, int type) { return reportError(*this, code, message, type); });
    EnumHostFont.connect([this](const QString& family, const QString& postScriptName, int) {
        if (!FontNameToCheck.isEmpty() && (family.compare(FontNameToCheck, Qt::CaseInsensitive) == 0 ||
                                           postScriptName.compare(FontNameToCheck, Qt::CaseInsensitive) == 0))
            FontIsAvailable = true;
        return 0;
    });
}

void imDynaPDF::imAddAppFontPath()
{
    const FolderItem fonts =
        FolderItem(QCoreApplication::applicationDirPath()).Parent().Child("Resources").Child("AppFonts");
    if (fonts) {
        AddFontSearchPath(fonts.NativePath(), true);
        im::logEvent(kFontPathEntry + fonts.NativePath());
    }
    if (const FolderItem templates = im::imGetDataFolderItem("templates")) {
        const int count = AddFontSearchPath(templates.NativePath(), true);
        im::logEvent(kFontPathEntry + templates.NativePath());
        im::logEvent(QString(kFontPathEntry) + "fonts found at SearchPaths : " + QString::number(count));
    }
}
