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
    // Shown beside the caret's line, which runs from `lineTop` to `lineBottom` on the screen: below it, or above it
    // where the screen has more room there, and never over it. The first word is chosen and the keyboard taken.
    void showAt(int screenX, int lineTop, int lineBottom);
    bool isShown() const;
    void close();
    // The chosen word goes into the editor, and the pop-up closes.
    void choose();
    QString chosen() const;
    Ref<DesktopWindow> window() const { return m_window; }

private:
    bool keyDown(const QString& key);
    // Places the list beside the line it was shown for, as high as its rows ask within the room there.
    void place();

    WeakRef<RichTextEditor> m_editor;
    Ref<DesktopWindow> m_window;
    Ref<DesktopListBox> m_list;
    QStringList m_options;
    // The height that the rows ask for, and the line and the left edge that the list stands beside, on the screen.
    int m_height = 0;
    int m_left = 0, m_lineTop = 0, m_lineBottom = 0;
};
