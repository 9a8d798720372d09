// Filing records into a folder, or taking many out of one: on a worker where the backend has a second connection for
// that; else filing is done at once, and the caller takes the records out.
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/links/record_ids.h"
#include "windows/folders/background_job.h"
#include "windows/folders/folder_refresh.h"
#include "windows/folders/progress.h"

#include <QFileInfo>

#include <algorithm>
#include <span>
#include <vector>

namespace {

QStringList texts(std::span<const qint64> ids)
{
    QStringList made;
    made.reserve(qsizetype(ids.size()));
    for (const qint64 id : ids)
        made << QString::number(id);
    return made;
}

// Those that are no number are -1, which the backend refuses.
std::vector<qint64> numbersOf(const QStringList& ids)
{
    std::vector<qint64> numbers;
    numbers.reserve(size_t(ids.size()));
    for (const QString& id : ids) {
        const qint64 number = recordIds::parse(id);
        numbers.push_back(number > 0 ? number : -1);
    }
    return numbers;
}

struct Filing {
    imModul module;
    // Those that are no number are -1, which the backend refuses.
    std::vector<qint64> IDs;
    QString folderID;
    QString folderName;
    // Taken out of the folder rather than filed.
    bool takeOut = false;
    // Of a removal: the records whose folders the second tree showed when it began, if they are those taken out.
    QString shownRecordIDs;
};

class FilingJob : public BackgroundJob {
public:
    static constexpr qsizetype kRecordsPerPart = 500;

    FilingJob(Filing filing, const Ref<IDBKeywordBatch>& batch)
        : m_filing(std::move(filing)), m_batch(batch),
          m_counts(imLink::FolderCounts::ofFolder(m_filing.module, m_filing.folderID))
    {
        setStatus((m_filing.takeOut ? imStrings::imDialogDoFolderRemoveTitle() : arbStrings::Tagging_records()) +
                  " ...");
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
            m_failed = true;
            const QString failure = (m_filing.takeOut ? imStrings::imUntagFailed() : imStrings::imTagFailed())
                                        .replace("{message}", error.Message);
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
        // A folder of a million records takes a second or two to count, which the window would be held for.
        m_counted = m_batch->FinishKeywordBatchCounting(m_counts.statements(), [this] { m_counts.begin(); });
    }

    // In parts of a few hundred records, each a statement of a millisecond or two, after which a cancel is seen; the
    // counts move by parts. The records are filed in the order of their ids, which is that of the assignments'
    // indexes: in the order of a list they lie all over them, and each part would write into a page of each index for
    // nearly every record.
    void fileRecords()
    {
        const QString& code = moduleInfo(m_filing.module).code;
        std::vector<qint64> ids = m_filing.IDs;
        std::ranges::sort(ids);
        const auto total = qsizetype(ids.size());
        for (qsizetype first = 0; first < total; first += kRecordsPerPart) {
            if (isCancelled())
                return;
            const QStringList part =
                texts(std::span(ids).subspan(size_t(first), size_t(std::min(kRecordsPerPart, total - first))));
            const qint64 filed = m_filing.takeOut ? m_batch->RemoveKeywordBatchRecords(code, m_filing.folderID, part)
                                                  : m_batch->AddKeywordBatchRecords(code, m_filing.folderID, part);
            // Never more new than processed, whenever the window reads them.
            m_processed += part.size();
            m_countNew += filed;
            setProgress(int(m_processed * kBarMaximum / total));
        }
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
            .replace("{total}", QString::number(qsizetype(m_filing.IDs.size())))
            .replace("{new}", QString::number(m_countNew));
    }

    QString resultText() const
    {
        const QString status =
            withCounts(m_filing.takeOut ? imStrings::imUntagCompletedStatus() : imStrings::imTagCompletedStatus())
                .replace("{folder}", m_filing.folderName);
        return stoppedEarly() ? imStrings::imTagCanceledStatus().replace("{status}", status) : status;
    }

    // A cancel or a quit that comes once the last part is under way stops nothing: the whole filing is committed.
    bool stoppedEarly() const { return isCancelled() && m_processed < qint64(m_filing.IDs.size()); }

