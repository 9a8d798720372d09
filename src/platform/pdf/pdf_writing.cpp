// Writing the file: what is drawn goes to drawings files as it is drawn, with the outlines of their pages beside them
// a batch at a time, and the close puts the file together from them.
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/pdf_internal.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

using pdf_internal::utf8;
using pdf_internal::validNumbers;
using enum pdf_internal::Code;

namespace {

using Page = pdf_internal::Assembler::Page;

QDataStream& operator<<(QDataStream& out, const pdf_internal::Box& box)
{
    return out << box.left << box.bottom << box.right << box.top;
}

QDataStream& operator>>(QDataStream& in, pdf_internal::Box& box)
{
    return in >> box.left >> box.bottom >> box.right >> box.top;
}

// Why a write to the file failed; empty while none has.
QString faultOf(QFile& file)
{
    if (file.error() == QFileDevice::NoError)
        return {};
    // A write cut short, as the disk fills, leaves Qt without a cause. The system tells it for the next byte, written
    // at the end of a file that is lost anyway.
    if (file.isOpen() && ::write(file.handle(), "", 1) < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return file.errorString();
}

// The cause of a failure; empty when the outline is written.
QString writeOutline(const QString& path, const std::vector<Page>& pages)
{
    QFile file(path);
    if (!file.open(QFile::WriteOnly))
        return file.errorString();
    QDataStream out(&file);
    for (const auto& page : pages) {
        out << page.width << page.height << quint32(page.items.size()) << quint32(page.links.size());
        for (const auto& item : page.items)
            out << qint32(item.drawing) << qint32(item.templateHandle) << item.box;
        for (const auto& link : page.links)
            out << link.box << QByteArray::fromStdString(link.url);
    }
    if (out.status() == QDataStream::Ok && file.flush())
        return {};
    const QString fault = faultOf(file);
    return fault.isEmpty() ? QString("the data could not be written") : fault;
}

std::vector<Page> readOutline(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QDataStream in(&file);
    std::vector<Page> pages(size_t(std::max(count, 0)));
    for (auto& page : pages) {
        quint32 items = 0;
        quint32 links = 0;
        in >> page.width >> page.height >> items >> links;
        // Counts past these are no page's but a damaged file's, whose pages must not come out blank.
        if (items > 100000 || links > 100000)
            in.setStatus(QDataStream::ReadCorruptData);
        if (in.status() != QDataStream::Ok)
            break;
        page.items.resize(items);
        for (auto& item : page.items) {
            qint32 drawing = 0;
            qint32 templateHandle = 0;
            in >> drawing >> templateHandle >> item.box;
            item.drawing = drawing;
            item.templateHandle = templateHandle;
        }
        page.links.resize(links);
        for (auto& link : page.links) {
            QByteArray url;
            in >> link.box >> url;
            link.url = url.toStdString();
        }
    }
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("the pages in " + path.toStdString() + " are damaged");
    return pages;
}

} // namespace

QString PdfDocument::State::drawingsFault() const
{
    return drawingsFile ? faultOf(*drawingsFile) : QString();
}

void PdfDocument::State::cleanUp()
{
    abandonClosing();
    if (painter && painter->isActive())
        painter->end();
    painter.reset();
    writer.reset();
    drawingsFile.reset();
    if (!drawingsPath.isEmpty())
        QFile::remove(drawingsPath);
    drawingsPath.clear();
    for (const auto& batch : batches) {
        if (!batch.drawingsPath.isEmpty())
            QFile::remove(batch.drawingsPath);
        QFile::remove(batch.outlinePath);
    }
    batches.clear();
}

void PdfDocument::State::startDrawings()
{
    // A name of its own: another document for the same file may still be drawing beside this one.
    batchPath = path + "." + QUuid::createUuid().toString(QUuid::Id128).left(12);
    drawingsPath = batchPath + ".drawing";
    painter.reset();
    writer.reset();
    drawingsFile = std::make_unique<QFile>(drawingsPath);
    writer = std::make_unique<QPdfWriter>(drawingsFile.get());
    writer->setResolution(72);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    painter = std::make_unique<QPainter>();
    drawings = 0;
    drawingOpen = false;
    drawingsDone = false;
}

bool PdfDocument::State::endDrawings()
{
    if (!painter->isActive())
        return true;
    painter->end();
    // The writer's end says nothing of the disk: the file tells whether all of it is there.
    drawingsFile->flush();
    const QString fault = drawingsFault();
    drawingsFile->close();
    return fault.isEmpty() || spoil(fault);
}

bool PdfDocument::State::endBatch()
{
    endDrawing();
    if (!endDrawings())
        return false;
    const QString outline = batchPath + ".pages";
    if (const QString fault = writeOutline(outline, pages); !fault.isEmpty()) {
        QFile::remove(outline);
        return spoil(fault);
    }
    pagesBefore += int(pages.size());
    batches.push_back({drawings > 0 ? drawingsPath : QString(), outline, int(pages.size())});
    pages.clear();
    current = -1;
    startDrawings();
    return true;
}

void PdfDocument::State::abandonClosing()
{
    if (!closing)
        return;
    closing = false;
    assembler->abandonWrite();
    QFile::remove(path + ".part");
}

// Writing the file

bool PdfDocument::CloseFile()
{
    if (!StartClose())
        return false;
    for (;;) {
        switch (CloseNextPart()) {
        case Closing::More: break;
        case Closing::Written: return true;
        case Closing::Failed: return false;
        }
    }
}

bool PdfDocument::StartClose()
{
    if (!d->open)
        return d->fail(kNoDocument, "No document has been started.");
    d->abandonClosing();
    d->endDrawing();
    d->current = -1;
    // A document whose pages cannot be written whole ends without a file, after its one report.
    if (d->spoiled) {
        reset();
        return false;
    }
    if (pageCount() == 0)
        return d->fail(kNoPage, "The document has no pages.");
    if (d->painter->isActive()) {
        if (!d->endDrawings()) {
            reset();
            return false;
        }
        d->drawingsDone = true;
    }
    try {
        d->assembler->beginWrite(utf8(d->path + ".part"), d->optimize);
    } catch (const std::exception& error) {
        d->assembler->abandonWrite();
        QFile::remove(d->path + ".part");
        return d->fail(kWrite, "Cannot write the file " + d->path + ": " + error.what());
    }
    d->closing = true;
    d->batchesWritten = 0;
    d->pagesWritten = 0;
    return true;
}

PdfDocument::Closing PdfDocument::CloseNextPart()
{
    if (!d->closing) {
        d->fail(kWrite, "The file is not being written.");
        return Closing::Failed;
    }
    const int resolution = d->optimize ? std::max(d->colorResolution, 1) : 0;
    const std::string part = utf8(d->path + ".part");
    try {
        if (d->batchesWritten < d->batches.size()) {
            const auto& batch = d->batches[d->batchesWritten++];
            d->assembler->writePages(QFile::encodeName(batch.drawingsPath).toStdString(),
                                     readOutline(batch.outlinePath, batch.pageCount), resolution);
            d->pagesWritten += batch.pageCount;
            return Closing::More;
        }
        if (d->batchesWritten == d->batches.size() && !d->pages.empty()) {
            ++d->batchesWritten;
            const std::string drawings = d->drawingsDone ? QFile::encodeName(d->drawingsPath).toStdString() : "";
            d->assembler->writePages(drawings, d->pages, resolution);
            d->pagesWritten += int(d->pages.size());
            return Closing::More;
        }
        static const char* const kInfoKeys[] = {"/Author", "/Creator", "/Keywords", "/Producer", "/Subject", "/Title"};
        std::vector<std::pair<std::string, std::string>> info;
        for (const auto& [key, value] : d->info)
            info.emplace_back(kInfoKeys[key], utf8(value));
        d->assembler->endWrite(info, resolution);
    } catch (const std::exception& error) {
        d->abandonClosing();
        d->fail(kWrite, "Cannot write the file " + d->path + ": " + error.what());
        return Closing::Failed;
    }
    d->closing = false;
    if (std::rename(part.c_str(), QFile::encodeName(d->path).constData()) != 0) {
        std::remove(part.c_str());
        d->fail(kWrite, "Cannot write the file " + d->path);
        return Closing::Failed;
    }
    const QString written = d->path;
    reset();
    d->path = written;
    return Closing::Written;
}

void PdfDocument::AbandonClose()
{
    reset();
}
