// Uses the running program without sense: clicks, types, drags and chooses at random, and answers every dialog at
// random. It takes the place of the Driver object, prints each action before doing it, and names no file outside HOME.
#pragma once

#include "abuse/dice.h"
#include "support/driver_lists.h"
#include "support/ui/dialog_responder.h"

class RichScriptField;
class WindowScriptClass;
class WindowSendMailClass;

class Monkey : public DialogWatcher {
public:
    Monkey();
    ~Monkey() override;

    // One action, and all the dialogs that it leads to.
    void act();
    // Those in modal windows included; answers to messages, menus and file dialogs do not count.
    int actionsDone() const { return m_actionsDone; }
    // Messages, file dialogs and modal windows answered so far.
    int questionsAnswered() const { return m_questionsAnswered; }
    // Ctrl+Q in the window in front, once no pop-up is open.
    void pressQuit();

protected:
    void answerMessage(QDialog& dialog) override;
    void answerFileDialog(QFileDialog& dialog) override;
    void answerMenu(QMenu& menu) override;
    void answerWindow(QWidget& widget) override;

private:
    using Window = Ref<DesktopWindow>;

    static void say(const QString& line);
    Window someWindow();
    Spot someSpot(const Window& window, int percentInLists);
    QPoint somePointIn(const Ref<DesktopControl>& control);
    Qt::KeyboardModifiers someModifiers();
    QString someText();
    QString someFile();

    // The actions; false if the window offers nothing of the kind.
    bool click(const Window& window);
    bool doubleClick(const Window& window);
    bool rightClick(const Window& window);
    bool turnWheel(const Window& window);
    bool dragMouse(const Window& window);
    bool dragAndDrop(const Window& window);
    bool dropFromOutside(const Window& window);
    bool pressKey(const Window& window);
    bool pressShortcut(const Window& window);
    bool typeText(const Window& window);
    bool chooseCommand(const Window& window);
    bool resize(const Window& window);
    bool close(const Window& window);
    bool pause(const Window& window);

    // Chance alone would seldom fill the lists or get as far as a link, so now and then there is a purpose.
    bool runErrand(const Window& window);
    bool listRecords();
    void carryRows();
    void workOnLinks();
    void workOnLayout(const Window& window);
    void changeLayout(const Window& window);
    void workOnScript(const Ref<WindowScriptClass>& window);
    void workOnText(const Ref<RichScriptField>& editor);
    void workOnMail(const Ref<WindowSendMailClass>& window);

    void operateModalWindow(const Window& window);
    void leavePopUps();

    Dice m_dice;
    QStringList m_files;
    int m_actionsDone = 0;
    int m_questionsAnswered = 0;
};
