/*
 * Answers the modal windows, messages, file dialogs and pop-up menus that the tested program
 * opens. An event filter on the application notices each as it is shown and, from the event loop,
 * hands it to the answer method for its kind. That method takes the front entry of its queue, an
 * operation to run or a text to choose, and closes what is still open afterwards. Entries left in
 * the queues, and messages and exceptions still listed, fail the test when the responder ends.
 */
#include "support/ui/dialog_responder.h"

#include "support/driver.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// An empty queue gives nullopt, which callers tell apart from a queued empty text: the first is an
// unexpected dialog, the second a wish to close it without choosing.
template <class Answer>
std::optional<Answer> next(std::deque<Answer>& answers)
{
    if (answers.empty())
        return std::nullopt;
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

QString textOf(const QAction& action)
{
    static const QRegularExpression accessKey("&(.)");
    // "&Save", a tab and "Ctrl+S" become "Save"; "Fish && Chips" becomes "Fish & Chips".
    return action.text().section('\t', 0, 0).replace(accessKey, "\\1");
}

// The actions that lead to an item, the outermost first.
QList<QAction*> pathTo(const QMenu& menu, const QString& item)
{
    // Depth first, passing over hidden and disabled entries with their submenus. For "Name" in the
    // submenu "Sort" the result is Sort, Name; an entry that opens a submenu is never the match
    // itself, and an empty list means not found.
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || !action->isEnabled())
            continue;
        if (action->menu()) {
            if (const auto rest = pathTo(*action->menu(), item); !rest.isEmpty())
                return QList{action} + rest;
        } else if (action->objectName().compare(item, Qt::CaseInsensitive) == 0 || textOf(*action) == item) {
            return {action};
        }
    }
    return {};
}

bool isPopUpMenu(const QWidget& widget)
{
    // Submenus and the menus of a menu bar are left out: a submenu opened on the way to an item
    // would otherwise take a queued answer of its own.
    const QWidget* parent = widget.parentWidget();
    return qobject_cast<const QMenu*>(&widget) && !qobject_cast<const QMenu*>(parent) &&
           !qobject_cast<const QMenuBar*>(parent);
}

// The progress wheel asks nothing: the work that it shows closes it.
bool showsOnlyAWheel(const QWidget& window)
{
    return window.findChild<QWidget*>("ProgressWheel1") && !window.findChild<QPushButton*>();
}

void dismiss(QWidget& widget)
{
    if (DesktopWindow* window = DesktopWindow::containing(&widget))
        window->closeWithoutAsking();
    else
        widget.close();
}

} // namespace

DialogResponder::DialogResponder()
    : m_previousHandler(setUnhandledExceptionHandler([this](const RuntimeException& error) {
          exceptions.push_back((error.className() + ": " + error.Message).toStdString());
      }))
{
    qApp->installEventFilter(this);
}

DialogResponder::~DialogResponder()
{
    // The handler set by the constructor captures this object, so the earlier one must be back
    // before it goes. The toolkit drops the event filter by itself.
    setUnhandledExceptionHandler(std::move(m_previousHandler));
    for (const auto* answers : {&buttons, &files, &menuItems})
        for (const QString& answer : *answers)
            ADD_FAILURE() << "Nothing asked for the answer \"" << answer.toStdString() << '"';
    if (!windowOperations.empty())
        ADD_FAILURE() << "An expected modal window was never shown";
    if (!messageOperations.empty())
        ADD_FAILURE() << "An expected message was never shown";
    if (!fileOperations.empty())
        ADD_FAILURE() << "An expected file dialog was never shown";
    for (const std::string& message : messages)
        ADD_FAILURE() << "A message that the test did not look at: " << message;
    for (const std::string& exception : exceptions)
        ADD_FAILURE() << "An exception escaped a handler: " << exception;
}

bool DialogWatcher::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // The show event comes while the widget is still being shown, so the answer waits for the
    // event loop. By then the widget may be deleted, which makes the QPointer null, or hidden
    // again.
    if (widget->isWindow() && (widget->isModal() || isPopUpMenu(*widget)))
        QTimer::singleShot(0, this, [this, shown = QPointer(widget)] {
            if (shown && shown->isVisible() && !showsOnlyAWheel(*shown))
                respond(*shown);
        });
    return false;
}

void DialogWatcher::respond(QWidget& widget)
{
    if (auto* menu = qobject_cast<QMenu*>(&widget))
        answerMenu(*menu);
    else if (auto* fileDialog = qobject_cast<QFileDialog*>(&widget))
        answerFileDialog(*fileDialog);
    else if (widget.objectName() == "messageDialog")
        answerMessage(static_cast<QDialog&>(widget));
    else
        answerWindow(widget);
}

QString DialogResponder::textOfMessage(const QDialog& dialog)
{
    QStringList texts;
    for (const char* part : {"message", "explanation"})
        if (const auto* label = dialog.findChild<QLabel*>(part))
            texts << label->text();
    return texts.join('\n');
}

