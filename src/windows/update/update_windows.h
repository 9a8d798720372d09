// The windows of an update: the offer, the progress of the download, and the release notes that come with the program.
#pragma once

#include "controls/dialogs/choice_dialogs.h"
#include "controls/dialogs/progress_windows.h"

#include <QElapsedTimer>

class DesktopTextArea;

class WindowDialogAskUpdate : public ChoiceWindow {
public:
    WindowDialogAskUpdate();
    void Prompt(const QString& message, const QString& heading, const QString& changes, const QString& ok,
                const QString& alternative, const QString& cancel);

private:
    void addHistoryLink();
    void addAutomaticCheckBox();

    Ref<DesktopLabel> m_heading;
    Ref<DesktopLabel> m_message;
    Ref<DesktopTextArea> m_changes;
};

// Its Cancel button closes it; the download's owner listens to Closing.
class WindowUpdateProgressBar : public ProgressBarWindow {
public:
    WindowUpdateProgressBar();

    // `total` is negative if the server does not tell it.
    void noteProgress(qint64 received, qint64 total);

protected:
    void onClosing() override;

private:
    void showProgress();

    // The counter and the bar stay empty until the server's first report.
    bool m_hasReported = false;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QElapsedTimer m_sinceLastData;
    Timer m_refresh{100};
};

class WindowUpdateLog : public DesktopWindow {
public:
    WindowUpdateLog();
};
