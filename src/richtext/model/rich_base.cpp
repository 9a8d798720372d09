/*
 * Ties every model object to its editor and document through weak references kept in a shared
 * record, so the model does not keep either alive. The record also remembers plain addresses,
 * which lets objects with the same owners find and reuse one record. Tags travel to and from XML
 * through the editor's hooks, and are passed over once the editor is gone. The timer half walks
 * the paragraphs by index, one per tick, and switches itself off at the end of a pass unless a
 * restart was asked for meanwhile.
 */
#include "richtext/model/rich_base.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"

#include "platform/base/formats/encoding.h"
#include "platform/base/formats/xml.h"

RichOwners::RichOwners(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document)
    : control(control), document(document), m_controlAt(control.get()), m_documentAt(document.get())
{}

bool RichOwners::names(const RichTextEditor* control, const RichDocument* document) const
{
    // An address alone is not enough: a new editor may be allocated where a destroyed one was. The
    // weak reference of the old record is then empty, so the record does not match and a new one
    // is made.
    return control == m_controlAt && document == m_documentAt && (!control || bool(this->control)) &&
           (!document || bool(this->document));
}

// The control must not be null, as it is asked for its document.
RichBase::RichBase(const Ref<RichTextEditor>& control) : m_owners(ownersOf(control, control->getDoc())) {}

RichBase::RichBase(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document)
    : m_owners(ownersOf(control, document))
{}

RichBase::~RichBase() = default;

RichShared<RichOwners> RichBase::ownersOf(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document)
{
    return RichShared<RichOwners>::where(
        [&](const RichOwners& held) { return held.names(control.get(), document.get()); },
        [&] { return RichOwners(control, document); });
}

void RichBase::setOwners(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document)
{
    // Objects already bound to this pair keep their record and skip the lookup.
    if (!m_owners->names(control.get(), document.get()))
        m_owners = ownersOf(control, document);
}

void RichBase::copy(RichBase& target) const
{
    // The owners are left out, so the target stays with its own editor and document.
    target.tag = tag;
}

void RichBase::setParent(const Ref<RichTextEditor>& control)
{
    setOwners(control, control->getDoc());
}

void RichBase::getXMLTagData(XmlElement& element) const
{
    const auto control = getParentControl();
    if (!control)
        return;
    const QString text = control->callXmlEncodeTag(*this);
    // Base64 is plain ASCII, so Latin-1 loses nothing, while the UTF-8 step keeps other
    // characters: "é" becomes the bytes C3 A9 and is written as "w6k=".
    if (!text.isEmpty())
        element.SetAttribute("tg", QString::fromLatin1(encoding::toBase64(text.toUtf8())));
}

void RichBase::readXMLTagData(const QString& base64)
{
    const auto control = getParentControl();
    if (base64.isEmpty() || !control)
        return;
    control->callXmlDecodeTag(QString::fromUtf8(encoding::fromBase64(base64.toLatin1())), *this);
}

RichBaseTimer::RichBaseTimer(const Ref<RichDocument>& document, int period) : m_timer(period), m_doc(document)
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    m_timer.Action.connect([this] { tick(); });
}

RichBaseTimer::~RichBaseTimer() = default;

void RichBaseTimer::restart()
{
    // Set even while the timer runs; tick() looks at it when the current pass ends.
    m_needsRestart = true;
    if (m_timer.RunMode() != Timer::RunModes::Multiple)
        m_timer.SetRunMode(Timer::RunModes::Multiple);
}

void RichBaseTimer::kill()
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    // With the document released, a later restart() only lasts until the next tick, which finds no
    // document and switches the timer off.
    m_doc.reset();
}

bool RichBaseTimer::isRunning() const
{
    return m_timer.RunMode() != Timer::RunModes::Off;
}

// With three paragraphs, ticks one to three update indexes 0, 1 and 2, and the fourth finds no
// paragraph and ends the pass. A restart() after the first tick leaves the flag set, so the fourth
// tick keeps the timer running for another pass from 0.
void RichUpdateDataTimer::tick()
{
    const auto document = m_doc.lock();
    if (!document) {
        m_timer.SetRunMode(Timer::RunModes::Off);
        return;
    }
    // A pass that is just beginning already serves the requests made so far; only those arriving
    // later need another one.
    if (m_index == 0)
        m_needsRestart = false;
    if (const auto paragraph = document->getParagraph(m_index)) {
        paragraph->updateData();
        ++m_index;
        return;
    }
    m_index = 0;
    m_timer.SetRunMode(m_needsRestart ? Timer::RunModes::Multiple : Timer::RunModes::Off);
    m_needsRestart = false;
}
