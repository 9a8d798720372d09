/*
 * Shows the fields that describe a connection and fits them to the kind of database chosen in the
 * pop-up. The row selected there is the only record of the kind: kind() looks it up in kKinds, and
 * layout, port hint and the test for completeness follow from it. A change of row first lays out
 * the form and then raises imDBTypeChanged, so listeners find the fields already fitting. Keys are
 * filtered while typing, but text can also be set by code, so the port of a MySQL server is
 * checked again in isComplete().
 */
#include "windows/login/connection_form.h"

#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/system/host.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"

using imDB::isType;

namespace {

// A row's position in the pop-up is its index in kKinds, so rows must be added in that order and
// no others put between them. The port is only shown as a hint and is not filled in.
struct Kind {
    isType type;
    QString (*name)();
    const char* defaultPort;
};

// In the order of the pop-up's rows.
constexpr std::array kKinds = {
    Kind{isType::CubeSQL, imStrings::imDBCubeSQLServer, "4430"},
    Kind{isType::MySQL, imStrings::imDBMySQLCommunityServer, "3306"},
    Kind{isType::SQLite, imStrings::imDBSQLiteDatabase, ""},
};

// Editing keys, and the keys that the window acts on, type nothing.
bool typesCharacter(const QString& key)
{
    // Codes below the blank, such as Tab (9) and Return (13), are no characters. Delete is not
    // among them and needs its own test.
    return Keys::code(key) >= ' ' && key != Keys::Delete;
}

bool isFilled(const Ref<DesktopTextField>& field)
{
    return !field->Text().trimmed().isEmpty();
}

} // namespace

imConnections::imConnections() : DesktopContainer(520, 198)
{
    addControls();
    describeFields();
    for (const Kind& kind : kKinds)
        imPM_DBType->AddRow(kind.name());

    imPM_DBType->SelectionChanged.connect([this] {
        layOutForKind();
        imDBTypeChanged();
    });
    for (const auto& field : {imTF_DatabaseName, imTF_Host, imTF_Port})
        field->TextChanged.connect([this] { TextChange(); });
    imTF_Prefix->KeyDown.connect([this](const QString& key) { return refusesPrefixKey(key); });
    // True swallows the key. Editing keys pass, or the field could not be corrected.
    imTF_Port->KeyDown.connect([](const QString& key) { return typesCharacter(key) && !text::isDigits(key); });

    // Comes last because it needs the rows, and the handler above to lay out the form.
    selectKind(isType::CubeSQL);
    releaseOnClose(imDBTypeChanged, TextChange);
}

void imConnections::addControls()
{
    const auto label = [this](const QString& name, int top, const QString& caption) {
        return add<DesktopLabel>({name, {20, top + 1, 145, 20}, Lock::LT, caption});
    };
    const auto beside = [](const QString& name, int top) {
        return ControlDesign{name, {175, top, 320, 22}, Lock::LTR};
    };

    label("LabelDBType", 19, imStringsLogin::fldLabelDataBaseTypeText());
    imPM_DBType = add<DesktopPopupMenu>(beside("imPM_DBType", 19));
    LabelDB = label("LabelDB", 47, imStringsLogin::fldLabelDBText1());
    imTF_DatabaseName = add<DesktopTextField>(beside("imTF_DatabaseName", 47));
    // Lies exactly over the database name's field, so only one of the two may be visible at a
    // time.
    imST_dbPathName = add<DesktopLabel>(beside("imST_dbPathName", 47));
    imST_dbPathName->SetTooltip(imStringsLogin::stDBPathNameHelpTag());
    label("LabelPrefix", 73, imStringsLogin::fldLabelTableNamePrefixText());
    imTF_Prefix = add<DesktopTextField>(beside("imTF_Prefix", 73));
    LabelHost = label("LabelHost", 99, imStringsLogin::fldLabelHostText());
    imTF_Host = add<DesktopTextField>(beside("imTF_Host", 99));
    LabelPort = label("LabelPort", 125, imStringsLogin::fldLabelPortText());
    imTF_Port = add<DesktopTextField>(beside("imTF_Port", 125));
}

void imConnections::describeFields()
{
    imTF_DatabaseName->SetHint(imStringsLogin::fldTextFieldDatabaseNameCueText());
    imTF_DatabaseName->SetTooltip(imStringsLogin::fldTextFieldDatabaseNameHelpTag());
    imTF_Prefix->SetHint("im_");
    imTF_Prefix->SetTooltip(imStringsLogin::fldTextFieldPrefixHelpTag());
    imTF_Host->SetHint("db.example.com");
    if (const QString address = host::interfaceAddress(); !address.isEmpty())
        imTF_Host->SetTooltip(imStringsLogin::fldTextFieldHostHelpTag() + " : " + address);
    imTF_Port->SetTooltip(imStringsLogin::fldTextFieldPortHelpTag());
}

