/*
 * Gives the one-line field and the text area their shared look, drop handling, menu and note for
 * shortened values, through one template over the platform control. The one-line field adds a
 * digit filter while typing, a script on key release and a regular expression check when the focus
 * leaves. Both derived applyLook methods call the shared one first and then add or override
 * settings.
 */
#include "controls/fields/text_fields.h"

#include "controls/fields/field_menu.h"
#include "controls/fields/field_scripts.h"
#include "controls/fields/input_rules.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/json.h"
#include "platform/base/regex.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/mouse.h"

template <class Control>
void TextInputField<Control>::SetReadOnly(bool readOnly)
{
    Control::SetReadOnly(readOnly);
    this->AllowTabStop = !readOnly;
}

template <class Control>
void TextInputField<Control>::applyLook(const imUI::imField& field)
{
    this->SetTextAlignment(field.textAlignment());
    this->SetFormat(field.Format);
    this->SetValidationMask(field.Mask);
    // A negative limit is taken as 0.
    this->SetMaximumCharactersAllowed(std::max(field.LimitText, 0));
    // This class's own SetReadOnly, not the control's, so that the tab stop follows.
    SetReadOnly(field.ReadOnly);
    this->SetAllowFocusRing(field.UseFocusRing);
    this->SetBackgroundColor(imUI::imTextFieldEnabledColor);
    this->SetTextColor(imUI::imTextFieldFontColor);
    this->SetFontSize(imUI::imFontSizeMacFields);
    this->SetFontName(imUI::imFontFieldsMac);
}

template <class Control>
void TextInputField<Control>::onDropObject(DragItem& item, int action)
{
    // A drop that the link handling took, a drag from a box, or a record not being edited ends
    // here, before the control's own handler runs.
    if (linkDrops::dropped(*this, item, action) || imUI::imIsDragFromBox(item.Text()) || !imUI::isEditingRecord())
        return;
    if (item.TextAvailable() && !this->ReadOnly())
        append(im::nl2(), item.Text());
    Control::onDropObject(item, action);
}

template <class Control>
void TextInputField<Control>::append(const QString& separator, const QString& text)
{
    // Text of blanks only counts as empty and is replaced, without a separator. With "\n", "one"
    // and "two" become "one", a line break and "two".
    this->SetText(this->Text().trimmed().isEmpty() ? text : QString(this->Text() + separator + text));
}

template <class Control>
void TextInputField<Control>::buildMenu(FieldMenu& menu)
{
    menu.addEditCommands(!this->Text().trimmed().isEmpty());
    if (FieldMenu::wantsInformation() && imUI::isEditingRecord()) {
        menu.addSeparator();
        menu.add(FieldMenuItem::MenuGenerateText, arbStrings::Generate_Random_Text(),
                 [this] { append("\n", im::imBlindText()); });
    }
    menu.addDataFieldItems(FieldMenu::conditionFor(this->Text(), holdsNumber()), FieldMenu::EditItem::directlyBelow);
}

template <class Control>
void TextInputField<Control>::shorteningShown()
{
    if (!this->isShortened()) {
        this->SetAccessibleDescription({});
        // A set m_helpTag means that the note is in place. The exchange puts the field's own tag
        // back and empties the member, so the next shortening saves the tag afresh.
        if (m_helpTag)
            this->SetTooltip(*std::exchange(m_helpTag, std::nullopt));
        return;
    }
    // Saved only once. While the value stays shortened the tooltip already holds the note, and
    // saving it again would lose the field's own tag and stack the notes.
    if (!m_helpTag)
        m_helpTag = this->Tooltip();
    const QString note = imStrings::imFieldShowsBeginning()
                             .replace("{shown}", QString::number(Control::kLongestShownLine))
                             .replace("{length}", QString::number(this->Text().size()));
    this->SetAccessibleDescription(note);
    this->SetTooltip(m_helpTag->isEmpty() ? note : note + im::nl2() + *m_helpTag);
}

// The template's bodies are in this source file and the header declares these instantiations
// extern. Another control type needs a line in both places.
template class TextInputField<DesktopTextField>;
template class TextInputField<DesktopTextArea>;

void imTextField::applyLook(const imUI::imField& field)
{
    TextInputField::applyLook(field);
    SetHint(field.translated("CueText", field.CueText));
    imNumbersOnly = field.IsNumberField;
    IsDisplayFieldOnly = field.Bool3;
    imRegExJSON = field.Text1;
}

// For a numbers-only field true keeps the key out: "7" gives false and is typed, "a" gives true
// and is dropped.
bool imTextField::onKeyDown(const QString& key)
{
    // The window hears of no key that a numbers-only field filters, not even of a digit.
    if (imNumbersOnly)
        return !inputRules::isDigit(key);
    return TextInputField::onKeyDown(key);
}

void imTextField::onKeyUp(const QString& key)
{
    if (inputRules::isTextChange(key) && !IsContextualClick())
        runScript({.trigger = ScriptTrigger::keyUpOrSelection, .isAutomatic = true});
    TextInputField::onKeyUp(key);
}

void imTextField::onFocusLost()
{
    // Typing leaves a long text scrolled to its end; a field without the keys shows its beginning, as it does when its
    // record is opened.
    SetSelectionStart(0);
    // The message takes the focus, which must not start a second check.
    if (!m_checking && !imRegExJSON.isEmpty() && !Text().trimmed().isEmpty()) {
        const ScopedValue checking(m_checking, true);
        checkAgainstRule();
    }
    TextInputField::onFocusLost();
}

void imTextField::checkAgainstRule()
{
    // Declared outside the try so that the handler can log the pattern that failed.
    QString pattern;
    try {
        const JSONItem rule = JSONItem::parse(imRegExJSON);
        pattern = rule.Value("RegExSearchPattern").StringValue();
        const QString message = rule.Value("RegExFailMessage").StringValue();
        if (regexFinds(pattern.trimmed(), Text())) {
            // Takes back the red of an earlier failed check.
            SetTextColor(imUI::imTextFieldFontColor);
            return;
        }
        System::Beep();
        SetTextColor(Qt::red);
        im::imMessageBox(message.isEmpty() ? arbStrings::Input_is_not_valid() : message);
    } catch (const RegExException&) {
        // A broken pattern is the rule's error, not the user's: it beeps and is logged, but no
        // message is shown.
        System::Beep();
        im::logEvent("[imTextField.FocusLost] ERROR in Regex SearchPattern : " + pattern);
    } catch (const RuntimeException&) {
        im::logEvent("[imTextField.FocusLost] Warning: An exception was raised");
    }
}

void imTextArea::applyLook(const imUI::imField& field)
{
    TextInputField::applyLook(field);
    // After the shared look, which has already set an alignment that this one replaces.
    if (field.isJustified())
        SetTextAlignment(TextAlignments::Justified);
    SetAllowTabs(field.Bool3);
}
