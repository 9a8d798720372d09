/*
 * Shared groundwork for controls and dialogs made of Qt widgets: painting on behalf of a control,
 * preparing texts and colours, carrying out edit commands, and placing dialogs. A dialog goes
 * through runDialog, which finds the window in front with frontWidget, sizes and centres the
 * dialog over it, ties the two with keepAbove and then waits. fitToScreen belongs before
 * runDialog: its resize marks the dialog as sized, so runDialog leaves out adjustSize and the
 * reduced height lasts.
 */
#include "platform/ui/controls/widget_support.h"

#include "platform/base/text.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/window/window.h"

#include <QtWidgets>

void PaintedWidget::paintWith(const DesktopControl& control, std::function<void(QPainter&)> paint)
{
    // The cast is unchecked, so the control must have been built on a PaintedWidget. A second call
    // replaces the earlier function.
    static_cast<PaintedWidget*>(control.widget())->m_paint = std::move(paint);
}

void PaintedWidget::paintEvent(QPaintEvent*)
{
    DesktopControl* control = DesktopControl::fromWidget(this);
    // Without a control or a function the widget stays unpainted.
    if (!control || !m_paint)
        return;
    QPainter painter(this);
    control->deliver([&] { m_paint(painter); });
}

namespace widgets {

QString withLineFeeds(const QString& text)
{
    return text::replaceLineEndings(text, "\n");
}

QString plainTooltip(const QString& text)
{
    // Counts the whole text, not its longest line: two lines of 45 characters make 91 with the
    // line feed, and so may wrap.
    constexpr int kLongestUnwrapped = 80;
    // An empty text has to stay empty, for Qt shows no tooltip then; an empty paragraph would
    // still be a text.
    if (text.isEmpty())
        return {};
    // Both values keep line breaks and runs of spaces; "pre-wrap" also breaks lines that are too
    // long.
    const QString spacing = text.size() > kLongestUnwrapped ? "pre-wrap" : "pre";
    return "<p style='white-space:" + spacing + "'>" + withLineFeeds(text).toHtmlEscaped() + "</p>";
}

QString plainCaption(const QString& text)
{
    // Qt reads a single ampersand as the mark of an access key and shows a double one as one:
    // "R&D" becomes "R&&D".
    return withLineFeeds(text).replace('&', "&&");
}

void setFieldColors(QWidget& field, const QColor& background, const QColor& text)
{
    // Starts from a fresh palette, so a role not set below falls back to the theme. Two invalid
    // colours thus undo an earlier call.
    QPalette palette;
    if (background.isValid())
        palette.setColor(QPalette::Base, background);
    if (text.isValid() || background.isValid()) {
        QColor color = text.isValid() ? text : SystemColors::textOn(background);
        palette.setColor(QPalette::Text, color);
        // Half transparent, 128 of 255, so that the placeholder looks fainter than typed text. The
        // text role has taken the colour before this changes it.
        color.setAlpha(128);
        palette.setColor(QPalette::PlaceholderText, color);
    }
    field.setPalette(palette);
}

bool canEdit(const QLineEdit& field, EditCommand command)
{
    const bool writable = !field.isReadOnly();
    // A field that hides what is typed, such as one for passwords, must not give its text to the
    // clipboard. Clear copies nothing, so it does without the echo test.
    const bool copyable = field.hasSelectedText() && field.echoMode() == QLineEdit::Normal;
    switch (command) {
    case EditCommand::Undo: return field.isUndoAvailable();
    case EditCommand::Redo: return field.isRedoAvailable();
    case EditCommand::Cut: return writable && copyable;
    case EditCommand::Copy: return copyable;
    case EditCommand::Paste: return writable;
    case EditCommand::Clear: return writable && field.hasSelectedText();
    case EditCommand::SelectAll: return true;
    }
    return false;
}

void edit(QLineEdit& field, EditCommand command)
{
    switch (command) {
    case EditCommand::Undo: return field.undo();
    case EditCommand::Redo: return field.redo();
    case EditCommand::Cut: return field.cut();
    case EditCommand::Copy: return field.copy();
    case EditCommand::Paste: return field.paste();
    // Without a selection, del() removes the character after the cursor; canEdit offers Clear only
    // with one.
    case EditCommand::Clear: return field.del();
    case EditCommand::SelectAll: return field.selectAll();
    }
}

void keepAbove(QWidget& window, QWidget* beneath)
{
    // Before its first showing a widget may have no native window, and windowHandle() would be
    // null.
    window.createWinId();
    QWindow* above = window.windowHandle();
    QWindow* below = beneath ? beneath->windowHandle() : nullptr;
    // A window cannot be above itself, nor above one that already depends on it: the transient
    // parents would form a loop. It then gets no transient parent at all.
    if (below == above || (below && above->isAncestorOf(below)))
        below = nullptr;
    above->setTransientParent(below);
}

QWidget* frontWidget()
{
    // A modal dialog comes first, since it blocks the windows behind it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const auto window = DesktopWindow::front();
    return window ? window->shell() : nullptr;
}

void fitToScreen(QDialog& dialog)
{
    QWidget* front = frontWidget();
    QScreen* screen = front ? front->screen() : QGuiApplication::primaryScreen();
    QLayout* layout = dialog.layout();
    if (!screen || !layout)
        return;
    // The title bar and the edges that the window manager adds, as it adds them to the window in front.
    const int frame = front && front->isVisible() ? front->frameGeometry().height() - front->geometry().height() : 0;
    // The frame is taken off because resize() sets the size without it: 1040 free pixels and a
    // frame of 30 leave 1010.
    const int room = screen->availableGeometry().height() - frame;
    const QSize needed = layout->sizeHint();
    if (needed.height() <= room)
        return;
    int scrollBar = 0;
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* content = layout->itemAt(index)->widget();
        // The colour dialog holds its fields in a layout of its own: a widget takes it over, to go into the box.
        auto* column = qobject_cast<QBoxLayout*>(layout);
        if (QLayout* fields = layout->itemAt(index)->layout(); fields && column) {
            // removeItem leaves the fields alive and hands them over. They must also lose their
            // parent, as setLayout refuses a layout that belongs to another.
            layout->removeItem(fields);
            fields->setParent(nullptr);
            content = new QWidget;
            content->setLayout(fields);
            column->insertWidget(index, content);
        }
        // The buttons stay outside the box, so they remain in view. The first other content found
        // goes into it, and the loop ends there.
        if (!content || qobject_cast<QDialogButtonBox*>(content))
            continue;
        const int width = content->sizeHint().width();
        auto* scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // replaceWidget returns the layout item of the old widget, which is the caller's to
        // delete. The content itself lives on and passes to the scroller.
        delete layout->replaceWidget(content, scroller);
        scroller->setWidget(content);
        scrollBar = scroller->verticalScrollBar()->sizeHint().width();
        // With no horizontal bar, the box must be wide enough for the content and the vertical bar
        // side by side, or the right edge would be out of reach.
        scroller->setMinimumWidth(width + scrollBar);
        break;
    }
    // A layout of a fixed size would hold the dialog at its full height.
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    dialog.setMinimumHeight(0);
    dialog.resize(needed.width() + scrollBar, room);
}

