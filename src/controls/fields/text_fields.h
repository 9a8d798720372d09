// The one-line text field and the text area of designed screens. The key tests (isDigit, isInt, ...) that other windows
// use for their own fields are in input_rules.h.
#pragma once

#include "controls/fields/link_drop_field.h"
#include "platform/ui/controls/text/text_controls.h"

#include <optional>

template <class Control>
class TextInputField : public LinkDropField<Control> {
public:
    // A read-only field also leaves the tab order.
    void SetReadOnly(bool readOnly);

    void applyLook(const imUI::imField& field) override;
    void onDropObject(DragItem& item, int action) override;

protected:
    void buildMenu(FieldMenu& menu) override;
    virtual bool holdsNumber() const { return false; }
    // A value too long to show whole tells so, to the tools and in its help tag.
    void shorteningShown() override;

private:
    void append(const QString& separator, const QString& text);

    // The field's own help tag, while the note of a shortened value stands in its place.
    std::optional<QString> m_helpTag;
};

extern template class TextInputField<DesktopTextField>;
extern template class TextInputField<DesktopTextArea>;

class imTextField : public TextInputField<DesktopTextField> {
public:
    // Filters typed keys only, and then raises no KeyDown. What is pasted has to be checked when it is saved.
    bool imNumbersOnly = false;
    bool IsDisplayFieldOnly = false;
    // {"RegExSearchPattern": ..., "RegExFailMessage": ...}. Text that does not match turns red when the focus leaves.
    QString imRegExJSON;

    void Clear() { SetText({}); }

    QString controlType() const override { return "text"; }
    void applyLook(const imUI::imField& field) override;
    bool onKeyDown(const QString& key) override;
    void onKeyUp(const QString& key) override;
    void onFocusLost() override;

protected:
    bool holdsNumber() const override { return imNumbersOnly; }

private:
    void checkAgainstRule();

    bool m_checking = false;
};

class imTextArea : public TextInputField<DesktopTextArea> {
public:
    bool IsJustified() const { return TextAlignment() == TextAlignments::Justified; }

    QString controlType() const override { return "textarea"; }
    void applyLook(const imUI::imField& field) override;
};
