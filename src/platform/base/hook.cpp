#include "platform/base/hook.h"

UnsetHookException::UnsetHookException(QString hookName)
    : NilObjectException(QStringLiteral("No %1 is installed").arg(hookName)), HookName(std::move(hookName))
{}

namespace hooks {

namespace {

std::vector<const Listed*>& listed()
{
    static std::vector<const Listed*> hooks;
    return hooks;
}

} // namespace

Listed::Listed(const char* name) : m_name(name)
{
    listed().push_back(this);
}

Listed::~Listed()
{
    auto& hooks = listed();
    // The latest made goes first, mostly: a struct of hooks passed on at start-up.
    if (const auto found = std::find(hooks.rbegin(), hooks.rend(), this); found != hooks.rend())
        hooks.erase(std::next(found).base());
}

void Listed::throwUnset() const
{
    hooks::throwUnset(m_name);
}

void throwUnset(const char* name)
{
    throw UnsetHookException(QString::fromUtf8(name));
}

const std::vector<const Listed*>& all()
{
    return listed();
}

} // namespace hooks
