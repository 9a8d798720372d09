// The translator: the user translates the texts of the designed screens' fields (caption, titles, default value, cue
// text and help tag) from English into the languages of its pop-up, row by row. The list on the left holds the fields
// with a text to translate; the upper group shows the English texts of the selected one, the lower its texts in the
// target language. Both sides can be edited. The screens show what was saved when they are next built.
//
// The main menu's item "AdminTranslateCustomTexts" opens one window after the other and closes them all
// (imMenuToolbarActions::imWindowTranslatorOpen); its caption tells whether one is open. Any number may be open.
#pragma once

#include "platform/ui/window/window.h"
#include "windows/translator/translation_list.h"

#include <array>
#include <memory>

class DesktopButton;
class DesktopGroupBox;
class DesktopLabel;
class DesktopListBox;
class DesktopPopupMenu;
class DesktopTextField;
class Graphics;
class imLocalizer;
class imRecordScroller;

class WindowTranslatorClass : public DesktopWindow {
public:
    // The target languages, as the pop-up offers them and the entries store them.
    static const QStringList kLanguages;

    WindowTranslatorClass();
    ~WindowTranslatorClass() override;

    // The two fields of a text: the English one and the translated one.
    Ref<DesktopTextField> defaultField(translator::Text text) const;
    Ref<DesktopTextField> translatedField(translator::Text text) const;

    Ref<DesktopListBox> lbScreenFields;
    Ref<DesktopGroupBox> gbDefault;
    Ref<DesktopGroupBox> gbTranslation;
    Ref<imRecordScroller> imStringBrowser;
    Ref<DesktopButton> pbClose;
    Ref<DesktopPopupMenu> popLanguage;
    Ref<DesktopLabel> lblLanguage;
    Ref<DesktopLabel> lblControls;
    Ref<DesktopButton> pbSave;
    Ref<DesktopButton> pbUndo;

    // Made when the window opens, and kept as long as it lives.
    std::unique_ptr<imLocalizer> lang;

private:
    void onOpening() override;
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;

    void CreateControls();
    void addTextFields();
    void connectEvents();
    // Where the record browser stands: under the list.
    int browserTop() const;
    // What the list, the labels' column and the language's label give up of their widths in a window narrower than
    // its design's least width, as on a small screen.
    struct Narrowing {
        int list = 0;
        int labels = 0;
        int languageLabel = 0;
    };
    static Narrowing narrowingAt(int width);
    void arrangeForWidth();

    void lbScreenFields_SelectionChanged();
    bool lbScreenFields_CellPressed(int row);
    bool lbScreenFields_PaintCellBackground(Graphics& g, int row);
    bool lbScreenFields_PaintCellText(Graphics& g, int row);
    // A row is marked, by its colour and to a reader, while it has changes not saved, or else stored translations.
    enum class RowMark { none, changed, translated };
    RowMark rowMark(int row) const;
    QString lbScreenFields_CellDescription(int row) const;
    bool textField_KeyDown(const QString& key);
    void textField_TextChanged();
    // Undo is offered for a row with changes.
    void showUndoState();
    // Selects that row and shows it from its record, after the edits of the row on display are taken over.
    void browseTo(int row);
    void imStringBrowser_ButtonClickFirst();
    void imStringBrowser_ButtonClickNext();
    void imStringBrowser_ButtonClickPrevious();
    void imStringBrowser_ButtonClickLast();
    void popLanguage_SelectionChanged();
    void pbSave_Pressed();
    void pbUndo_Pressed();
    void pbClose_Pressed();
    bool _FileClose_Action();

    // Indexed by translator::Text; the default value has no labels.
    std::array<Ref<DesktopTextField>, translator::kTextCount> m_defaultFields;
    std::array<Ref<DesktopTextField>, translator::kTextCount> m_translatedFields;
    std::array<Ref<DesktopLabel>, translator::kTextCount> m_defaultLabels;
    std::array<Ref<DesktopLabel>, translator::kTextCount> m_translatedLabels;
    Narrowing m_narrowing;
};

// The translator's own menu bar, shared by all its windows: File with Close Translator (Ctrl+W) and Quit.
Ref<DesktopMenuBar> MenuBarTranslator();
