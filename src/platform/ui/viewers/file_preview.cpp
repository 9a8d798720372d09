/*
 * Sorts a file into a kind when it is set or refreshed, keeps what that kind needs, and paints
 * from it. The control holds the file and hands it to its widget, where the loaded state lives. A
 * PDF page is rendered only at painting; turning the page or resizing drops the rendered picture,
 * and the next paint makes it anew.
 */
#include "platform/ui/viewers/file_preview.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

#include <QFile>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QStringDecoder>
#include <QWidget>

namespace {

using Kinds = DesktopFilePreview::Kinds;

constexpr int kMargin = 6;
constexpr int kIconSize = 48;
constexpr qint64 kTextBytes = 8 * 1024;

QString startOfText(const QString& path)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kTextBytes) : QByteArray();
    // Without a byte order mark the bytes are tried as UTF-8, then as Latin-1, which accepts every
    // byte. A character cut in two at the 8192nd byte is no error, for the decoder keeps its first
    // bytes as state.
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

class PreviewWidget : public QWidget {
public:
    Kinds kind() const { return m_kind; }

    // read() fills only the members of the kind it finds, so those of the last file must go first.
    // It opens pictures through m_file, which is therefore set before it.
    void load(const FolderItem& file)
    {
        m_file = file;
        m_picture.reset();
        m_document.reset();
        m_text.clear();
        m_page = 0;
        m_kind = file ? read(file.NativePath()) : Kinds::Nothing;
        update();
    }

    bool turnPage(int step)
    {
        if (!m_document || m_document->pageCount() < 2)
            return false;
        // With 3 pages, a step of 1 from index 2 gives 3, clamped back to 2; the wheel still
        // counts as used there.
        m_page = std::clamp(m_page + step, 0, m_document->pageCount() - 1);
        m_picture.reset();
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        guarded([this] {
            QPainter painter(this);
            painter.fillRect(rect(), palette().base());
            Graphics g(painter, QSizeF(size()));
            g.SetDrawingColor(palette().text().color());
            if (m_kind == Kinds::PDF)
                renderPage();
            // A picture file and a rendered page both come this way; a PDF page that gave no
            // picture ends at the icon and name.
            if (m_picture)
                paintPicture(g);
            else if (m_kind == Kinds::Text)
                g.DrawText(m_text, kMargin, kMargin + g.FontAscent(), width() - 2 * kMargin);
            else if (m_kind != Kinds::Nothing)
                paintIconAndName(g);
        });
    }

    void resizeEvent(QResizeEvent*) override
    {
        if (m_document)
            m_picture.reset();
    }

private:
    Kinds read(const QString& path)
    {
        if (!QFileInfo(path).isFile())
            return Kinds::Other;
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        if (type.inherits("application/pdf")) {
            auto document = std::make_unique<QPdfDocument>(nullptr);
            if (document->load(path) != QPdfDocument::Error::None || document->pageCount() == 0)
                return Kinds::Other;
            // Kept only once loaded with at least one page, which turnPage and renderPage rely on.
            m_document = std::move(document);
            return Kinds::PDF;
        }
        // Tried before text, since a picture type such as SVG also inherits text/plain.
        if ((m_picture = Picture::Open(m_file)))
            return Kinds::Picture;
        if (!type.inherits("text/plain"))
            return Kinds::Other;
        m_text = startOfText(path);
        return Kinds::Text;
    }

    void renderPage()
    {
        const QSize pixels =
            m_document->pagePointSize(m_page).scaled(size() * devicePixelRatio(), Qt::KeepAspectRatio).toSize();
        if (m_picture || pixels.isEmpty())
            return;
        QImage paper(pixels, QImage::Format_RGB32);
        paper.fill(Qt::white);
        // Drawn before the ratio is set: at a ratio of 2 the painter would double a page that is
        // already in device pixels.
        QPainter(&paper).drawImage(0, 0, m_document->render(m_page, pixels));
        paper.setDevicePixelRatio(devicePixelRatio());
        m_picture = makeRef<Picture>(paper);
    }

    void paintPicture(Graphics& g) const
    {
        const QSize own(m_picture->Width(), m_picture->Height());
        // Shrinks but never enlarges: in a 400 by 400 widget, 800 by 600 becomes 400 by 300, while
        // 100 by 50 stays as it is.
        const QSize shown = own.scaled(own.boundedTo(size()), Qt::KeepAspectRatio);
        g.DrawPicture(m_picture, (width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                      shown.height());
    }

    void paintIconAndName(Graphics& g) const
    {
        const QRect icon((width() - kIconSize) / 2, (height() - kIconSize - int(g.TextHeight())) / 2, kIconSize,
                         kIconSize);
        g.withPainter(
            [&](QPainter& painter) { QFileIconProvider().icon(QFileInfo(m_file.NativePath())).paint(&painter, icon); });
        const double left = std::max<double>(kMargin, (width() - g.TextWidth(m_file.Name())) / 2);
        g.DrawText(m_file.Name(), left, icon.bottom() + g.TextHeight(), width() - 2 * kMargin, true);
    }

    FolderItem m_file;
    Kinds m_kind = Kinds::Nothing;
    Ref<Picture> m_picture; // of a PDF, the current page at the current size
    std::unique_ptr<QPdfDocument> m_document;
    QString m_text;
    int m_page = 0;
};

// The cast holds because the constructor gives the control a PreviewWidget.
PreviewWidget& previewOf(const DesktopControl& control)
{
    return static_cast<PreviewWidget&>(*control.widget());
}

} // namespace

DesktopFilePreview::DesktopFilePreview() : DesktopControl(new PreviewWidget, {}) {}

void DesktopFilePreview::SetPreviewItem(const FolderItem& file)
{
    m_file = file;
    RefreshPreviewItem();
}

void DesktopFilePreview::RefreshPreviewItem()
{
    previewOf(*this).load(m_file);
}

Kinds DesktopFilePreview::kind() const
{
    return previewOf(*this).kind();
}

bool DesktopFilePreview::onMouseWheel(int x, int y, int deltaX, int deltaY)
{
    // Only the sign of deltaY counts, so one wheel event turns one page however far it goes.
    return DesktopControl::onMouseWheel(x, y, deltaX, deltaY) ||
           (deltaY != 0 && previewOf(*this).turnPage(deltaY > 0 ? 1 : -1));
}
