#include "controls/screens/detail_screens.h"

#include "controls/fields/container_fields.h"
#include "controls/fields/field_scripts.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/helpers/field_labels.h"
#include "controls/screens/field.h"
#include "controls/screens/layout_tree.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/screens/screen_window.h"
#include "controls/state/field_look.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

namespace imUI {
namespace {

constexpr int kScreenMargin = 10;
// What the link window has to the right of and below its screens.
constexpr QSize kLinkWindowSurround{230, 40};

QString noticeAbout(const imField& field, const QString& problem)
{
    return field.WindowName + u'/' + field.imModul + u'/' + field.ScreenFieldName + ": " + problem;
}

// What is said about the field goes on in a sentence of its own.
QString withFollowUp(const QString& notice, const QString& followUp)
{
    return notice.endsWith(u'.') ? notice + followUp : notice + u'.' + followUp;
}

// A field in a group box carries the page of the nearest page panel around the box.
int pageCountAt(Ref<DesktopControl> host)
{
    while (host && !host.as<DesktopPagePanel>())
        host = host->Parent();
    return host ? host.as<DesktopPagePanel>()->PanelCount() : 0;
}

void attach(DesktopControl& control, const Ref<DesktopControl>& host, int page)
{
    auto* container = dynamic_cast<DesktopContainer*>(&control);
    if (!container)
        control.SetParent(host);
    else if (host.as<DesktopPagePanel>())
        container->EmbedWithinPanel(host, page);
    else
        container->EmbedWithin(host);
    control.SetPanelIndex(page);
}

// A label is made for the field whose column ends its name, as imST_evt_StartDate for the column StartDate, and
// shows that field's caption. It is that field's label while it shows the same caption.
class LabelledFields {
public:
    explicit LabelledFields(const LayoutTree& tree)
    {
        for (const LayoutTree::Row& row : tree.rows())
            if (!row.record.DBFieldName.isEmpty())
                m_byColumn.insert(key(row.record, row.record.DBFieldName), &row.record);
    }

    // The translations of the field that `label` was made for; empty for any other field.
    QString translationsFor(const ScreenFieldRecord& label) const
    {
        const ScreenFieldRecord* field = fieldOf(label);
        return field && field->Caption == label.Caption ? field->JSON : QString();
    }

    // The field that `label` was made for, whatever it shows; nil for a row that is no label or names no field.
    const ScreenFieldRecord* fieldOf(const ScreenFieldRecord& label) const
    {
        if (!text::same(label.ControlType, kLabelControlType))
            return nullptr;
        const QString column = label.ScreenFieldName.section(u'_', 2);
        return column.isEmpty() ? nullptr : m_byColumn.value(key(label, column));
    }

private:
    static inline const QString kLabelControlType = QStringLiteral("caption");

    static QString key(const ScreenFieldRecord& field, const QString& column)
    {
        return (field.WindowName + u'/' + field.imModul + u'/' + column).toLower();
    }

