/*
 * Tells which modifiers are held, from a stack of HeldModifiers linked from g_held outwards, and
 * from Qt where no hold answers. A hold puts itself on top when made and restores the one before
 * it when destroyed, so holds must end in the reverse order of their making.
 */
#include "platform/ui/input/keyboard.h"

#include "platform/base/text.h"
#include "platform/ui/input/key_router.h"

#include <QGuiApplication>
#include <QThread>

namespace Keys {

int code(const QString& key)
{
    return int(text::asc(key));
}

bool isReturnOrEnter(const QString& key)
{
    return key == Return || key == Enter;
}

} // namespace Keys

namespace Keyboard {

namespace {

HeldModifiers* g_held = nullptr;

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

} // namespace

HeldModifiers::HeldModifiers(Qt::KeyboardModifiers modifiers, Covers covers)
    : m_outer(std::exchange(g_held, this)), m_modifiers(modifiers), m_covers(covers), m_loopLevel(loopLevel())
{}

HeldModifiers::~HeldModifiers()
{
    g_held = m_outer;
}

void HeldModifiers::noteInput()
{
    const int level = loopLevel();
    // A key handled at level 1 opens a menu whose loop is level 2: a click there spends the key's
    // hold, as 1 < 2. Holds made at level 2 stay.
    for (HeldModifiers* held = g_held; held; held = held->m_outer)
        if (held->m_covers == Covers::TheKey && held->m_loopLevel < level)
            held->m_spent = true;
}

bool HeldModifiers::answers(bool live) const
{
    // In a deeper loop a key's hold is silent even before that loop has any input; once spent, it
    // stays silent outside too.
    return m_covers == Covers::Everything || (!live && !m_spent && m_loopLevel == loopLevel());
}

LiveModifiers::LiveModifiers() : m_barrier(Qt::NoModifier)
{
    m_barrier.m_barrier = true;
}

Qt::KeyboardModifiers modifiers(bool live)
{
    for (const HeldModifiers* held = g_held; held && !held->m_barrier; held = held->m_outer)
        if (held->answers(live))
            return held->m_modifiers;
    return live && qGuiApp ? QGuiApplication::queryKeyboardModifiers() : QGuiApplication::keyboardModifiers();
}

bool ShiftKey()
{
    return modifiers(false) & Qt::ShiftModifier;
}

bool ControlKey()
{
    return modifiers(false) & Qt::ControlModifier;
}

bool AltKey()
{
    return modifiers(false) & Qt::AltModifier;
}

bool AsyncShiftKey()
{
    return modifiers(true) & Qt::ShiftModifier;
}

bool AsyncControlKey()
{
    return modifiers(true) & Qt::ControlModifier;
}

bool AsyncAltKey()
{
    return modifiers(true) & Qt::AltModifier;
}

bool AsyncKeyDown(Qt::Key key)
{
    return KeyRouter::isKeyDown(key);
}

} // namespace Keyboard
