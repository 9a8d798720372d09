// The part of the driver that watches for dialogs, modal windows and pop-up menus, and answers them.
#pragma once

#include "platform/base/guard.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QFileDialog;
class QMenu;
class QWidget;

// Hands each dialog, modal window or pop-up menu that is shown to its answer, once the event loop is free again. The
// one who installs it as the application's event filter decides the answers.
class DialogWatcher : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

    virtual void answerMenu(QMenu& menu) = 0;
    virtual void answerFileDialog(QFileDialog& dialog) = 0;
    virtual void answerMessage(QDialog& dialog) = 0;
    virtual void answerWindow(QWidget& window) = 0;

private:
    void respond(QWidget& widget);
};

class DialogResponder : public DialogWatcher {
public:
    DialogResponder();
    // Fails the test for what it has left unused or unseen.
    ~DialogResponder() override;

    // The text, and the explanation on a new line.
    static QString textOfMessage(const QDialog& dialog);
    // The dialog stays open if it does not take the path.
    static void enterPath(QFileDialog& dialog, const QString& path);
    // Chooses the item with that name or text in an open menu or its submenus; false if none can be chosen.
    static bool chooseIn(QMenu& menu, const QString& item);

    std::deque<QString> buttons;
    std::deque<QString> files;
    // For the next file dialog, in place of a path; it must end the dialog.
    std::deque<std::function<void(QFileDialog&)>> fileOperations;
    std::deque<QString> menuItems;
    std::deque<std::function<void()>> windowOperations;
    // For the next message, a notice with one button too, in place of a button to click.
    std::deque<std::function<void()>> messageOperations;

    std::vector<std::string> messages;
    std::vector<std::string> lastMenu;
    // Its top left corner on the screen, and the text of the item highlighted as it showed; empty where none was.
    QPoint lastMenuAt;
    std::string lastMenuHighlighted;
    std::string lastMenuName;
    std::vector<std::string> exceptions;

protected:
    void answerMessage(QDialog& dialog) override;
    void answerFileDialog(QFileDialog& dialog) override;
    void answerMenu(QMenu& menu) override;
    void answerWindow(QWidget& window) override;

private:
    UnhandledExceptionHandler m_previousHandler;
};
