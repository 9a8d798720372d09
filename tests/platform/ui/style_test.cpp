#include "blank_window.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/controls/text/search_field.h"

#include <QApplication>
#include <QStyle>

#include <functional>

namespace {

// The rows in which the picture shows dark ink: text, and marks such as a tick or an arrow.
int inkHeight(const QImage& shot)
{
    constexpr int kInk = 90;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) < kInk) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// What a dark desktop theme hands the program, after the style has seen it.
QPalette darkDesktop()
{
    QPalette palette(QColor(0x31363B), QColor(0x2A2E32));
    palette.setColor(QPalette::Highlight, QColor(0x3DAEE9));
    QApplication::style()->polish(palette);
    return palette;
}

using Style = BlankWindow;

} // namespace

// Screens are designed with controls of 20 to 22 pixels, and the style must fit its text into them: the ink that a
// control shows at that height is the ink that it shows when it has room.
TEST_F(Style, ControlsShowTheirTextWholeAtTwentyPixels)
{
    const QString text = u"ÄÉpgjy"_qs;
    using Make = std::function<Ref<DesktopControl>(const ControlDesign&)>;
    const std::pair<const char*, Make> kinds[] = {
        {"button", [&](const auto& design) { return window->add<DesktopButton>(design); }},
        {"bevel button", [&](const auto& design) { return window->add<DesktopBevelButton>(design); }},
        {"check box", [&](const auto& design) { return window->add<DesktopCheckBox>(design); }},
        {"radio button", [&](const auto& design) { return window->add<DesktopRadioButton>(design); }},
        {"label", [&](const auto& design) { return window->add<DesktopLabel>(design); }},
        {"text field", [&](const auto& design) { return window->add<DesktopTextField>(design); }},
        {"search field", [&](const auto& design) { return window->add<DesktopSearchField>(design); }},
        {"pop-up menu",
         [&](const auto& design) {
             const auto popup = window->add<DesktopPopupMenu>(design);
             popup->SetSelectedRowIndex(0);
             return popup;
         }},
        {"combo box",
         [&](const auto& design) {
             const auto combo = window->add<DesktopComboBox>(design);
             combo->SetText(design.text);
             return combo;
         }},
        {"date field",
         [&](const auto& design) {
             const auto date = window->add<DesktopDateControl>(design);
             date->SetDateValue(QDateTime(QDate(2024, 12, 31), QTime()));
             return date;
         }},
    };
    const QPalette light = QApplication::palette();
    const ScopeExit restore([&] { QApplication::setPalette(light); });
    for (const char* desktop : {"light", "dark"}) {
        for (const auto& [kind, make] : kinds) {
            const auto roomy = make({"", {0, 0, 160, 44}, Lock::LT, text});
            for (const int height : {20, 22}) {
                const auto tight = make({"", {0, 50, 160, height}, Lock::LT, text});
                EXPECT_GE(inkHeight(screenshot(tight)), inkHeight(screenshot(roomy)))
                    << kind << " at " << height << " on a " << desktop << " desktop";
                tight->Close();
            }
            roomy->Close();
        }
        QApplication::setPalette(darkDesktop());
    }
}
