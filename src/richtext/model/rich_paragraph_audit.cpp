// Developer aids: the consistency audit, the dumps of items and lines, and sample content.
#include "richtext/model/rich_paragraph.h"

#include "richtext/model/rich_line.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph_proxy.h"
#include "richtext/model/rich_style_run.h"

namespace {

const QString kParagraphRule(39, u'-');
const QString kLineRule(16, u'-');
const QString kSentenceA = QStringLiteral("Now is the time for all good men to come to the aid of their country. ");
const QString kSentenceB = QStringLiteral("These are the times that try men's souls.  ");

QString joined(const std::vector<QString>& lines)
{
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += lines[i];
    }
    return text;
}

} // namespace

bool RichParagraph::isConsistent() const
{
    bool consistent = !m_lines.empty() && !m_proxies.empty();
    if (!m_proxies.empty()) {
        const qint64 firstPage = m_proxies.front()->getPage();
        for (size_t i = 0; i < m_proxies.size(); ++i)
            consistent = m_proxies[i]->isConsistent() && m_proxies[i]->getPage() == firstPage + qint64(i) && consistent;
        consistent = consistent && m_proxies.back()->getLineEnd() == getLineCount() - 1;
    }
    for (size_t i = 1; i < m_items.size(); ++i)
        consistent = consistent && m_items[i - 1]->getEndPosition() + 1 == m_items[i]->getStartPosition();
    // No empty run stands where the normalisation of the runs would remove it. The empty run that a typed tab
    // leaves behind it, for the text to come in the style before the tab, is kept there on purpose.
    for (size_t i = 1; i < m_items.size(); ++i) {
        const auto run = m_items[i].as<RichStyleRun>();
        if (!run || run->getLength() != 0 || run->isSaved())
            continue;
        const auto previous = m_items[i - 1].as<RichStyleRun>();
        const auto next = i + 1 < m_items.size() ? m_items[i + 1].as<RichStyleRun>() : Ref<RichStyleRun>();
        const bool superfluous = (previous && next) || (previous && previous->isSameStyle(*run)) ||
                                 (next && next->isSameStyle(*run)) || (!next && i + 1 == m_items.size() && previous);
        consistent = consistent && !superfluous;
    }
    return consistent;
}

void RichParagraph::audit() const
{
    for (const auto& proxy : m_proxies)
        proxy->audit();
    [[maybe_unused]] const bool consistent = isConsistent();
}

QString RichParagraph::dump() const
{
    std::vector<QString> lines{kParagraphRule, QStringLiteral("Paragraph index: ") + QString::number(m_absoluteIndex),
                               kParagraphRule, QString()};
    for (const auto& item : m_items)
        item->dump(lines);
    lines.push_back(QString());
    return joined(lines);
}

QString RichParagraph::dumpLines() const
{
    std::vector<QString> lines{kParagraphRule, QStringLiteral("Paragraph index: ") + QString::number(m_absoluteIndex),
                               kParagraphRule, QString()};
    for (size_t i = 0; i < m_lines.size(); ++i) {
        lines.insert(lines.end(),
                     {kLineRule, QStringLiteral("Line index: ") + QString::number(i), kLineRule, QString()});
        m_lines[i]->dumpRuns(lines);
    }
    lines.push_back(QString());
    return joined(lines);
}

void RichParagraph::addTestItems(bool plain, const QString& prefix, qint64 count)
{
    if (plain) {
        if (count < 1)
            count = 6;
        addText(prefix + kSentenceA.repeated(int(count)) + kSentenceB, -1);
        return;
    }
    struct Sample {
        QString text;
        qint64 size;
        bool bold, italic, underline;
    };
    const Sample samples[] = {
        {prefix + kSentenceA, 12, false, false, false}, {kSentenceA, 20, true, false, false},
        {kSentenceA, 12, false, true, false},           {kSentenceB, 12, false, false, true},
        {QStringLiteral(" "), 12, false, false, false}, {kSentenceB, 12, true, true, false},
        {QStringLiteral(" "), 12, false, false, false}, {kSentenceB, 12, false, true, true},
        {kSentenceA, 12, false, false, false},
    };
    for (const auto& sample : samples) {
        auto run = makeRef<RichStyleRun>(getParentControl(), true);
        run->setFont(QStringLiteral("arial"));
        run->setFontSize(sample.size);
        run->setBold(sample.bold);
        run->setItalic(sample.italic);
        run->underline = sample.underline;
        run->setText(sample.text, -1);
        addObject(run);
    }
}
