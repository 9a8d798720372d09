// The PDF library and what works with it are a module of their own, loaded when a PDF file is first written or its
// pages imported: a start that writes none does not wait while the library and those that it needs are mapped. Plain
// C++17, as the module is built.
#pragma once

#include "platform/pdf/pdf_assembler.h"

namespace pdf_assembly {

using pdf_internal::Assembler;

// What the module does, by the operations of Assembler. Each that can fail returns false with the reason in `error`.
struct Functions {
    void* (*create)(std::string& error);
    void (*destroy)(void* work);
    bool (*openImport)(void* work, const std::string& path, const std::string& password, std::string& error);
    bool (*importing)(const void* work);
    bool (*importPage)(void* work, int page, double& width, double& height, int& handle, std::string& error);
    void (*closeImport)(void* work);
    bool (*beginWrite)(void* work, const std::string& target, bool packed, std::string& error);
    bool (*writePages)(void* work, const std::string& drawings, const std::vector<Assembler::Page>& pages,
                       int optimizeResolution, std::string& error);
    bool (*endWrite)(void* work, const std::vector<std::pair<std::string, std::string>>& info, int optimizeResolution,
                     std::string& error);
    void (*abandonWrite)(void* work);
    // A file that another writer made, with its embedded font subsets tagged as such, in place of the file.
    bool (*tagFontSubsets)(const std::string& path, std::string& error);
};

// The module's file, beside the programs, and the one function that it exports.
constexpr const char* kFileName = "libkalvora-pdf-assembly.so";
constexpr const char* kEntryName = "kalvoraPdfAssembly";

} // namespace pdf_assembly

extern "C" const pdf_assembly::Functions* kalvoraPdfAssembly();
