// The completion pop-up of an editor: a floating list of the words that complete the one before the caret. It takes
// the keyboard while it is shown: Return, Tab or a click insert the chosen word, Escape closes it, the arrows move in
// the list, and any other key goes back to its editor, which it closes with it.
#pragma once

#include "platform/base/ref.h"

#include <QString>
#include <QStringList>

#include <memory>

class DesktopWindow;
class DesktopListBox;
class RichTextEditor;

class RichAutoCompleteWindow {
public:
    explicit RichAutoCompleteWindow(const Ref<RichTextEditor>& editor);
    ~RichAutoCompleteWindow();

    void setOptions(const QStringList& words);
    QStringList options() const { return m_options; }
    // Shown at a point of the screen, with the first word chosen and the keyboard taken.
    void showAt(int screenX, int screenY);
    bool isShown() const;
    void close();
    // The chosen word goes into the editor, and the pop-up closes.
    void choose();
    QString chosen() const;
    Ref<DesktopWindow> window() const { return m_window; }

private:
    bool keyDown(const QString& key);

    WeakRef<RichTextEditor> m_editor;
    Ref<DesktopWindow> m_window;
    Ref<DesktopListBox> m_list;
    QStringList m_options;
};
