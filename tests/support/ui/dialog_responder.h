// The part of the driver that watches for dialogs, modal windows and pop-up menus, and answers them.
#pragma once

#include "platform/base/guard.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QFileDialog;
class QMenu;
class QWidget;

class DialogResponder : public QObject {
public:
    DialogResponder();
    // Fails the test for what it has left unused or unseen.
    ~DialogResponder() override;

    // Whether the event is the showing of a dialog, modal window or pop-up menu.
    static bool awaitsAnswer(const QObject& receiver, const QEvent& event);
    // The text, and the explanation on a new line.
    static QString textOfMessage(const QDialog& dialog);
    // The dialog stays open if it does not take the path.
    static void enterPath(QFileDialog& dialog, const QString& path);
    // Chooses the item with that name or text in an open menu or its submenus; false if none can be chosen.
    static bool chooseIn(QMenu& menu, const QString& item);

    std::deque<QString> buttons;
    std::deque<QString> files;
    std::deque<QString> menuItems;
    std::deque<std::function<void()>> windowOperations;

    std::vector<std::string> messages;
    std::vector<std::string> lastMenu;
    std::vector<std::string> exceptions;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void respond(QWidget& widget);
    void answerMessage(QDialog& dialog);
    void answerFileDialog(QFileDialog& dialog);
    void answerMenu(QMenu& menu);
    void operateWindow(QWidget& window);

    UnhandledExceptionHandler m_previousHandler;
};
