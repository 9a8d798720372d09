// Downloading a server database. It is received beside its destination, and gets its name only when it is complete and
// the program knows it for what it is: the name is given on the main thread, in the same step that notes the copy of a
// database whose scripts run here as this installation's own, so that nothing can open it as a stranger's in between.
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/streams.h"
#include "platform/base/formats/numbers.h"
#include "platform/system/desktop.h"
#include "windows/folders/background_job.h"
#include "windows/folders/progress.h"

namespace {

class DownloadJob : public BackgroundJob {
public:
    DownloadJob(const FolderItem& destination, bool reveal)
        : m_destination(destination), m_reveal(reveal), m_server(imDB::imDatabase.as<IDBDatabaseDownload>())
    {}
    ~DownloadJob() override
    {
        stopWorker();
        // A complete copy that never got its name, since the job ended before the main thread came to it.
        removePartial();
    }

private:
    void work() override
    {
        try {
            download();
        } catch (const RuntimeException& error) {
            m_problems << (error.Message.isEmpty() ? imStrings::imDownloadFailed() : error.Message);
        }
        cleanUp();

        if (!m_problems.isEmpty())
            setFailure(imStrings::imDownloadFailureStatus().replace("{message}", m_problems.join('\n')));
        else
            setStatus(m_succeeded ? arbStrings::Download_is_complete() : imStrings::imDownloadCanceled());
    }

    void download()
    {
        if (!m_destination)
            throw IOException(imStrings::imDownloadNoDestination());
        if (!m_server)
            throw DatabaseException(imStrings::imDownloadUnsupported());
        if (isCancelled())
            return;

        setStatus(imStrings::imDownloadOpening());
        const qint64 expectedBytes = m_server->BeginDatabaseDownload();
        if (isCancelled())
            return;
        if (m_destination.Exists())
            throw IOException(imStrings::imDownloadDestinationExists());

        receive(expectedBytes);
        m_server->CloseDatabaseDownload();
        if (isCancelled())
            return;
        m_digest = ScriptTrust::digestOf(m_partial.NativePath());
        m_succeeded = !isCancelled();
    }

    void receive(qint64 expectedBytes)
    {
        const FolderItem partial = m_destination.Parent().Child(m_destination.Name() + "." + im::GetGUID() + ".part");
        if (partial.Exists())
            throw IOException(imStrings::imDownloadTemporaryExists());
        m_partial = partial;
        OutputStream stream(m_partial, OutputStream::Mode::Append);
        setStatus(arbStrings::Downloading_Database() + " " + m_destination.Name() + " ...");

        for (bool atEnd = false; !isCancelled();) {
            const QByteArray chunk = m_server->ReadDatabaseDownloadChunk(atEnd);
            if (atEnd)
                break;
            stream.Write(chunk);
            m_bytes += chunk.size();
            if (expectedBytes > 0)
                setProgress(int(std::min<qint64>(kBarMaximum - 1, m_bytes * kBarMaximum / expectedBytes)));
        }
        try {
            stream.Close();
        } catch (const IOException& error) {
            throw IOException(imStrings::imDownloadStreamError().replace("{message}", error.Message),
                              error.ErrorNumber);
        }
    }

    // On the main thread.
    void moveIntoPlace()
    {
        try {
            m_partial.MoveTo(m_destination);
        } catch (const IOException& error) {
            m_succeeded = false;
            m_problems << (m_destination.Exists()    ? imStrings::imDownloadDestinationCreated()
                           : error.Message.isEmpty() ? imStrings::imDownloadFailed()
                                                     : error.Message);
            removePartial();
            setFailure(imStrings::imDownloadFailureStatus().replace("{message}", m_problems.join('\n')));
            return;
        }
        m_partial = {};
        // The copy of a database whose scripts run here runs them too, once it is imported as it was written: it is
        // known by its content until its first login keeps what it holds.
        if (m_runsScripts && imDB::SUPRT) {
            imDB::SUPRT->scriptTrust.noteMadeHere(m_digest);
            imDB::SUPRT->SaveSetting("ScriptTrust");
        }
        setProgress(kBarMaximum);
    }

    void removePartial()
    {
        try {
            if (m_partial)
                m_partial.Remove();
            m_partial = {};
        } catch (const IOException&) {
            m_problems << imStrings::imDownloadRemoveFailed().replace("{path}", m_partial.NativePath());
        }
    }

    void cleanUp()
    {
        try {
            if (m_server)
                m_server->CloseDatabaseDownload();
        } catch (const DatabaseException& error) {
            m_problems << imStrings::imDownloadConnectionError().replace("{message}", error.Message);
        }
        // A complete copy waits for its name.
        if (!m_succeeded)
            removePartial();
    }

    QString counterText() const override { return number::format(m_bytes, "#,##0") + " " + arbStrings::Bytes(); }
    QString cancelPendingText() const override { return imStrings::imDownloadCancelPending(); }

    void finished() override
    {
        if (m_succeeded)
            moveIntoPlace();
        if (m_succeeded && m_reveal)
            desktop::revealAside(m_destination, [path = m_destination.NativePath()] {
                im::imMessageBox(imStrings::imFileSavedWhereNotShown().replace("{path}", path));
            });
    }

    const FolderItem m_destination;
    const bool m_reveal;
    const Ref<IDBDatabaseDownload> m_server;
    const bool m_runsScripts = imDB::StoredScriptsRun;
    std::atomic<qint64> m_bytes = 0;

    // The worker's own until it has ended, then the main thread's.
    FolderItem m_partial;
    QStringList m_problems;
    bool m_succeeded = false;
    QString m_digest;
};

} // namespace

void imProgress::RunDownload(const FolderItem& downloadFile, bool showDownloadFolder)
{
    makeRef<DownloadJob>(downloadFile, showDownloadFolder)->start();
}
