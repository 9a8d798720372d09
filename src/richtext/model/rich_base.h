// The root of the rich-text model: every object knows the editor that owns it and that editor's document, without
// owning either, and carries a free tag for the program that uses the editor. Also the document's background timer,
// which brings one paragraph's data up to date per tick.
#pragma once

#include "richtext/model/rich_forward.h"
#include "richtext/model/rich_shared.h"

#include "platform/base/timer.h"

#include <QVariant>

#include <memory>

// The free tag of a model object. Few objects have one, so that the value lives on the heap only once it is set; an
// object without a tag holds one pointer. It reads and compares as the QVariant it holds, invalid when none is set.
class RichTag {
public:
    RichTag() = default;
    RichTag(const QVariant& value) { *this = value; }
    RichTag(const RichTag& other) : RichTag(other.value()) {}
    RichTag& operator=(const RichTag& other)
    {
        if (this != &other)
            *this = other.value();
        return *this;
    }
    RichTag& operator=(const QVariant& value)
    {
        if (!value.isValid())
            m_value.reset();
        else if (m_value)
            *m_value = value;
        else
            m_value = std::make_unique<QVariant>(value);
        return *this;
    }

    const QVariant& value() const
    {
        static const QVariant none;
        return m_value ? *m_value : none;
    }
    operator const QVariant&() const { return value(); }
    bool isValid() const { return m_value != nullptr; }
    QString toString() const { return value().toString(); }
    friend bool operator==(const RichTag& tag, const QVariant& other) { return tag.value() == other; }

private:
    std::unique_ptr<QVariant> m_value;
};

// The editor and the document that a model object belongs to.
struct RichOwners {
    RichOwners() = default;
    RichOwners(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document);

    // Whether the record names these two, which are alive or none.
    bool names(const RichTextEditor* control, const RichDocument* document) const;

    WeakRef<RichTextEditor> control;
    WeakRef<RichDocument> document;

private:
    // Where the two were, which tells them apart without taking hold of them: a live object at the same place is the
    // same object.
    const void* m_controlAt = nullptr;
    const void* m_documentAt = nullptr;
};

class RichBase : public Object {
public:
    RichBase() = default;
    // The document is the one the control holds now.
    explicit RichBase(const Ref<RichTextEditor>& control);
    RichBase(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document);
    RichBase(const RichBase&) = default;
    RichBase& operator=(const RichBase&) = default;
    ~RichBase() override;

    // A silent consistency check: it reports nothing and changes nothing.
    virtual void audit() const {}
    // Only the tag at this level; subclasses add their fields and call this first.
    virtual void copy(RichBase& target) const;
    // Moves the object to another editor and that editor's current document.
    virtual void setParent(const Ref<RichTextEditor>& control);
    // Writes "tg" on the object's element when the editor's tag hook gives text for it.
    void getXMLTagData(XmlElement& element) const;
    // Hands a non-empty "tg" to the editor's tag hook.
    void readXMLTagData(const QString& base64);

    Ref<RichTextEditor> getParentControl() const { return m_owners->control.lock(); }
    Ref<RichDocument> getDocument() const { return m_owners->document.lock(); }
    // Binds the object to an editor and a document, which need not be the one the editor shows.
    void setOwners(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document);

    RichTag tag;

private:
    static RichShared<RichOwners> ownersOf(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document);

    // The objects of one document share one record of their owners, which keeps each of them small.
    RichShared<RichOwners> m_owners;
};

// A repeating pass over the paragraphs of a document. A restart during a pass lets it finish and then runs one more
// full pass; further restarts in that pass cost nothing more.
class RichBaseTimer {
public:
    RichBaseTimer(const Ref<RichDocument>& document, int period);
    virtual ~RichBaseTimer();

    void restart();
    // Stops for good and lets go of the document.
    void kill();

    bool isRunning() const;
    qint64 index() const { return m_index; }
    // One tick, as the timer gives it.
    virtual void tick() = 0;

protected:
    Timer m_timer;
    WeakRef<RichDocument> m_doc;
    qint64 m_index = 0;
    bool m_needsRestart = false;
};

// Brings each paragraph's cached data up to date, one paragraph every period.
class RichUpdateDataTimer : public RichBaseTimer {
public:
    using RichBaseTimer::RichBaseTimer;
    void tick() override;
};
