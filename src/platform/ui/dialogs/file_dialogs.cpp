#include "platform/ui/dialogs/file_dialogs.h"

#include "platform/ui/controls/widget_support.h"
#include "platform/ui/dialogs/message_dialog.h"

#include <QtWidgets>

#include <vector>

namespace {

QStringList nameFilters(const std::vector<FileType>& types)
{
    QStringList filters;
    QStringList allPatterns;
    for (const FileType& type : types) {
        QStringList patterns;
        for (const QString& extension : type.Extensions)
            patterns << "*." + extension.toLower() << "*." + extension.toUpper();
        if (patterns.isEmpty())
            patterns << "*";
        filters << type.Name + " (" + patterns.join(' ') + ')';
        allPatterns << patterns;
    }
    if (filters.size() > 1)
        filters.prepend("All supported files (" + allPatterns.join(' ') + ')');
    return filters;
}

// The toolkit's dialog lets some of its own buttons, as the one for the detailed view, keep Escape; it cancels wherever
// the focus is, as Cancel does. An open list, as the one that completes a typed name, and an editor of a folder's name
// take it first.
class EscapeCancels : public QObject {
public:
    explicit EscapeCancels(QDialog& dialog) : m_dialog(dialog)
    {
        for (QWidget* widget : dialog.findChildren<QWidget*>())
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*receiver*/, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) ||
            QApplication::activePopupWidget())
            return false;
        m_dialog.reject();
        return true;
    }

private:
    QDialog& m_dialog;
};

// Above the folders, where the desktop's own dialogs show a prompt: the toolkit's dialog has no place for one, so it is
// the toolkit's dialog also on a desktop that has its own, and every row of its grid moves down by one.
void showPrompt(QFileDialog& dialog, const QString& prompt)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        Placed cell{};
        grid->getItemPosition(0, &cell.row, &cell.column, &cell.rows, &cell.columns);
        cell.item = grid->takeAt(0);
        placed.push_back(cell);
    }
    for (const Placed& cell : placed)
        grid->addItem(cell.item, cell.row + 1, cell.column, cell.rows, cell.columns);
    auto* label = new QLabel(prompt, &dialog);
    label->setObjectName("promptLabel");
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, grid->columnCount());
}

FolderItem ask(const FolderItemDialog& design, QFileDialog::FileMode mode)
{
    QFileDialog dialog;
    dialog.setFileMode(mode);
    dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOptions(QFileDialog::HideNameFilterDetails);
    if (const QString title = design.Title.isEmpty() ? design.PromptText : design.Title; !title.isEmpty())
        dialog.setWindowTitle(title);
    if (!design.PromptText.isEmpty() && !design.Title.isEmpty() && design.PromptText != design.Title)
        showPrompt(dialog, design.PromptText);
    if (!design.ActionButtonCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, widgets::plainCaption(design.ActionButtonCaption));
    if (!design.Filter.empty())
        dialog.setNameFilters(nameFilters(design.Filter));
    if (design.InitialFolder.Exists())
        dialog.setDirectory(design.InitialFolder.NativePath());
    // The name may come from a record, and must not choose the folder.
    if (!design.SuggestedFileName.isEmpty())
        dialog.selectFile(QString(design.SuggestedFileName).replace('/', '-'));
    const EscapeCancels escapeCancels(dialog);
    if (widgets::runDialog(dialog) != QDialog::Accepted)
        return {};
    return FolderItem(dialog.selectedFiles().value(0));
}

bool mayReplace(const FolderItem& file)
{
    constexpr int kYesNoWithCautionAndNoAsDefault = 4 + 48 + 256;
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(file.Name());
    return MessageBox(question, kYesNoWithCautionAndNoAsDefault) == kAnswerYes;
}

} // namespace

FolderItem OpenFileDialog::ShowModal() const
{
    return ask(*this, QFileDialog::ExistingFile);
}

FolderItem SaveFileDialog::ShowModal() const
{
    const QString extension = Filter.empty() ? QString() : Filter.front().Extensions.value(0);
    for (;;) {
        const FolderItem chosen = ask(*this, QFileDialog::AnyFile);
        if (!chosen || extension.isEmpty() || !chosen.Extension().isEmpty())
            return chosen;
        // The dialog has asked only about the name as it was typed.
        const FolderItem completed(chosen.NativePath() + '.' + extension);
        if (!completed.Exists() || mayReplace(completed))
            return completed;
    }
}
