#include "platform/base/loaded_library.h"

#include <dlfcn.h>

LoadedLibrary::LoadedLibrary(const char* fileName) : m_handle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        m_failure = QString::fromLocal8Bit(dlerror());
}

void* LoadedLibrary::symbol(const char* name)
{
    if (!loaded())
        return nullptr;
    void* found = dlsym(m_handle, name);
    if (!found)
        m_failure = QString::fromLocal8Bit(dlerror());
    return found;
}
