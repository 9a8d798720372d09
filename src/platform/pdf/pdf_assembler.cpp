/*
 * Forwards operations on PDF objects to a table of functions from a library that is loaded on
 * first use, and turns their error texts into std::runtime_error. Each Assembler holds one opaque
 * document, which work() creates when an operation first needs it and the destructor gives back.
 */
#include "platform/pdf/pdf_assembler.h"

#include "platform/base/files/folder_item.h"
#include "platform/base/loaded_library.h"
#include "platform/pdf_assembly/pdf_assembly.h"

#include <QFile>

#include <stdexcept>

namespace pdf_internal {

namespace {

struct Module {
    const pdf_assembly::Functions* functions = nullptr;
    std::string failure;
};

// Loaded once, from beside the programs, when the first document needs it.
const pdf_assembly::Functions& module()
{
    // Initialised once, even with several threads. A failure is kept as well, so later calls throw
    // the same message without trying to load again.
    static const Module loaded = [] {
        const QString path = SpecialFolder::Executable().Parent().Child(pdf_assembly::kFileName).NativePath();
        LoadedLibrary library(QFile::encodeName(path).constData());
        // decltype does not evaluate its operand, so this takes the function's type without
        // linking to the function.
        decltype(&kalvoraPdfAssembly) entry = nullptr;
        library.resolve(pdf_assembly::kEntryName, entry);
        if (!library.loaded())
            return Module{nullptr, library.failure().toStdString()};
        return Module{entry(), {}};
    }();
    if (!loaded.functions)
        throw std::runtime_error("The PDF library could not be loaded: " + loaded.failure);
    return *loaded.functions;
}

} // namespace

struct Assembler::State {
    void* work = nullptr;
};

Assembler::Assembler() : d(std::make_unique<State>()) {}

Assembler::~Assembler()
{
    // A document exists only if the module was loaded, so module() does not throw in this
    // destructor.
    if (d->work)
        module().destroy(d->work);
}

void* Assembler::work()
{
    if (!d->work) {
        std::string error;
        d->work = module().create(error);
        // The pointer stays null after a failure, and the next operation tries again.
        if (!d->work)
            throw std::runtime_error(error);
    }
    return d->work;
}

void Assembler::openImport(const std::string& path, const std::string& password)
{
    std::string error;
    if (!module().openImport(work(), path, password, error))
        throw std::runtime_error(error);
}

bool Assembler::importing() const
{
    // Without a document nothing can be importing, and the question alone does not load the
    // library.
    return d->work && module().importing(d->work);
}

int Assembler::importPage(int page, double& width, double& height)
{
    std::string error;
    int handle = -1;
    if (!module().importPage(work(), page, width, height, handle, error))
        throw std::runtime_error(error);
    return handle;
}

void Assembler::closeImport()
{
    if (d->work)
        module().closeImport(d->work);
}

void Assembler::beginWrite(const std::string& target, bool packed)
{
    std::string error;
    if (!module().beginWrite(work(), target, packed, error))
        throw std::runtime_error(error);
}

void Assembler::writePages(const std::string& drawings, const std::vector<Page>& pages, int optimizeResolution)
{
    std::string error;
    if (!module().writePages(work(), drawings, pages, optimizeResolution, error))
        throw std::runtime_error(error);
}

void Assembler::endWrite(const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution)
{
    std::string error;
    if (!module().endWrite(work(), info, optimizeResolution, error))
        throw std::runtime_error(error);
}

void Assembler::abandonWrite()
{
    // Does nothing when no operation has made a document yet, so it can be called while cleaning
    // up after an early failure.
    if (d->work)
        module().abandonWrite(d->work);
}

void tagFontSubsets(const std::string& path)
{
    std::string error;
    if (!module().tagFontSubsets(path, error))
        throw std::runtime_error(error);
}

} // namespace pdf_internal