    // The ids mean nothing in another session's database, and the window of a session that has ended, as on a lost
    // server, has nothing to show of them: its backend stays until the next login, closed.
    bool isStillWanted() const override
    {
        return imDB::imServerIsConnected && imDB::imDatabase.as<IDBKeywordBatch>() == m_batch;
    }
    QString counterText() const override
    {
        return withCounts(m_filing.takeOut ? imStrings::imUntagProgressCounter() : imStrings::imTagProgressCounter());
    }
    QString cancelPendingText() const override
    {
        return m_filing.takeOut ? imStrings::imUntagCancelPending() : imStrings::imTagCancelPending();
    }

    void finished() override
    {
        if (!isStillWanted())
            return;
        if (!m_filing.takeOut)
            return imLink::refreshAfterFiling(m_filing.module, m_filing.folderID, m_counts, m_counted);
        // A failure takes none out, and a cancel those of the parts before it, in which case the others are still in
        // the folder.
        const auto taken = m_failed || m_countNew == 0                  ? imLink::TakenOut::none
                           : m_processed == qint64(m_filing.IDs.size()) ? imLink::TakenOut::all
                                                                        : imLink::TakenOut::some;
        imLink::refreshAfterUnfiling(m_filing.module, m_filing.folderID, taken, m_filing.shownRecordIDs, m_counts,
                                     m_counted);
    }

