/*
 * Answers what interrupts a random run: message boxes, file dialogs, menus, modal windows and open
 * pop-ups. The choices are rolled with m_dice and told to the log through say(). The files offered
 * come from m_files, which the constructor fills and save dialogs extend, so a later dialog may be
 * given what an earlier one named. A modal window is handed back to act(), so random actions nest
 * inside its answer until it is gone.
 */
#include "abuse/monkey.h"

#include "core/texts/texts.h"
#include "support/base/paths.h"
#include "support/ui/dialog_responder.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The QFile closes as it goes out of scope, so the caller gets the path of a completely written
// file. A failed open is recorded but does not stop the run.
QString writeFile(const QString& name, const QByteArray& content)
{
    QFile file(support::inHome(name));
    EXPECT_TRUE(file.open(QFile::WriteOnly));
    file.write(content);
    return file.fileName();
}

// Fills m_files before the constructor's body reaches startToolkit(). QImage works without a
// running application, which QPixmap would not.
QStringList makeFiles()
{
    QImage photo(320, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    EXPECT_TRUE(photo.save(support::inHome("photo.png")));
    return {support::inHome("photo.png"),
            writeFile("letter's ü.txt", "Dear Anna\n"),
            writeFile("empty", {}),
            writeFile("broken.jpg", "\xff\xd8\xff no picture"),
            writeFile("broken.pdf", "%PDF-1.4 no document"),
            writeFile("broken.kvadb", "SQLite format 3, or so it says")};
}

// Only leaves become choices. A hidden or disabled submenu is passed over with all it contains.
void addChoices(const QMenu& menu, QStringList& choices)
{
    for (const QAction* action : menu.actions()) {
        if (!action->isVisible() || !action->isEnabled() || action->isSeparator())
            continue;
        if (action->menu())
            addChoices(*action->menu(), choices);
        else
            choices << (action->objectName().isEmpty() ? action->iconText() : action->objectName());
    }
}

} // namespace

// The filter can be installed only once the toolkit has started, as qApp is null without an
// application.
Monkey::Monkey() : m_files(makeFiles())
{
    Driver::startToolkit();
    qApp->installEventFilter(this);
}

Monkey::~Monkey()
{
    say(QString("actions: %1").arg(m_actionsDone));
}

// Also what the program has exported, which it may so be asked to import.
QString Monkey::someFile()
{
    return m_dice.among(m_files);
}

// Only the shell of a DesktopWindow is operated; another widget, even one inside such a window, is
// just closed.
void Monkey::answerWindow(QWidget& widget)
{
    ++m_questionsAnswered;
    if (DesktopWindow* window = DesktopWindow::containing(&widget); window && window->shell() == &widget)
        operateModalWindow(refTo(window));
    else
        widget.close();
}

void Monkey::answerMessage(QDialog& dialog)
{
    const QString text = DialogResponder::textOfMessage(dialog);
    EXPECT_FALSE(text.startsWith(arbStrings::An_unhandled_exception_o())) << "An exception escaped during the start.";
    const auto buttons = dialog.findChildren<QPushButton*>();
    ++m_questionsAnswered;
    // By the keyboard: Return presses the default button, or the button that Tab has reached where none is the default.
    const bool byKeyboard = m_dice.percent(20);
    // The second roll happens only without the keyboard, so Return gets 20 percent, closing 4 (5
    // of the remaining 80) and a button 76.
    QPushButton* button = byKeyboard || m_dice.percent(5) ? nullptr : m_dice.among(buttons);
    say("message [" + (byKeyboard ? "Return" : button ? button->accessibleName() : "closed") + "] " + text);
    // The answer may delete the dialog; the QPointer then turns null instead of dangling.
    const QPointer<QDialog> box(&dialog);
    if (byKeyboard) {
        if (std::ranges::none_of(buttons, &QPushButton::isDefault))
            Driver::press(Qt::Key_Tab);
        Driver::press(Qt::Key_Return);
    } else if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        dialog.close();
    EXPECT_TRUE(!box || !box->isVisible()) << "The message \"" << text.toStdString() << "\" stays after its answer";
    if (box && box->isVisible())
        box->reject();
}

void Monkey::answerFileDialog(QFileDialog& dialog)
{
    ++m_questionsAnswered;
    QString path = someFile();
    if (dialog.fileMode() == QFileDialog::Directory) {
        path = QDir::homePath();
    } else if (dialog.acceptMode() == QFileDialog::AcceptSave) {
        const QString suggested = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        // Only three prefixes, so saves under the same suggestion soon meet an existing file:
        // "list.pdf" with a roll of 1 becomes "saved 1 list.pdf".
        path = support::inHome(QString("saved %1 %2").arg(m_dice.below(3)).arg(suggested));
        m_files << path;
    }
    // A path from m_files need not exist, since it is added above even if the save is then given
    // up.
    const bool isPossible = dialog.acceptMode() == QFileDialog::AcceptSave || QFileInfo::exists(path);
    if (isPossible && m_dice.percent(85)) {
        say("file " + path);
        DialogResponder::enterPath(dialog, path);
    }
    if (dialog.isVisible())
        dialog.reject();
}

void Monkey::answerMenu(QMenu& menu)
{
    QStringList choices;
    addChoices(menu, choices);
    const QString choice = choices.isEmpty() || m_dice.percent(10) ? QString() : m_dice.among(choices);
    say("menu " + choice);
    // An empty choice stands for leaving the menu, and a choice that cannot be made ends the same
    // way.
    if (choice.isEmpty() || !DialogResponder::chooseIn(menu, choice))
        menu.close();
}

void Monkey::operateModalWindow(const Window& window)
{
    // At 5 percent a round, 500 rounds bring about 25 attempts to close, so running out by bad
    // luck is practically excluded.
    constexpr int kPatience = 500;
    say("window " + window->Title());
    const auto isShown = [&] { return !window->isClosed() && window->Visible(); };
    for (int tries = 0; isShown() && tries < kPatience; ++tries) {
        if (m_dice.percent(5))
            close(window);
        else
            act();
    }
    if (isShown()) {
        ADD_FAILURE() << "There is no way out of the window \"" << window->Title().toStdString() << '"';
        window->closeWithoutAsking();
    }
}

void Monkey::pressQuit()
{
    // An open pop-up would receive the shortcut in place of the window.
    leavePopUps();
    say("press Ctrl+Q");
    Driver::press(Qt::Key_Q, Qt::ControlModifier);
}

// The list of a pop-up control and a menu of the bar stay open without blocking the action that opened them.
void Monkey::leavePopUps()
{
    if (!QApplication::activePopupWidget())
        return;
    for (int rows = m_dice.below(4); rows > 0 && QApplication::activePopupWidget(); --rows)
        Driver::press(Qt::Key_Down);
    if (QApplication::activePopupWidget())
        Driver::press(m_dice.percent(80) ? Qt::Key_Return : Qt::Key_Escape);
    // Pop-ups can be stacked: closing one makes the one below active.
    while (QWidget* popUp = QApplication::activePopupWidget())
        popUp->close();
}