    QHash<QString, const ScreenFieldRecord*> m_byColumn;
};

// The assistive tools read each field by the label made for it, and a field that no label was made for by the label
// beside it on its screen.
void tieLabels(const std::vector<std::pair<const ScreenFieldRecord*, Ref<imField>>>& built,
               const LabelledFields& labelled)
{
    QHash<const ScreenFieldRecord*, DesktopControl*> controls;
    QHash<QString, std::vector<DesktopControl*>> screens;
    for (const auto& [record, field] : built)
        if (const auto control = field->obj.lock()) {
            controls.insert(record, &control->control());
            screens[field->WindowName + u'/' + field->imModul].push_back(&control->control());
        }
    for (const auto& [record, field] : built) {
        DesktopControl* label = controls.value(record);
        DesktopControl* named = label ? controls.value(labelled.fieldOf(*record)) : nullptr;
        if (named && isLabelledField(*named) && !named->accessibleLabel())
            named->SetAccessibleLabel(*label);
    }
    for (const auto& screen : std::as_const(screens))
        tieLabelsToFields(screen);
    // One that no label names, as the city beside the postcode, or the picture field is read by its caption.
    for (const auto& [record, field] : built) {
        DesktopControl* control = controls.value(record);
        const bool read = control && (isLabelledField(*control) || dynamic_cast<imCanvas*>(control));
        if (read && !control->accessibleLabel())
            if (const QString caption = field->translatedCaption().simplified(); !caption.isEmpty())
                control->SetAccessibleName(caption);
    }
}

void makeRoomFor(const imField& field, const ScreenWindow& window)
{
    const int right = field.x + field.Width;
    const int bottom = field.y + field.Height;
    if (window.isMain()) {
        if (imDataBoxPanelWidth() < right)
            SetimDataBoxPanelWidth(right + kScreenMargin);
        if (imDataBoxPanelHeight() < bottom - imTabBarHeight)
            SetimDataBoxPanelHeight(bottom - imTabBarHeight + kScreenMargin);
    } else {
        const auto root = window.screenRoot();
        imWindowLinkMinWidth = std::max(imWindowLinkMinWidth, root->Left() + right + kLinkWindowSurround.width());
        imWindowLinkMinHeight = std::max(imWindowLinkMinHeight, root->Top() + bottom + kLinkWindowSurround.height());
    }
}

// The layout that the login has read ahead, the session memory that it was read from and what that memory had written
// then, so that a build after any change of it reads again.
struct LayoutReadAhead {
    std::unique_ptr<LayoutTree> tree;
    WeakRef<SQLiteDatabase> memory;
    qint64 changes = 0;
};

LayoutReadAhead& layoutReadAhead()
{
    static LayoutReadAhead ahead;
    return ahead;
}

void dispose(imField& field)
{
    if (const auto overlay = field.ov.lock())
        overlay->Close();
    if (const auto control = std::exchange(field.obj, nullptr).lock())
        control->control().Close();
}

} // namespace

imDetailScreens::imDetailScreens() = default;
imDetailScreens::~imDetailScreens() = default;

void imDetailScreens::readLayoutAhead()
{
    LayoutReadAhead& ahead = layoutReadAhead();
    ahead = {};
    try {
        ahead.tree = std::make_unique<LayoutTree>();
        ahead.memory = imDB::imTempTables;
        ahead.changes = imDB::imTempTables->TotalChangedRowCount();
    } catch (const RuntimeException&) {
        // The build reads the layout again, and says what failed.
        ahead = {};
    }
}

const LayoutTree& imDetailScreens::tree()
{
    if (!m_tree) {
        LayoutReadAhead ahead = std::exchange(layoutReadAhead(), {});
        const auto memory = ahead.memory.lock();
        const bool current = memory && memory == imDB::imTempTables && memory->TotalChangedRowCount() == ahead.changes;
        m_treeMemory = imDB::imTempTables;
        m_treeChanges = current ? ahead.changes : m_treeMemory ? m_treeMemory->TotalChangedRowCount() : 0;
        m_tree = ahead.tree && current ? std::move(ahead.tree) : std::make_unique<LayoutTree>();
    }
    return *m_tree;
}

void imDetailScreens::keepTreeForDeferredScreens()
{
    if (m_tree && m_treeMemory)
        layoutReadAhead() = {std::move(m_tree), m_treeMemory, m_treeChanges};
}

void imDetailScreens::imCreateDetailScreen(const QString& windowName, Strictness strictness)
{
    const auto link = ScreenWindow::link();
    if (windowName.isEmpty()) {
        const bool defersLink = link && link->fields().empty();
        if (defersLink)
            link->deferScreens(true);
        build({}, false, true);
        if (defersLink)
            keepTreeForDeferredScreens();
        return;
    }
    // Made now, they are no longer waiting to be made.
    if (const auto window = ScreenWindow::named(windowName))
        window->deferScreens(false);
    build(windowName, strictness == Strictness::strict, false);
}

void imDetailScreens::imCreateDeferredScreen(const QString& windowName)
{
    build(windowName, false, true);
}

void imDetailScreens::build(const QString& windowName, bool strict, bool reportsUnreadableLayout)
{
    try {
        tree();
    } catch (const DatabaseException& error) {
        if (!reportsUnreadableLayout)
            throw;
        im::logError("[Layout] " + error.Message);
        im::imMessageBox("The screen layout could not be loaded.");
        return;
    }

    const auto main = text::same(windowName, kLinkWindowName) ? nullptr : ScreenWindow::main();
    if (main)
        main->screensWillBeBuilt();
    buildFields(windowName, strict);
    if (main)
        main->screensWereBuilt();
    if (!m_notices.isEmpty())
        im::imMessageBox(imStrings::imLayoutIssues() + u'\n' + m_notices.join(u'\n'));
}

void imDetailScreens::buildFields(const QString& windowName, bool strict)
{
    const LoadingFields loading;
    const LabelledFields labelled(tree());
    std::vector<std::pair<const ScreenFieldRecord*, Ref<imField>>> built;
    for (const LayoutTree::Row& row : tree().rows()) {
        const QString& rowWindow = row.record.WindowName;
        const auto window = ScreenWindow::named(rowWindow);
        const bool isForAbsentWindow =
            text::isOneOf(rowWindow, {kMainWindowName, kLinkWindowName}) && (!window || window->screensAreDeferred());
        if (windowName.isEmpty() ? isForAbsentWindow : !text::same(rowWindow, windowName))
            continue;
        const auto field = makeRef<imField>(row.record);
        field->labelledFieldJSON = labelled.translationsFor(row.record);
        try {
            buildField(field, strict);
            built.emplace_back(&row.record, field);
        } catch (const RuntimeException& error) {
            dispose(*field);
            if (strict)
                throw;
            addNotice(noticeAbout(*field, error.Message.isEmpty() ? error.className() : error.Message));
        }
    }
    tieLabels(built, labelled);
}

void imDetailScreens::buildField(const Ref<imField>& field, bool strict)
{
    if (const QString problem = boundsProblem(*field); !problem.isEmpty())
        throw OutOfBoundsException(problem);
    if (!imPrepareLayoutParent(*field, strict))
        return;
    // Held here because a container has no owner until it is embedded.
    const auto control = ScreenWindow::named(field->WindowName)->createField(field->ControlType);
    field->obj = control;
    apply(field, false);
}

void imDetailScreens::imSetObjectProperties(const Ref<imField>& field, bool isNewLayoutField)
{
    const LoadingFields loading;
    imPrepareLayoutParent(*field, true);
    apply(field, isNewLayoutField);
}

bool imDetailScreens::imPrepareLayoutParent(imField& field, bool strict)
{
    const QString problem = parentProblem(field);
    if (problem.isEmpty())
        return true;
    const QString notice = noticeAbout(field, problem);
    if (strict) {
        im::logError("[Layout] " + notice);
        throw RuntimeException(notice);
    }

    const auto window = ScreenWindow::named(field.WindowName);
    const int page = window ? tree().rootPage(field) : -1;
    if (page < 0 || page >= window->screenRoot()->PanelCount()) {
        addNotice(withFollowUp(notice, imStrings::imLayoutFieldCreationAborted()));
        return false;
    }
    field.imLayoutSetParentMetadata(LayoutTree::rootName(field.WindowName), page);
    addNotice(withFollowUp(notice, imStrings::imLayoutRuntimeFallback()));
    return true;
}

QString imDetailScreens::parentProblem(const imField& field)
{
    if (const QString problem = tree().parentProblem(field); !problem.isEmpty())
        return problem;
    const auto host = imGetParentPanel(field);
    if (!host)
        return imStrings::imLayoutParentUnavailable().replace("{parent}", field.ParentName);
    if (field.PanelIndex < 0 || field.PanelIndex >= pageCountAt(host))
        return imStrings::imLayoutPanelOutOfRange();
    return {};
}

Ref<DesktopControl> imDetailScreens::imGetParentPanel(const imField& field)
{
    const auto window = ScreenWindow::named(field.WindowName);
    if (text::same(field.ParentName, LayoutTree::rootName(field.WindowName)))
        return window->screenRoot();
    // A build has met every container by now; a single new field has to ask the window.
    if (const auto known = m_hosts.value(LayoutTree::key(field, field.ParentName)).lock())
        return known;
    const auto parent = window->imLayoutResolveField(field.ParentName, field.imModul);
    return parent && parent->obj ? parent->obj->childHost() : nullptr;
}

void imDetailScreens::apply(const Ref<imField>& field, bool isNew)
{
    const auto window = ScreenWindow::named(field->WindowName);
    const auto fieldControl = field->obj.lock();
    DesktopControl& control = fieldControl->control();

    fieldControl->bind(field);
    attach(control, imGetParentPanel(*field), field->PanelIndex);
    placeControl(*field);
    control.TabIndex = field->TabIndex;
    control.SetEnabled(field->Enabled);
    control.SetTooltip(field->translatedHelpTag());
    fieldControl->applyLook(*field);
    fieldControl->applyInitialValue(*field);
    control.SetVisible(field->Visible);

    const auto overlay = window->createOverlay(field);
    overlay->SetVisible(isNew);
    if (isNew)
        overlay->SetSelected(true);
    if (field->Visible)
        makeRoomFor(*field, *window);
    window->fieldWasPlaced(field);
    if (const auto host = fieldControl->childHost())
        m_hosts.insert(LayoutTree::key(*field, field->ScreenFieldName), host);
}

void imDetailScreens::addNotice(const QString& notice)
{
    m_notices << notice;
    im::logError("[Layout] " + notice);
}

} // namespace imUI
