#include "platform/ui/dialogs/message_dialog.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/fonts.h"

#include <QtWidgets>

namespace {

constexpr int kTextWidth = 400;
constexpr int kTallestText = 420;
constexpr int kIconSize = 40;
constexpr int kMargin = 18;

QPixmap drawIcon(MessageDialog::IconTypes type, qreal density)
{
    constexpr std::pair<QRgb, char> kIcons[] = {{0x3584e4, 'i'}, {0xe5940a, '!'}, {0xd8343c, '!'}, {0x3584e4, '?'}};
    const auto [color, glyph] = at(kIcons, int(type));
    const QRect area(0, 0, kIconSize, kIconSize);
    QPixmap icon(area.size() * density);
    icon.setDevicePixelRatio(density);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(color));
    painter.drawEllipse(area);
    painter.setPen(Qt::white);
    painter.setFont(Fonts::make("System", kIconSize * 0.65, true));
    painter.drawText(area, Qt::AlignCenter, QChar(glyph));
    return icon;
}

// At most kTallestText, and on a small screen at a large scale no more than leaves the margins, the buttons and the
// title bar room on the screen's free height.
int tallestText()
{
    const QWidget* front = widgets::frontWidget();
    const QScreen* screen = front ? front->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return kTallestText;
    // The frame that the window manager gives the window in front, else about a title bar.
    const int frame = front && front->isVisible() ? front->frameGeometry().height() - front->geometry().height()
                                                  : QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int buttons = QPushButton().sizeHint().height();
    return std::clamp(screen->availableGeometry().height() - frame - 3 * kMargin - buttons, kIconSize, kTallestText);
}

bool anyWindowStaysOnTop()
{
    return std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget* window) {
        return window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

// QMessageBox cannot do without a default and an Escape button, and guesses whether a text is markup.
class MessageWindow : public QDialog {
public:
    explicit MessageWindow(const MessageDialog& dialog) : m_layout(this)
    {
        setObjectName("messageDialog");
        setWindowTitle(dialog.Title);
        nameForTheTools(dialog);
        // A splash window would otherwise cover the message.
        setWindowFlag(Qt::WindowStaysOnTopHint, anyWindowStaysOnTop());
        m_layout.setSizeConstraint(QLayout::SetFixedSize);
        m_layout.setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        m_layout.setSpacing(kMargin);
        addIcon(dialog.IconType);
        addTexts(dialog);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(kMargin / 2);
        buttons->addStretch();
        addButton(*buttons, dialog.AlternateActionButton, MessageDialog::Result::Alternate);
        addButton(*buttons, dialog.CancelButton, MessageDialog::Result::Cancel);
        addButton(*buttons, dialog.ActionButton, MessageDialog::Result::Action);
        m_layout.addLayout(buttons, 1, 0, 1, 2);
        // Where there is nothing to choose, Escape acknowledges.
        if (const auto all = findChildren<QPushButton*>(); all.size() == 1)
            m_cancel = all.first();
        (m_default ? static_cast<QWidget*>(m_default) : this)->setFocus();
    }

    MessageDialog::Result run()
    {
        widgets::runDialog(*this);
        return m_result;
    }

    bool quitWasAskedFor() const { return m_quitAskedFor; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A key that is still held from what opened the dialog must not answer it.
        if (event->isAutoRepeat())
            return;
        // The application's Quit, which every window offers: the message ends as its close button would end it, so
        // that its caller goes on no further than the user asked.
        if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
            m_quitAskedFor = true;
            reject();
            return;
        }
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* button = nullptr;
        // Without a button to press, Escape still ends the dialog, as its close box does.
        if (event->key() == Qt::Key_Escape && !m_cancel)
            return reject();
        if (event->key() == Qt::Key_Escape)
            button = m_cancel;
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            button = focused ? focused : m_default;
        if (button)
            button->click();
    }

private:
    // Leaves Return to the dialog.
    class Button : public QPushButton {
        void keyPressEvent(QKeyEvent* event) override { QAbstractButton::keyPressEvent(event); }
    };

    // The desktop's assistive tools tell a dialog by its name and then by its description. One without a title is
    // called by its message, or by its explanation where it has no message; what the name leaves describes it.
    void nameForTheTools(const MessageDialog& dialog)
    {
        QStringList texts;
        for (const QString& text : {dialog.Message, dialog.Explanation}) {
            if (const QString line = widgets::withLineFeeds(text).simplified(); !line.isEmpty())
                texts << line;
        }
        if (dialog.Title.isEmpty() && !texts.isEmpty())
            setAccessibleName(texts.takeFirst());
        setAccessibleDescription(texts.join(' '));
    }

    void addIcon(MessageDialog::IconTypes type)
    {
        if (type == MessageDialog::IconTypes::None)
            return;
        auto* icon = new QLabel;
        icon->setPixmap(drawIcon(type, devicePixelRatio()));
        m_layout.addWidget(icon, 0, 0, Qt::AlignTop);
    }

    static int addText(QVBoxLayout& column, const char* name, const QString& text, bool bold)
    {
        if (text.isEmpty())
            return 0;
        auto* label = new QLabel;
        // Before its text, whose change makes the tools' interface of the label where they listen.
        accessibility::readAsParagraph(*label);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setText(widgets::withLineFeeds(text));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = label->font();
        font.setBold(bold);
        label->setFont(font);
        // A long path or address cannot be wrapped, and widens the label.
        const int width = std::max(kTextWidth, label->minimumSizeHint().width());
        label->setFixedSize(width, label->heightForWidth(width));
        column.addWidget(label);
        return label->height() + column.spacing();
    }

    void addTexts(const MessageDialog& dialog)
    {
        auto* texts = new QWidget;
        auto* column = new QVBoxLayout(texts);
        column->setContentsMargins({});
        column->setSpacing(kMargin / 2);
        int height = addText(*column, "message", dialog.Message, !dialog.Explanation.isEmpty());
        height += addText(*column, "explanation", dialog.Explanation, false);
        const int tallest = tallestText();
        if (height <= tallest && texts->sizeHint().width() <= 2 * kTextWidth) {
            m_layout.addWidget(texts, 0, 1, Qt::AlignVCenter);
            return;
        }
        auto* scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidget(texts);
        scroller->setFixedSize(kTextWidth + 2 * kMargin, std::min(height + 2 * kMargin, tallest));
        m_layout.addWidget(scroller, 0, 1);
    }

    void addButton(QHBoxLayout& row, const MessageDialogButton& design, MessageDialog::Result result)
    {
        if (!design.Visible)
            return;
        auto* button = new Button;
        button->setText(widgets::plainCaption(design.Caption));
        button->setAccessibleName(design.Caption);
        button->setAutoDefault(false);
        row.addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, result] {
            m_result = result;
            accept();
        });
        // The action button is the default unless told otherwise, so a mark on another button wins.
        if (design.Default && !m_default) {
            m_default = button;
            button->setDefault(true);
        }
        if (design.Cancel) {
            m_cancel = button;
            m_result = result;
        }
    }

    QGridLayout m_layout;
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
    MessageDialog::Result m_result = MessageDialog::Result::Dismissed;
    bool m_quitAskedFor = false;
};