void DialogResponder::answerMessage(QDialog& dialog)
{
    // Read before anything is operated, since the dialog may be gone afterwards.
    const std::string text = textOfMessage(dialog).toStdString();
    messages.push_back(text);
    if (const auto operate = next(messageOperations)) {
        const QPointer<QDialog> shown(&dialog);
        guarded(*operate);
        Driver::settle();
        if (shown && shown->isVisible()) {
            ADD_FAILURE() << "The message is still shown: " << text;
            shown->close();
        }
        return;
    }

    const auto offered = dialog.findChildren<QPushButton*>();
    // A plain notice takes a queued answer only if that is meant for it.
    const bool isNotice = offered.size() == 1 && (buttons.empty() || buttons.front() != offered[0]->accessibleName());
    // With "Create tables" queued, a notice offering just "OK" is closed by its own button and the
    // queued answer stays for the question to come; with "OK" at the front, the notice uses it up.
    const auto caption = isNotice ? offered[0]->accessibleName() : next(buttons);
    // The message then counts as the expected modal window, though its text stays in the list of
    // messages.
    if (!caption && !windowOperations.empty())
        return answerWindow(dialog);
    QStringList captions;
    for (QPushButton* button : offered) {
        if (button->accessibleName() == caption)
            return QTest::mouseClick(button, Qt::LeftButton);
        captions << button->accessibleName();
    }
    if (!caption || !caption->isEmpty())
        ADD_FAILURE() << "No answer among [" << captions.join(", ").toStdString() << "] to: " << text;
    dialog.close();
}

void DialogResponder::enterPath(QFileDialog& dialog, const QString& path)
{
    // Otherwise an existing file would bring up a question that needs an answer of its own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A suggested name that exists is selected in the list, and would win over the name typed.
    dialog.findChild<QListView*>("listView")->clearSelection();
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(path);
    // accept() is protected in QFileDialog but public and virtual in QDialog, so the call through
    // the base still runs the file dialog's own.
    static_cast<QDialog&>(dialog).accept();
}

void DialogResponder::answerFileDialog(QFileDialog& dialog)
{
    if (const auto operate = next(fileOperations)) {
        const QPointer<QFileDialog> shown(&dialog);
        guarded([&] { (*operate)(dialog); });
        Driver::settle();
        if (shown && shown->isVisible()) {
            ADD_FAILURE() << "The file dialog is still shown: " << dialog.windowTitle().toStdString();
            shown->reject();
        }
        return;
    }
    const auto path = next(files);
    if (!path)
        ADD_FAILURE() << "An unexpected file dialog: " << dialog.windowTitle().toStdString();
    if (path && !path->isEmpty()) {
        enterPath(dialog, *path);
        if (dialog.isVisible())
            ADD_FAILURE() << "The file dialog does not take " << path->toStdString();
    }
    // Reached with no path, with an empty one, which stands for cancelling, and with one that the
    // dialog refused.
    if (dialog.isVisible())
        dialog.reject();
}

bool DialogResponder::chooseIn(QMenu& menu, const QString& item)
{
    const auto path = pathTo(menu, item);
    QMenu* open = &menu;
    // For Sort, Name: Sort is made active in the outer menu, then Name in Sort's menu, which gets
    // the Return key. An empty path presses nothing.
    for (QAction* action : path) {
        open->setActiveAction(action);
        if (action->menu())
            open = action->menu();
        else
            QTest::keyPress(open, Qt::Key_Return);
    }
    return !path.isEmpty();
}

void DialogResponder::answerMenu(QMenu& menu)
{
    // The menu's look is noted before an item is chosen, since choosing closes it.
    lastMenu.clear();
    lastMenuAt = menu.pos();
    lastMenuHighlighted = menu.activeAction() ? textOf(*menu.activeAction()).toStdString() : std::string();
    const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&menu);
    lastMenuName = reader ? reader->text(QAccessible::Name).toStdString() : std::string();
    for (const QAction* action : menu.actions()) {
        // A disabled "Paste" is noted as "[Paste]".
        const QString text = action->isEnabled() ? textOf(*action) : '[' + textOf(*action) + ']';
        if (action->isVisible())
            lastMenu.push_back(action->isSeparator() ? "-" : text.toStdString());
    }
    const auto item = next(menuItems);
    if (item && !item->isEmpty() && chooseIn(menu, *item))
        return;
    if (!item || !item->isEmpty())
        ADD_FAILURE() << "No answer \"" << item.value_or(QString()).toStdString() << "\" in the menu "
                      << testing::PrintToString(lastMenu);
    menu.close();
}

void DialogResponder::answerWindow(QWidget& window)
{
    const QPointer<QWidget> shown(&window);
    const std::string title = window.windowTitle().toStdString();
    if (const auto operate = next(windowOperations)) {
        guarded(*operate);
        Driver::settle();
        if (!shown || !shown->isVisible())
            return;
        ADD_FAILURE() << "The modal window \"" << title << "\" is still shown";
    } else {
        ADD_FAILURE() << "An unexpected modal window: \"" << title << '"';
    }
    // Also after a failure the window must go, or the program would stay in its modal loop.
    dismiss(window);
}
