#include "platform/ui/input/keyboard.h"

#include "platform/base/text.h"
#include "platform/ui/input/key_router.h"

#include <QGuiApplication>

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

const HeldModifiers* g_held = nullptr;

} // namespace

HeldModifiers::HeldModifiers(Qt::KeyboardModifiers modifiers)
    : m_outer(std::exchange(g_held, this)), m_modifiers(modifiers)
{}

HeldModifiers::~HeldModifiers()
{
    g_held = m_outer;
}

LiveModifiers::LiveModifiers() : m_outer(std::exchange(g_held, nullptr)) {}

LiveModifiers::~LiveModifiers()
{
    g_held = m_outer;
}

Qt::KeyboardModifiers modifiers(bool live)
{
    if (g_held)
        return g_held->m_modifiers;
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
