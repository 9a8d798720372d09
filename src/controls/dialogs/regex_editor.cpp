#include "controls/dialogs/regex_editor.h"

#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/formats/json.h"

#include <QRegularExpression>

namespace {
constexpr char kPatternMember[] = "RegExSearchPattern";
constexpr char kFailMessageMember[] = "RegExFailMessage";
} // namespace

WindowEditRegex::WindowEditRegex(const QString& value)
    : InputWindow({.title = arbStrings::RegEx_SearchPattern(),
                   .size = {430, 348},
                   .type = Types::MovableModal,
                   .resizeable = true,
                   .minimumSize = {300, 320}}),
      rValue(value)
{
    m_pattern->SetHasBorder(false);
    m_pattern->SetAllowFocusRing(false);
    m_pattern->SetAllowTabs(true);
    const auto fail = add<DesktopLabel>({"lblRegexFail", {20, 171, 100, 20}, Lock::LT, arbStrings::Fail_Message()});
    m_failMessage->SetAccessibleLabel(*fail);
    // The pattern fills the top of the window without a label; the title tells what it is.
    m_pattern->SetAccessibleName(arbStrings::RegEx_SearchPattern());
    const auto explanation =
        add<DesktopLabel>({"lblRegexExplain", {20, 236, 390, 60}, Lock::LRB, arbStrings::Add_a_RegEx_searchpatter()});
    explanation->SetMultiline(true);
    explanation->SetFontName("SmallSystem");
    explanation->SetFontSize(10);
    addButtons();
    PushButtonCancel->SetCancel(true);
    showStoredValue();
}

void WindowEditRegex::showStoredValue()
{
    try {
        const auto check = JSONItem::parse(rValue);
        m_pattern->SetText(check.Value(kPatternMember).StringValue());
        m_failMessage->SetText(check.Value(kFailMessageMember).StringValue());
    } catch (const RuntimeException&) {
        // What cannot be read stays empty, so that the user can write it anew.
    }
}

QString WindowEditRegex::editedValue() const
{
    if (m_pattern->Text().trimmed().isEmpty())
        return {};
    JSONItem check;
    check.SetValue(kPatternMember, m_pattern->Text());
    check.SetValue(kFailMessageMember, m_failMessage->Text());
    return check.ToString();
}

bool WindowEditRegex::accept()
{
    // A pattern that does not compile would refuse every input of the field, or none.
    if (const QRegularExpression pattern(m_pattern->Text());
        !m_pattern->Text().trimmed().isEmpty() && !pattern.isValid()) {
        im::imMessageBox(m_pattern->Text() + " : " + pattern.errorString() + " (" +
                         QString::number(pattern.patternErrorOffset() + 1) + ")");
        return false;
    }
    // Compared exactly: [a-z] and [A-Z] are different patterns.
    const auto edited = editedValue();
    SettingsChanged = edited != rValue;
    rValue = edited;
    return true;
}
