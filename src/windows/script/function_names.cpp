#include "windows/script/function_names.h"

#include "controls/fields/code/script_language.h"
#include "platform/base/text.h"
#include "windows/script/compiler_messages.h"

#include <QSet>

namespace imScripting {

const QStringList& UDF()
{
    // clang-format off
    static const QStringList names = {
        "AbortDelete", "AbortInsert", "AbortSave", "AbortUpdate", "ClipboardTo", "ClipboardFrom", "ComboBoxAddRow",
        "ComboBoxAddRows", "ComboBoxDeleteAllRows", "ComboBoxGetRowTag", "CreateGUID", "DoScript", "EditDeleteScript",
        "EditInsertScript", "EditScriptRegistrationEdit", "EditScriptRegistrationSave",
        "EditScriptRegistrationDelete", "EditStartupScript", "EditUpdateScript", "EmailOpen", "EndOfField",
        "EndOfRecord", "EOL", "ExcelGetVersion", "ExcelLaunch", "FileAddToFilebox", "FileLaunch", "FileNew",
        "FileNewQRCode", "GetActiveLinking", "GetActiveModul", "GetAddressLabels", "GetAddressListColumnCount",
        "GetAddressListRecord", "GetAddressListRecordCount", "GetCurrentID", "GetDataBoxSQL", "GetDateLocalized",
        "GetDecision", "GetFilePath", "GetFileText", "GetFolderItemText", "GetInput", "GetInvoiceNumber",
        "GetLinkedDataBoxSQL", "GetOpenFolderItemPath", "GetOpenFolderItemText", "GetPanel", "GetPanelNum",
        "GetPrefix", "GetProperty", "GetPropertyBool", "GetPropertyDouble", "GetPropertyInt", "GetSafeSQL",
        "GetSQLDate", "GetTag", "GetText", "GetTextAreaNumLines", "htmlBasicAuthentication", "htmlConnection",
        "htmlRequestHeader", "htmlRequestContent", "htmlSendSync", "htmlConnectionClose", "IDArrayOfLinkedRecords",
        "IDArrayOfSelectedAddresses", "IDArrayOfSelectedRecords", "IsEditMode", "IsInsertMode", "IsLinkMode",
        "JsonAppend", "JsonClearAll", "JsonCreate", "JsonCreateFromString", "JsonGetGoogleLatitude",
        "JsonGetGoogleLongitude", "JsonGetNameAt", "JsonGetValue", "JsonGetValueAt", "JsonGetValueBoolean",
        "JsonGetValueDouble", "JsonGetValueInteger", "JsonGetValueRecursive", "JsonItemCount", "JsonSetValue",
        "JsonSetValueArray", "JsonSetValueBoolean", "JsonSetValueDouble", "JsonSetValueInteger", "JsonToString",
        "LinkList_GetID", "ListAddRow", "ListColumnAlignment", "ListColumnAlignmentOffset", "ListColumnCount",
        "ListColumnType", "ListCount", "ListDeleteAllRows", "ListExportAsExcel", "ListExportAsTabDelimitedText",
        "ListGetCell", "ListGetHandle", "ListGetJSON", "ListIndex", "ListRemoveRow", "ListSetCell", "ListSetJSON",
        "MsgBox", "PdfAddToFilebox", "PdfAppend", "PdfChangeFontSize", "PdfCloseFile", "PdfEndPage",
        "PdfFontAvailable", "PdfGetTextWidth", "PdfImportAsTemplate", "PdfInsertPicture",
        "PdfInsertPictureFromFilePath", "PdfLaunch", "PdfLineDraw", "PdfMoveTo", "PdfOptimize", "PdfRectangle",
        "PdfSetFillColor", "PdfSetFont", "PdfSetLineWidth", "PdfSetPageCoordsBottomUp", "PdfSetPageCoordsTopDown",
        "PdfSetPageFormat", "PdfSetStrokeColor", "PdfSetTextRect", "PdfStart", "PdfStartFromTemplate",
        "PdfTableAddRow", "PdfTableAddRows", "PdfTableCreate", "PdfTableDraw", "PdfTableGetFirstRow",
        "PdfTableGetHeight", "PdfTableGetNextHeight", "PdfTableGetNextRow", "PdfTableGetWidth", "PdfTableHaveMore",
        "PdfTableSetBorderWidth", "PdfTableSetCellPadding", "PdfTableSetCellSpacing", "PdfTableSetCellText",
        "PdfTableSetColumnWidth", "PdfTableSetFlags", "PdfTableSetFont", "PdfTableSetGridWidth", "PdfTableSetPdf",
        "PdfWebLink", "PdfWriteFText", "PdfWriteFTextEx", "PdfWriteText", "PopupAddRow", "PopupDeleteAllRows",
        "PrintLabel", "PrintLinkedLabel", "ProgressDialogClose", "ProgressDialogSetText", "ProgressDialogShow",
        "RunScript", "Say", "SendSms", "SetClipboardText", "SetFocus", "SetPanel", "SetProperty", "SetPropertyBool",
        "SetPropertyDouble", "SetPropertyInt", "SetQuicklook", "SetText", "ShowURL", "ShowWindowSQL", "SQLExecute",
        "SQLSelect", "TextFieldGetHandle", "TextFieldSet", "UrlEncode", "WordGetInfo", "WordGetPath",
        "WordGetVersion", "WordLaunch", "XL", "XLAddFont", "XLAddFormat", "XLCreateFromTemplate", "XLFontSetColor",
        "XLFormatSetAlign", "XLFormatSetBorderBottom", "XLFormatSetBorderLeft", "XLFormatSetBorderRight",
        "XLFormatSetBorderTop", "XLFormatSetFillPattern", "XLFormatSetFont", "XLFormatSetNumFormat",
        "XLFormatSetPatternColor", "XLSave", "XLSetColWidth", "XLSetDefaultFont", "XLSetPrintArea", "XLSetRowHeight",
        "XLWriteBlank", "XLWriteBoolean", "XLWriteFormula", "XLWriteNumber", "XLWriteString",
    };
    // clang-format on
    return names;
}

bool isUDF_KEYWORD(const QString& word)
{
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (const QString& name : UDF())
            all << text::key(name);
        return all;
    }();
    return keys.contains(text::key(word));
}

} // namespace imScripting

namespace {

class EngineLanguage : public ScriptLanguage {
public:
    const QStringList& functionNames() const override { return imScripting::UDF(); }
    QColor functionColor() const override { return imScripting::udfColor; }
    QString errorText(qint64 code) const override { return imScripting::ErrorCodeToString(code); }
};

} // namespace

void installScriptLanguage()
{
    static EngineLanguage language;
    ScriptLanguage::current = &language;
}