QString captionOf(MessageBoxAnswer answer)
{
    constexpr const char* kCaptions[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "&Yes", "&No"};
    return QCoreApplication::translate("QPlatformTheme", kCaptions[answer]).remove('&');
}

} // namespace

MessageDialog::Result MessageDialog::ShowModal() const
{
    MessageWindow window(*this);
    const Result result = window.run();
    // The quit comes once the caller has had the answer, and asks what any quit asks.
    if (window.quitWasAskedFor())
        if (DesktopApplication* application = DesktopApplication::current())
            application->Quit();
    return result;
}

void MessageBox(const QString& text)
{
    MessageBox(text, 0);
}

MessageBoxAnswer MessageBox(const QString& text, int flags, const QString& title)
{
    struct ButtonSet {
        std::vector<MessageBoxAnswer> answers;
        MessageBoxAnswer cautious;
    };
    static const ButtonSet sets[] = {
        {{kAnswerOK}, kAnswerOK},
        {{kAnswerOK, kAnswerCancel}, kAnswerCancel},
        {{kAnswerAbort, kAnswerRetry, kAnswerIgnore}, kAnswerAbort},
        {{kAnswerYes, kAnswerNo, kAnswerCancel}, kAnswerCancel},
        {{kAnswerYes, kAnswerNo}, kAnswerNo},
        {{kAnswerRetry, kAnswerCancel}, kAnswerCancel},
    };
    using Icon = MessageDialog::IconTypes;
    constexpr Icon kIcons[] = {Icon::None, Icon::Stop, Icon::Question, Icon::Caution, Icon::Note};
    const auto pick = [](const auto& table, int index) { return table[index < std::ssize(table) ? index : 0]; };

    const ButtonSet set = pick(sets, flags & 0xF);
    const MessageBoxAnswer defaultAnswer = pick(set.answers, (flags >> 8) & 0xF);
    MessageDialog dialog;
    dialog.Title = title;
    dialog.Message = text;
    dialog.IconType = pick(kIcons, (flags >> 4) & 0xF);
    MessageDialogButton* buttons[] = {&dialog.ActionButton, &dialog.AlternateActionButton, &dialog.CancelButton};
    for (size_t index = 0; index < set.answers.size(); ++index) {
        const MessageBoxAnswer answer = set.answers[index];
        *buttons[index] = {captionOf(answer), true, answer == defaultAnswer, answer == set.cautious};
    }
    return set.answers[size_t(dialog.ShowModal())];
}
