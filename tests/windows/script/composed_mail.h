// What a script put into the compose window that it opened: read while the window is shown, which then closes.
#pragma once

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "support/driver.h"
#include "windows/mail/send_mail_window.h"

struct ComposedMail {
    bool shown = false;
    QString to, toName, from, subject, body, log, listButton;
    QString toList, ccList, bccList; // "address name" pairs, joined by ","
    QStringList files;               // the paths of the attachments
    QPoint place;                    // the top left corner of the window

    static QString pairs(const std::vector<MailRecipient>& list)
    {
        QStringList texts;
        for (const auto& recipient : list)
            texts << (recipient.right.isEmpty() ? recipient.left : recipient.left + ' ' + recipient.right);
        return texts.join(',');
    }

    // Answers the next modal compose window.
    static void expect(Driver& driver, ComposedMail& into)
    {
        driver.answerWindow([&into] {
            const auto window = existingWindow<WindowSendMailClass>();
            ASSERT_TRUE(window);
            into = {true,
                    window->ToEmail->Text(),
                    window->ToName->Text(),
                    window->FromEmail->Text(),
                    window->Subject->Text(),
                    window->mailContent->Text(),
                    window->ta_Log->Text(),
                    window->pbBCC->Caption(),
                    pairs(window->arTO),
                    pairs(window->arCC),
                    pairs(window->arBCC),
                    {},
                    window->Bounds().topLeft()};
            for (int row = 0; row < window->imListFiles->RowCount(); ++row)
                into.files << window->imListFiles->CellTextAt(row, 0);
            window->Close();
        });
    }
};