void imConnections::onPaint(Graphics& g)
{
    g.SetDrawingColor(imUI::imTabBarBackColor);
    g.DrawRectangle(0, 0, Width(), Height());
}

std::optional<isType> imConnections::kind() const
{
    const int row = imPM_DBType->SelectedRowIndex();
    return row < 0 ? std::nullopt : std::optional(at(kKinds, row).type);
}

void imConnections::selectKind(isType kind)
{
    // The kind must be one of kKinds; its index there is the row.
    imPM_DBType->SetSelectedRowIndex(int(std::ranges::find(kKinds, kind, &Kind::type) - kKinds.begin()));
}

bool imConnections::selectKind(const QString& name)
{
    const int row = imPM_DBType->indexOfRow(name.trimmed());
    imPM_DBType->SetSelectedRowIndex(row);
    return row >= 0;
}

void imConnections::layOutForKind()
{
    // With no row selected the layout stays as it was, and the index used for the port hint below
    // is valid.
    if (!kind())
        return;
    // The prefix is missing here because every kind uses it.
    const std::vector<Ref<DesktopControl>> serverOnly = {imTF_DatabaseName, LabelHost, imTF_Host, LabelPort, imTF_Port};
    for (const auto& control : serverOnly)
        control->SetVisible(!isLocal());
    imST_dbPathName->SetVisible(isLocal());
    LabelDB->SetText(isLocal() ? imStringsLogin::fldLabelDBText2() : imStringsLogin::fldLabelDBText1());
    imTF_Port->SetHint(at(kKinds, imPM_DBType->SelectedRowIndex()).defaultPort);
}

void imConnections::expand()
{
    for (const auto& control : std::initializer_list<Ref<DesktopControl>>{LabelHost, LabelDB, LabelPort, imTF_Host,
                                                                          imTF_Port, imPM_DBType, imTF_Prefix})
        control->SetVisible(true);
    imST_dbPathName->SetVisible(isLocal());
    imTF_DatabaseName->SetVisible(!isLocal());
}

// True keeps the key out of the field, false lets it through.
bool imConnections::refusesPrefixKey(const QString& key)
{
    if (!typesCharacter(key))
        return false;
    // ":" and ";" are typed, so that the field shows what was typed; the login then refuses them with the rest.
    if (!key.contains(QRegularExpression("^[A-Za-z0-9_:;]$")))
        return true;
    // In a full field the last character makes room for the new one: with a limit of 5, "abcde" is
    // cut to "abcd" before the key arrives. Selected text is replaced by the key anyway, so
    // nothing is cut then.
    if (imTF_Prefix->SelectionLength() == 0 && imTF_Prefix->Text().size() >= imUI::imPrefixLimitLength)
        imTF_Prefix->SetText(imTF_Prefix->Text().left(imUI::imPrefixLimitLength - 1));
    return false;
}

bool imConnections::hasValidMySQLPort() const
{
    const QString port = imTF_Port->Text().trimmed();
    // An empty port is accepted. toUShort() gives 0 for what does not fit into 16 bits, so "3306"
    // passes while "0" and "70000" fail.
    return port.isEmpty() || (text::isDigits(port) && port.size() <= 5 && port.toUShort() > 0);
}

bool imConnections::isComplete() const
{
    if (!kind())
        return false;
    // The label is filled by showFile(), so its text tells whether a file has been chosen.
    if (isLocal())
        return !imST_dbPathName->Text().isEmpty();
    // Only MySQL may leave the port empty; for CubeSQL the hint does not count as an entry.
    const bool hasPort = kind() == isType::MySQL ? hasValidMySQLPort() : isFilled(imTF_Port);
    return hasPort && isFilled(imTF_Host) && isFilled(imTF_DatabaseName);
}

QString imConnections::prefix(bool trimmed) const
{
    const QString typed = trimmed ? imTF_Prefix->Text().trimmed() : imTF_Prefix->Text();
    // The hint doubles as the default, so changing it changes the prefix of everyone who leaves
    // the field blank. Otherwise "shop" gives "shop_", and "shop_" stays as it is.
    if (typed.trimmed().isEmpty())
        return imTF_Prefix->Hint();
    return typed.endsWith('_') ? typed : typed + '_';
}

void imConnections::showFile(const FolderItem& file)
{
    imST_dbPathName->SetText(file ? file.Name() : QString());
    imST_dbPathName->SetTooltip(file.NativePath());
}

// Leaves the selected kind alone; without a file or a name the form then counts as incomplete.
void imConnections::clear()
{
    for (const auto& field : {imTF_DatabaseName, imTF_Prefix, imTF_Host, imTF_Port})
        field->SetText({});
    showFile({});
}