    const Filing m_filing;
    const Ref<IDBKeywordBatch> m_batch;
    std::atomic<qint64> m_processed = 0;
    std::atomic<qint64> m_countNew = 0;
    // The lists of folders that the trees showed when the filing began; one that has changed since is counted anew.
    // The worker's own until it has ended, with what follows.
    imLink::FolderCounts m_counts;
    QString m_rollbackError;
    std::atomic<bool> m_failed = false;
    // The numbers of those lists once the filing is committed, by statement.
    QHash<QString, qint64> m_counted;
};

void showFiled(const Filing& filing, qint64 countNew)
{
    const QString added = QString::number(countNew);
    const auto window = makeWindow<WindowProgress>();
    window->lblText->SetText(added + " " + arbStrings::added_to() + " : " + filing.folderName);
    window->lblCounter->SetText(QString::number(qsizetype(filing.IDs.size())) + " (" + added + " " +
                                arbStrings::new_2() + ")");
    window->ProgressBar1->SetValue(window->ProgressBar1->MaximumValue());
    window->PushButton1->SetCaption(arbStrings::Done());
    window->Timer1.SetRunMode(Timer::RunModes::Single);
    window->Show();
}

void fileAtOnce(const Filing& filing, IDBKeywordWriter& writer)
{
    qint64 countNew = 0;
    try {
        countNew = writer.AddKeyword(moduleInfo(filing.module).code, filing.folderID, texts(filing.IDs));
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
    RunTagging(module, numbersOf(IDs), folderID, folderName);
}

namespace {

// The job that began last; each waits for the one before it.
WeakRef<BackgroundJob>& latestJob()
{
    static WeakRef<BackgroundJob> latest;
    return latest;
}

// A file by its path, a server's database by its server and name.
QString databaseNamed(const imDBProperties& properties)
{
    if (properties.DatabaseType == imDB::isType::SQLite) {
        const QFileInfo file(properties.imDBFile.NativePath());
        const QString path = file.canonicalFilePath();
        return "file " + (path.isEmpty() ? file.absoluteFilePath() : path);
    }
    return QString("server %1 %2:%3 %4")
        .arg(int(properties.DatabaseType))
        .arg(properties.Host.trimmed().toLower())
        .arg(properties.Port)
        .arg(properties.DatabaseName.trimmed());
}

// The jobs that may not have ended yet, with the database that each writes into.
std::vector<std::pair<WeakRef<BackgroundJob>, QString>>& jobsByDatabase()
{
    static std::vector<std::pair<WeakRef<BackgroundJob>, QString>> jobs;
    return jobs;
}

// A backend runs one batch at a time, and one drop may bring several folders.
void startInTurn(Filing filing, const Ref<IDBKeywordBatch>& batch)
{
    const auto job = makeRef<FilingJob>(std::move(filing), batch);
    auto& jobs = jobsByDatabase();
    std::erase_if(jobs, [](const auto& entry) {
        const auto earlier = entry.first.lock();
        return !earlier || earlier->hasEnded();
    });
    jobs.emplace_back(job, imDB::imDBProps ? databaseNamed(*imDB::imDBProps) : QString());
    job->start(std::exchange(latestJob(), job));
}

} // namespace

void imProgress::RunTagging(imModul module, std::vector<qint64> IDs, const QString& folderID, const QString& folderName)
{
    Filing filing{module, std::move(IDs), folderID, folderName};
    const auto batch = imDB::imDatabase.as<IDBKeywordBatch>();
    if (!batch)
        return fileAtOnce(filing, *imDB::imDatabase.as<IDBKeywordWriter>());
    startInTurn(std::move(filing), batch);
}

bool imProgress::IsFilingUnderWay()
{
    const auto job = latestJob().lock();
    return job && !job->hasEnded();
}

bool imProgress::IsFilingUnderWayIn(const imDBProperties& database)
{
    const QString named = databaseNamed(database);
    return std::ranges::any_of(jobsByDatabase(), [&](const auto& entry) {
        const auto job = entry.first.lock();
        return job && !job->hasEnded() && entry.second == named;
    });
}

namespace {

// A look that fails, as at a file that has gone, lets the change go ahead and tell its own failure.
Database::KeptOutBy whatKeepsWritesOut()
{
    try {
        return imDB::imDatabase ? imDB::connection().AnotherProgramKeepsWritesOut() : Database::KeptOutBy::nothing;
    } catch (const DatabaseException&) {
        return Database::KeptOutBy::nothing;
    }
}

QString whyAnotherProgramKeepsWritesOut(const QString& whileItWrites, const QString& whileItReads)
{
    switch (whatKeepsWritesOut()) {
    case Database::KeptOutBy::anotherProgramsWrite: return whileItWrites;
    case Database::KeptOutBy::anotherProgramsRead: return whileItReads;
    case Database::KeptOutBy::nothing: break;
    }
    return {};
}

} // namespace

QString imProgress::WhyAnotherProgramKeepsTheSaveOut()
{
    return whyAnotherProgramKeepsWritesOut(imStrings::imDetailSaveWhileAnotherProgramWrites(),
                                           imStrings::imDetailSaveWhileAnotherProgramReads());
}

QString imProgress::WhatHoldsTheDatabase()
{
    if (!imDB::imDBProps)
        return {};
    if (IsFilingUnderWayIn(*imDB::imDBProps))
        return imStrings::imChangeDuringFiling();
    return whyAnotherProgramKeepsWritesOut(imStrings::imChangeWhileAnotherProgramWrites(),
                                           imStrings::imChangeWhileAnotherProgramReads());
}

bool imProgress::TellsThatTheDatabaseIsHeld()
{
    const QString held = WhatHoldsTheDatabase();
    if (held.isEmpty())
        return false;
    im::imMessageBox(held);
    return true;
}

void imProgress::RefuseChangesWhileTheDatabaseIsHeld()
{
    if (const QString held = WhatHoldsTheDatabase(); !held.isEmpty())
        throw DatabaseException(held);
}

bool imProgress::RunUntagging(imModul module, const QStringList& IDs, const QString& folderID,
                              const QString& folderName, const QString& shownRecordIDs)
{
    return RunUntagging(module, numbersOf(IDs), folderID, folderName, shownRecordIDs);
}

bool imProgress::RunUntagging(imModul module, std::vector<qint64> IDs, const QString& folderID,
                              const QString& folderName, const QString& shownRecordIDs)
{
    const auto batch = imDB::imDatabase.as<IDBKeywordBatch>();
    if (!batch)
        return false;
    startInTurn({module, std::move(IDs), folderID, folderName, true, shownRecordIDs}, batch);
    return true;
}
