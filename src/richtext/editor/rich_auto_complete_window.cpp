#include "richtext/editor/rich_auto_complete_window.h"

#include "richtext/editor/rich_text_editor.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/window/window.h"

namespace {

constexpr int kMinimumWidth = 150;
constexpr int kMaximumWidth = 300;
constexpr int kHeight = 250;

} // namespace

RichAutoCompleteWindow::RichAutoCompleteWindow(const Ref<RichTextEditor>& editor) : m_editor(editor)
{
    m_window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {kMinimumWidth, kHeight},
                                                               .type = DesktopWindow::Types::Floating,
                                                               .resizeable = true,
                                                               .hasCloseButton = false,
                                                               .name = "AutoComplete",
                                                               .hasTitleBar = false});
    m_list = m_window->add<DesktopListBox>({.name = "lbOption", .bounds = {0, 0, kMinimumWidth, kHeight}});
    m_list->SetLocks(Lock::All);
    m_list->KeyDown.connect([this](const QString& key) { return keyDown(key); });
    m_list->DoublePressed.connect([this] { choose(); });
    m_list->CellPressed.connect([this](int row, int, int, int) {
        if (row >= 0 && row < m_list->RowCount()) {
            m_list->SetSelectedRowIndex(row);
            choose();
        }
        return true;
    });
    m_list->FocusLost.connect([this] {
        // A click back into the editor closes the list.
        if (const auto editor = m_editor.lock(); editor && isShown())
            editor->closeAutoCompleteWindow();
    });
    // So does any other window that takes the keyboard: the editor's own, under a click or a menu, or Find.
    m_window->Deactivated.connect([this] {
        if (const auto editor = m_editor.lock(); editor && editor->isAutoCompleteVisible() && isShown())
            editor->closeAutoCompleteWindow();
    });
}

RichAutoCompleteWindow::~RichAutoCompleteWindow()
{
    close();
}

void RichAutoCompleteWindow::setOptions(const QStringList& words)
{
    m_options = words;
    m_list->RemoveAllRows();
    for (const QString& word : words)
        m_list->AddRow(word);
    if (!words.isEmpty())
        m_list->SetSelectedRowIndex(0);
    const auto editor = m_editor.lock();
    // As wide as the longest of the first hundred words, within bounds; as high as the rows, at most the editor.
    const Ref<Picture> scratch = makeRef<Picture>(1, 1);
    Graphics& g = scratch->Graphics();
    double widest = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 100); ++i)
        widest = std::max(widest, g.TextWidth(words[i]) + 24);
    const int width = std::clamp(int(std::ceil(widest)), kMinimumWidth, kMaximumWidth);
    const int rows = int(words.size()) * 20 + 4;
    m_height = std::min(rows, editor ? std::max(editor->Height(), 64) : kHeight);
    m_window->SetBounds({m_window->Left(), m_window->Top(), width, m_height});
    if (isShown())
        place();
}

void RichAutoCompleteWindow::showAt(int screenX, int lineTop, int lineBottom)
{
    m_left = screenX;
    m_lineTop = lineTop;
    m_lineBottom = std::max(lineBottom, lineTop);
    place();
    if (!m_window->Visible())
        m_window->Show();
    m_list->SetFocus();
}

void RichAutoCompleteWindow::place()
{
    QRect screen = DesktopDisplay::DisplayAt(0).Available;
    for (int i = 1; i < DesktopDisplay::DisplayCount(); ++i)
        if (const QRect other = DesktopDisplay::DisplayAt(i).Available; other.contains(m_left, m_lineTop))
            screen = other;
    // A list that the window manager pushed back onto the screen would cover the line being typed: it goes where the
    // screen has room for it, and a list too tall for either side takes the larger one and scrolls.
    const int below = screen.bottom() + 1 - m_lineBottom;
    const int above = m_lineTop - screen.top();
    const bool goesBelow = m_height <= below || below >= above;
    const int height = std::max(std::min(m_height, goesBelow ? below : above), 1);
    const int width = m_window->Width();
    const int left = std::max(screen.left(), std::min(m_left, screen.right() + 1 - width));
    m_window->SetBounds({left, goesBelow ? m_lineBottom : m_lineTop - height, width, height});
}

bool RichAutoCompleteWindow::isShown() const
{
    return m_window && !m_window->isClosed() && m_window->Visible();
}

void RichAutoCompleteWindow::close()
{
    if (m_window && !m_window->isClosed())
        m_window->Close();
}

QString RichAutoCompleteWindow::chosen() const
{
    const int row = m_list->SelectedRowIndex();
    return row >= 0 && row < m_list->RowCount() ? m_list->CellTextAt(row) : QString();
}

void RichAutoCompleteWindow::choose()
{
    const QString word = chosen();
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    editor->closeAutoCompleteWindow();
    editor->SetFocus();
    if (!word.isEmpty())
        editor->insertCompletion(word);
}

bool RichAutoCompleteWindow::keyDown(const QString& key)
{
    const auto editor = m_editor.lock();
    if (!editor)
        return false;
    switch (Keys::code(key)) {
    case 9:
    case 13:
    case 3: choose(); return true;
    case 27:
        editor->closeAutoCompleteWindow();
        editor->SetFocus();
        return true;
    case 30:
    case 31: return false;
    default: break;
    }
    // Any other key goes to the editor as if typed there, and the list follows the new word.
    const bool handled = editor->callKeyDown(key);
    if (handled) {
        const QStringList options = editor->getAutoCompleteOptions();
        if (options.isEmpty()) {
            editor->closeAutoCompleteWindow();
            editor->SetFocus();
        } else {
            setOptions(options);
        }
    }
    return handled;
}