namespace {

// A dialog that grows while it is shown, as the print dialog does with its options, moves up to stay on the screen.
class KeptOnScreen : public QObject {
public:
    // Qt drops the filter by itself once this object is destroyed.
    explicit KeptOnScreen(QWidget& dialog) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Resize || !dialog || !dialog->isVisible() || !dialog->screen())
            return false;
        const QRect frame = dialog->frameGeometry();
        const QRect room = dialog->screen()->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower, which std::clamp
        // requires. A frame 1100 high in a room of 1040 from 0 gets max(0, -60) = 0, so its top
        // stays in view.
        const QPoint place(
            std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())),
            std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
        // A shown window is placed by its frame.
        if (place != frame.topLeft())
            dialog->move(place);
        return false;
    }
};

} // namespace

int runDialog(QDialog& dialog)
{
    QWidget* front = frontWidget();
    // With no visible window in front, the place is left to Qt.
    if (front && front->isVisible() && !front->isMinimized()) {
        // The size must be settled before the centre is worked out.
        if (!dialog.testAttribute(Qt::WA_Resized))
            dialog.adjustSize();
        // Over the middle of the front window, yet on the screen, title bar and all.
        const int frame = front->frameGeometry().height() - front->geometry().height();
        const int edges = front->frameGeometry().width() - front->geometry().width();
        // The dialog has no frame until it is shown, so that of the front window stands in for it.
        const QRect room = front->screen()->availableGeometry().adjusted(0, frame, -edges, 0);
        // The toolkit's file dialog opens larger than a small screen at a large scale, its buttons below the screen's
        // edge; it shrinks as far as its layout lets it.
        if (dialog.width() > room.width() || dialog.height() > room.height())
            dialog.resize(dialog.size().boundedTo(room.size()));
        QPoint place = front->geometry().center() - dialog.rect().center();
        place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - dialog.height())));
        place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - dialog.width())));
        dialog.move(place);
        keepAbove(dialog, front);
    }
    // The helpers below last as long as exec() and are undone in reverse order on leaving, also by
    // an exception.
    const KeptOnScreen kept(dialog);
    Cursors::push(MouseCursor::StandardPointer);
    const ScopeExit restoreCursor([] { Cursors::pop(); });
    const Keyboard::LiveModifiers live;
    return dialog.exec();
}

} // namespace widgets
