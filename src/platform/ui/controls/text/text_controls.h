// The one-line text field and the text area. Both raise MouseDown also while they are disabled.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>

class QLineEdit;
class QPlainTextEdit;

class DesktopTextControl : public DesktopControl {
public:
    // The toolkit lays a line out whole, and fails on one of some hundred million characters, long before which a
    // line is past reading. A text with a longer line shows each such line's beginning, and is not edited in the
    // control, so that what is stored stays whole.
    static constexpr qsizetype kLongestShownLine = 100'000;

    // A text reads back exactly as it was set until the user edits it: neither the length limit nor the mask nor the
    // way that line breaks are shown alters it.
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);

    // Positions count from 0.
    virtual int SelectionStart() const = 0;
    virtual int SelectionLength() const = 0;
    virtual void select(int start, int length) = 0;
    void SetSelectionStart(int start) { select(start, 0); }
    virtual QString SelectedText() const = 0;
    virtual void SetSelectedText(const QString& text) = 0;
    void SelectAll() { edit(EditCommand::SelectAll); }
    void Copy() { edit(EditCommand::Copy); }
    void Paste() { edit(EditCommand::Paste); }

    bool ReadOnly() const { return m_look.readOnly; }
    void SetReadOnly(bool readOnly);
    const QString& Hint() const { return m_look.hint; }
    void SetHint(const QString& hint);
    TextAlignments TextAlignment() const { return m_look.alignment; }
    void SetTextAlignment(TextAlignments alignment);
    bool HasBorder() const { return m_look.hasBorder; }
    void SetHasBorder(bool hasBorder);
    // Invalid colours, the default, are the theme's. On a fixed background the text is by default black or white.
    QColor TextColor() const { return m_look.textColor; }
    void SetTextColor(const QColor& color);
    QColor BackgroundColor() const { return m_look.backgroundColor; }
    void SetBackgroundColor(const QColor& color);
    // Both at once, which gives the widget its colours once instead of twice.
    void SetColors(const QColor& background, const QColor& text);

    // Limits what the user enters; 0 for no limit.
    int MaximumCharactersAllowed() const { return m_maximumCharacters; }
    void SetMaximumCharactersAllowed(int count) { m_maximumCharacters = count; }
    // What the user may enter into a field, place by place: # a digit, ? a letter, A a letter or digit, & or C any
    // character; anything else, or a character after a backslash, stands for itself and is filled in. Empty for none.
    const QString& ValidationMask() const { return m_mask; }
    void SetValidationMask(const QString& mask) { m_mask = mask; }
    // A number pattern by which a field shows a number while it does not have the focus. Empty for none.
    const QString& Format() const { return m_look.format; }
    void SetFormat(const QString& pattern);

    // After the user's edit, and after a real change from code.
    Event<void()> TextChanged;
    virtual void onTextChanged() { TextChanged(); }

protected:
    struct Look {
        bool readOnly = false;
        bool hasBorder = true;
        QString hint;
        QString format;
        TextAlignments alignment = TextAlignments::Default;
        QColor textColor;
        QColor backgroundColor;
    };

    DesktopTextControl(QWidget* widget, bool scrolls);

    void setInitialText(const QString& text) override { SetText(text); }
    virtual void showText() = 0;
    virtual void showLook(const Look& look) = 0;
    // For the widget's change signal.
    void noteEdited(const QString& text);
    bool isShowingText() const { return m_showing; }
    // What the widget shows of the text; `breaksLines` for a widget that shows the text's line breaks.
    QString shownText(bool breaksLines);
    // Whether the text shown is cut short, so that the widget takes no edits.
    bool isShortened() const { return m_shortened; }
    // After a text is shown cut short, and after the first one after it that is shown whole.
    virtual void shorteningShown() {}

private:
    QString m_text;
    bool m_shortened = false;
    QString m_mask;
    Look m_look;
    int m_maximumCharacters = 0;
    bool m_showing = false;
};

class DesktopTextField : public DesktopTextControl {
public:
    DesktopTextField();

    bool Password() const;
    void SetPassword(bool password);

    int SelectionStart() const override;
    int SelectionLength() const override;
    void select(int start, int length) override;
    QString SelectedText() const override;
    void SetSelectedText(const QString& text) override;
    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    void showText() override;
    void showLook(const Look& look) override;
    void showStandardMenu(QPoint screenPoint) override;

private:
    QLineEdit* field() const;
};

// A line break that the user enters is of the kind found in the text that was set, else LF.
class DesktopTextArea : public DesktopTextControl {
public:
    DesktopTextArea();

    // Whether Tab inserts a tab instead of moving the focus.
    bool AllowTabs() const;
    void SetAllowTabs(bool allow);
    void SetHasVerticalScrollbar(bool has);
    // Without one, a line too long for the area breaks wherever it must, inside a word too.
    void SetHasHorizontalScrollbar(bool has);
    // The wrapped line, from 0, that holds a position. Works also while the area has never been shown.
    int LineNumber(int position) const;

    int SelectionStart() const override;
    int SelectionLength() const override;
    void select(int start, int length) override;
    QString SelectedText() const override;
    void SetSelectedText(const QString& text) override;
    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    void showText() override;
    void showLook(const Look& look) override;
    void showStandardMenu(QPoint screenPoint) override;

private:
    QPlainTextEdit* area() const;
    void takeEdit();

    QString m_lineBreak = "\n";
};
