// Filing records into a folder: on a worker where the backend has a second connection for that, else at once.
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/links/record_ids.h"
#include "windows/folders/background_job.h"
#include "windows/folders/progress.h"
#include "windows/links/link.h"

#include <algorithm>
#include <vector>

namespace {

struct Filing {
    imModul module;
    QStringList IDs;
    QString folderID;
    QString folderName;
};

class FilingJob : public BackgroundJob {
public:
    static constexpr qsizetype kRecordsPerPart = 500;

    FilingJob(Filing filing, const Ref<IDBKeywordBatch>& batch) : m_filing(std::move(filing)), m_batch(batch)
    {
        setStatus(arbStrings::Tagging_records() + " ...");
    }
    ~FilingJob() override { stopWorker(); }

private:
    void work() override
    {
        const QString source = "[imProgress.myThreadRun_LinkToFolder] ";
        try {
            if (!isCancelled())
                fileInOneTransaction();
            setStatus(resultText());
            im::logEvent(source + resultText());
        } catch (const RuntimeException& error) {
            m_countNew = 0;
            const QString failure = imStrings::imTagFailed().replace("{message}", error.Message);
            im::logError(source + failure);
            // Only the message box adds why the rollback failed too.
            setFailure(failure, m_rollbackError.isEmpty() ? failure : failure + "\n" + m_rollbackError);
        }
    }

    void fileInOneTransaction()
    {
        m_batch->BeginKeywordBatch();
        try {
            fileRecords();
        } catch (const RuntimeException&) {
            rollBack();
            throw;
        }
        m_batch->FinishKeywordBatch(true);
    }

    // In parts of a few hundred records, each a statement of a millisecond or two, after which a cancel is seen; the
    // counts move by parts. The records are filed in the order of their ids, which is that of the assignments'
    // indexes: in the order of a list they lie all over them, and each part would write into a page of each index for
    // nearly every record.
    void fileRecords()
    {
        const QString& code = moduleInfo(m_filing.module).code;
        const QStringList ids = inIdOrder(m_filing.IDs);
        const qsizetype total = ids.size();
        for (qsizetype first = 0; first < total; first += kRecordsPerPart) {
            if (isCancelled())
                return;
            const QStringList part = ids.mid(first, kRecordsPerPart);
            const qint64 filed = m_batch->AddKeywordBatchRecords(code, m_filing.folderID, part);
            // Never more new than processed, whenever the window reads them.
            m_processed += part.size();
            m_countNew += filed;
            setProgress(int(m_processed * kBarMaximum / total));
        }
    }

    // An id that is no number comes first, and its part fails.
    static QStringList inIdOrder(const QStringList& ids)
    {
        std::vector<std::pair<qint64, qsizetype>> order;
        order.reserve(size_t(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i)
            order.emplace_back(recordIds::parse(ids[i]), i);
        std::ranges::sort(order);
        QStringList sorted;
        sorted.reserve(ids.size());
        for (const auto& [number, i] : order)
            sorted << ids[i];
        return sorted;
    }

    void rollBack()
    {
        try {
            m_batch->FinishKeywordBatch(false);
        } catch (const DatabaseException& error) {
            m_rollbackError = error.Message;
        }
    }

    QString withCounts(QString text) const
    {
        return text.replace("{processed}", QString::number(m_processed))
            .replace("{total}", QString::number(m_filing.IDs.size()))
            .replace("{new}", QString::number(m_countNew));
    }

    QString resultText() const
    {
        const QString status = withCounts(imStrings::imTagCompletedStatus()).replace("{folder}", m_filing.folderName);
        return isCancelled() ? imStrings::imTagCanceledStatus().replace("{status}", status) : status;
    }

    // The ids mean nothing in another session's database.
    bool isStillWanted() const override { return imDB::imDatabase.as<IDBKeywordBatch>() == m_batch; }
    QString counterText() const override { return withCounts(imStrings::imTagProgressCounter()); }
    QString cancelPendingText() const override { return imStrings::imTagCancelPending(); }

    void finished() override
    {
        if (isStillWanted())
            imLink::refreshAfterFiling(m_filing.module, m_filing.folderID);
    }

    const Filing m_filing;
    const Ref<IDBKeywordBatch> m_batch;
    std::atomic<qint64> m_processed = 0;
    std::atomic<qint64> m_countNew = 0;
    // The worker's own until it has ended.
    QString m_rollbackError;
};

void showFiled(const Filing& filing, qint64 countNew)
{
    const QString added = QString::number(countNew);
    const auto window = makeWindow<WindowProgress>();
    window->lblText->SetText(added + " " + arbStrings::added_to() + " : " + filing.folderName);
    window->lblCounter->SetText(QString::number(filing.IDs.size()) + " (" + added + " " + arbStrings::new_2() + ")");
    window->ProgressBar1->SetValue(window->ProgressBar1->MaximumValue());
    window->PushButton1->SetCaption(arbStrings::Done());
    window->Timer1.SetRunMode(Timer::RunModes::Single);
    window->Show();
}

void fileAtOnce(const Filing& filing, IDBKeywordWriter& writer)
{
    qint64 countNew = 0;
    try {
        countNew = writer.AddKeyword(moduleInfo(filing.module).code, filing.folderID, filing.IDs);
    } catch (const DatabaseException& error) {
        im::logError("[imProgress.RunTagging] " + error.Message);
        im::imMessageBox(error.Message);
    }
    imLink::refreshAfterFiling(filing.module, filing.folderID);
    showFiled(filing, countNew);
}

} // namespace

void imProgress::RunTagging(imModul module, const QStringList& IDs, const QString& folderID, const QString& folderName)
{
    const Filing filing{module, IDs, folderID, folderName};
    const auto batch = imDB::imDatabase.as<IDBKeywordBatch>();
    if (!batch)
        return fileAtOnce(filing, *imDB::imDatabase.as<IDBKeywordWriter>());

    // A backend runs one batch at a time, and one drop may bring several folders.
    static WeakRef<BackgroundJob> latest;
    const auto job = makeRef<FilingJob>(filing, batch);
    job->start(std::exchange(latest, job));
}
