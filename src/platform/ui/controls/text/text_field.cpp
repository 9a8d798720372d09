#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/accessibility/text_accessible.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/controls/widget_support.h"

#include <QtWidgets>

namespace {

// Nothing if `place` is a literal of the mask.
std::optional<bool> fitsPlace(QChar character, QChar place)
{
    switch (place.unicode()) {
    case '#': return character.isDigit();
    case '?': return character.isLetter();
    case 'A': return character.isLetterOrNumber();
    case '&':
    case 'C': return true;
    default: return std::nullopt;
    }
}

// The text with the literals that the user has skipped filled in, or nothing if it does not fit.
std::optional<QString> fitToMask(const QString& text, const QString& mask)
{
    QString fitted;
    qsizetype next = 0;
    for (qsizetype place = 0; next < text.size(); ++place) {
        if (place >= mask.size())
            return std::nullopt;
        const bool quoted = mask[place] == '\\' && place + 1 < mask.size();
        place += quoted;
        const auto fits = quoted ? std::nullopt : fitsPlace(text[next], mask[place]);
        if (fits == false)
            return std::nullopt;
        fitted += fits ? text[next] : mask[place];
        next += fits || text[next] == mask[place];
    }
    return fitted;
}

// Restricts what the user enters. Shortening is always allowed, so that a stored text that breaks the rules can be
// mended.
class InputRules : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& cursor) const override
    {
        const auto* control =
            dynamic_cast<DesktopTextField*>(DesktopControl::fromWidget(qobject_cast<QWidget*>(parent())));
        if (!control || input == control->Text() || input.size() < control->Text().size())
            return Acceptable;
        if (const int limit = control->MaximumCharactersAllowed(); limit > 0) {
            const qint64 allowed = std::max<qint64>(limit, text::length(control->Text()));
            const QString before = input.left(cursor);
            const QString kept = text::left(before, text::length(before) - (text::length(input) - allowed));
            input.replace(0, cursor, kept);
            cursor = int(kept.size());
        }
        if (control->ValidationMask().isEmpty())
            return Acceptable;
        const auto fitted = fitToMask(input, control->ValidationMask());
        if (!fitted)
            return Invalid;
        cursor += int(fitted->size() - input.size());
        input = *fitted;
        return Acceptable;
    }
};

constexpr int kTextInset = 4;

// Paints a formatted number in place of the text, which so never changes, while it has no focus.
class FieldWidget : public QLineEdit, public PaintsItsOwnText {
public:
    // Tells the tools of the text painted in place of the field's own as it comes and goes.
    void setFormat(const QString& newFormat)
    {
        const QString before = shown();
        format = newFormat;
        tellShownChange(before);
    }

    std::optional<QString> paintedInPlaceOf(const QString& text) const override
    {
        return hasFocus() ? std::nullopt : formatted(text);
    }
    QRect paintedTextArea() const override { return rect().adjusted(kTextInset, 0, -kTextInset, 0); }

    // A field typed into all day, as the toolbar's search, would keep every edit for Undo: after that many its history
    // starts again, from the text, the caret and the selection as they are.
    void noteUserEdit()
    {
        constexpr int kEditsKept = 500;
        if (++m_edits < kEditsKept)
            return;
        m_edits = 0;
        const int cursor = cursorPosition();
        const int start = selectionStart(), length = selectedText().size();
        setText(text());
        if (start >= 0)
            setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
        else
            setCursorPosition(cursor);
    }

private:
    // The number that the text holds in the field's format; nothing for a text that is no number, and for a field
    // without a format or one that masks what is typed. A stored number has a decimal point, also where the locale
    // groups digits with a point.
    std::optional<QString> formatted(const QString& text) const
    {
        if (format.isEmpty() || echoMode() != Normal)
            return std::nullopt;
        auto value = number::parse(text, QLocale::c());
        if (!value)
            value = number::parse(text);
        return value ? std::optional(number::format(*value, format)) : std::nullopt;
    }
    QString shown() const { return paintedInPlaceOf(text()).value_or(text()); }

    void tellShownChange(const QString& before)
    {
        if (const QString after = shown(); after != before && accessibility::listening())
            accessibility::tellTextReplaced(this, before, after);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        const QString before = formatted(text()).value_or(text());
        QLineEdit::focusInEvent(event);
        tellShownChange(before);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        const QString before = text();
        QLineEdit::focusOutEvent(event);
        tellShownChange(before);
    }

    void paintEvent(QPaintEvent* event) override
    {
        const auto painted = paintedInPlaceOf(text());
        if (!painted)
            return QLineEdit::paintEvent(event);
        QStylePainter painter(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        painter.drawPrimitive(QStyle::PE_PanelLineEdit, panel);
        painter.drawItemText(paintedTextArea(), alignment(), palette(), isEnabled(), *painted, QPalette::Text);
    }

    QString format;
    int m_edits = 0;
};

} // namespace

DesktopTextField::DesktopTextField() : DesktopTextControl(new FieldWidget, false)
{
    field()->setMaxLength(std::numeric_limits<int>::max());
    field()->setValidator(new InputRules(field()));
    field()->setAcceptDrops(false);
    onSignal(field(), &QLineEdit::textChanged, [this] { noteEdited(field()->text()); });
    onSignal(field(), &QLineEdit::textEdited, [this] { static_cast<FieldWidget*>(field())->noteUserEdit(); });
}

QLineEdit* DesktopTextField::field() const
{
    return static_cast<QLineEdit*>(widget());
}

bool DesktopTextField::Password() const
{
    return field()->echoMode() == QLineEdit::Password;
}

void DesktopTextField::SetPassword(bool password)
{
    field()->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

int DesktopTextField::SelectionStart() const
{
    return field()->hasSelectedText() ? field()->selectionStart() : field()->cursorPosition();
}

int DesktopTextField::SelectionLength() const
{
    return field()->selectionLength();
}

void DesktopTextField::select(int start, int length)
{
    const int end = int(Text().size());
    start = std::clamp(start, 0, end);
    field()->setCursorPosition(start);
    if (length > 0)
        field()->setSelection(start, std::min(length, end - start));
}

QString DesktopTextField::SelectedText() const
{
    return field()->selectedText();
}

void DesktopTextField::SetSelectedText(const QString& text)
{
    if (!isShortened())
        field()->insert(text);
}

bool DesktopTextField::canEdit(EditCommand command) const
{
    return widgets::canEdit(*field(), command);
}

void DesktopTextField::edit(EditCommand command)
{
    widgets::edit(*field(), command);
}

void DesktopTextField::showText()
{
    field()->setText(shownText(false));
    if (!HasFocus())
        field()->setCursorPosition(0); // a long text shows its beginning
}

void DesktopTextField::showLook(const Look& look)
{
    static_cast<FieldWidget*>(widget())->setFormat(look.format);
    field()->setReadOnly(look.readOnly || isShortened());
    field()->setFrame(look.hasBorder);
    field()->setPlaceholderText(look.hint);
    field()->setAlignment(toQtAlignment(look.alignment) | Qt::AlignVCenter);
}

void DesktopTextField::showStandardMenu(QPoint screenPoint)
{
    widgets::showStandardMenu(*field(), screenPoint);
}
