// The writing of the file, an object at a time, and the numbers in it of the objects copied from other PDF files.
#pragma once

#include "platform/pdf/pdf_assembler.h"

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pdf_internal {

// Deflated as the FlateDecode filter reads it: the toolkit's compression less its four bytes of length.
std::string deflated(const std::string& data);
std::string reference(int object);
std::string boxText(const Box& box);

// The file being written. Each object goes out as soon as it is made and is not kept: the file remembers only where
// each begins, for the table at its end. Packed, the objects that are no streams go a hundred at a time into
// compressed object streams, and the table is a stream too.
class FileWriter {
public:
    FileWriter(const std::string& target, bool packed) : m_file(std::fopen(target.c_str(), "wb")), m_packed(packed)
    {
        if (!m_file)
            throw std::runtime_error(std::strerror(errno)); // the caller names the file
        std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
        put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter()
    {
        if (m_file)
            std::fclose(m_file);
    }

    // The number of an object to be written later.
    int reserve()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size());
    }

    void write(int object, const std::string& body)
    {
        if (m_packed) {
            m_packing.emplace_back(object, body);
            m_offsets.at(size_t(object) - 1) = kPacked;
            if (m_packing.size() >= kObjectsInAStream)
                pack();
            return;
        }
        begin(object);
        put(body);
        put("\nendobj\n");
    }

    void writeStream(int object, const std::string& dictionary, const std::string& data)
    {
        begin(object);
        put(dictionary);
        put("\nstream\n");
        put(data);
        put("\nendstream\nendobj\n");
    }

    // The table of the objects and the trailer; every object reserved and never written is null.
    void finish(int catalog, int info)
    {
        pack();
        for (size_t i = 0; i < m_offsets.size(); ++i)
            if (m_offsets[i] == 0)
                write(int(i) + 1, "null");
        pack();
        const std::string trailer = " /Root " + reference(catalog) + " /Info " + reference(info) + " /ID [<" +
                                    randomId() + "><" + randomId() + ">]";
        const uint64_t table = m_offset;
        if (m_packed) {
            const int object = reserve();
            m_offsets.back() = table;
            const std::string entries = deflated(crossReferences());
            writeStream(object,
                        "<</Type /XRef /Size " + std::to_string(m_offsets.size() + 1) + " /W [1 5 2]" + trailer +
                            " /Filter /FlateDecode /Length " + std::to_string(entries.size()) + ">>",
                        entries);
        } else {
            put("xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n");
            char line[24];
            for (const uint64_t offset : m_offsets) {
                std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
                put(line);
            }
            put("trailer\n<</Size " + std::to_string(m_offsets.size() + 1) + trailer + ">>\n");
        }
        put("startxref\n" + std::to_string(table) + "\n%%EOF\n");
        const bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
        const bool closed = std::fclose(std::exchange(m_file, nullptr)) == 0;
        if (!flushed || !closed)
            throw std::runtime_error(std::strerror(errno));
    }

private:
    static constexpr size_t kObjectsInAStream = 100;
    // The place of an object in an object stream: the stream's number shifted by 16 bits, and its index.
    static constexpr uint64_t kPacked = uint64_t(1) << 63;

    void begin(int object)
    {
        m_offsets.at(size_t(object) - 1) = m_offset;
        put(std::to_string(object) + " 0 obj\n");
    }

    void put(const std::string& text)
    {
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            throw std::runtime_error(std::strerror(errno));
        m_offset += text.size();
    }

    void pack()
    {
        if (m_packing.empty())
            return;
        const int stream = reserve();
        std::string head;
        std::string bodies;
        for (size_t i = 0; i < m_packing.size(); ++i) {
            const auto& [object, body] = m_packing[i];
            head += std::to_string(object) + ' ' + std::to_string(bodies.size()) + ' ';
            bodies += body + '\n';
            m_offsets.at(size_t(object) - 1) = kPacked | (uint64_t(stream) << 16) | i;
        }
        const std::string data = deflated(head + bodies);
        writeStream(stream,
                    "<</Type /ObjStm /N " + std::to_string(m_packing.size()) + " /First " +
                        std::to_string(head.size()) + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
                        ">>",
                    data);
        m_packing.clear();
    }

    // The entries of the table as a stream of rows of 1, 5 and 2 bytes.
    std::string crossReferences() const
    {
        std::string rows;
        const auto row = [&rows](int type, uint64_t second, unsigned third) {
            rows += char(type);
            for (int shift = 32; shift >= 0; shift -= 8)
                rows += char((second >> shift) & 0xFF);
            rows += char((third >> 8) & 0xFF);
            rows += char(third & 0xFF);
        };
        row(0, 0, 0xFFFF);
        for (const uint64_t offset : m_offsets)
            if (offset & kPacked)
                row(2, (offset & ~kPacked) >> 16, unsigned(offset & 0xFFFF));
            else
                row(1, offset, 0);
        return rows;
    }

    static std::string randomId()
    {
        std::random_device random;
        char part[12];
        std::string id;
        for (int i = 0; i < 4; ++i) {
            std::snprintf(part, sizeof part, "%08x", unsigned(random()));
            id += part;
        }
        return id;
    }

    std::FILE* m_file;
    const bool m_packed;
    uint64_t m_offset = 0;
    std::vector<uint64_t> m_offsets;
    std::vector<std::pair<int, std::string>> m_packing;
};

// The numbers in the written file of the objects of one PDF file, given as they are met; what was met and not yet
// written waits until writePending().
class Numbering {
public:
    explicit Numbering(FileWriter& file) : m_file(file) {}

    int numberOf(QPDFObjectHandle object)
    {
        const auto [at, added] = m_numbers.try_emplace(object.getObjGen(), 0);
        if (added) {
            at->second = m_file.reserve();
            m_pending.emplace_back(object, at->second);
        }
        return at->second;
    }

    // What was met, and what that meets in turn.
    void writePending()
    {
        while (!m_pending.empty()) {
            auto [object, written] = m_pending.back();
            m_pending.pop_back();
            write(object, written);
        }
    }

private:
    void write(QPDFObjectHandle object, int written)
    {
        if (!object.isStream()) {
            std::string body;
            direct(body, object);
            m_file.write(written, body);
            return;
        }
        const auto raw = object.getRawStreamData();
        std::string data(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
        QPDFObjectHandle dictionary = object.getDict();
        std::string head = "<<";
        for (auto [key, value] : dictionary.ditems())
            if (key != "/Length")
                entry(head, key, value);
        if (dictionary.getKey("/Filter").isNull() && dictionary.getKey("/DecodeParms").isNull()) {
            data = deflated(data);
            head += "/Filter /FlateDecode ";
        }
        m_file.writeStream(written, head + "/Length " + std::to_string(data.size()) + ">>", data);
    }

    void entry(std::string& out, const std::string& key, QPDFObjectHandle value)
    {
        if (value.isNull())
            return;
        out += QPDFObjectHandle::newName(key).unparse();
        out += ' ';
        item(out, value);
        out += ' ';
    }

    void item(std::string& out, QPDFObjectHandle object)
    {
        if (object.isIndirect())
            out += reference(numberOf(object));
        else
            direct(out, object);
    }

    void direct(std::string& out, QPDFObjectHandle object)
    {
        if (object.isArray()) {
            out += '[';
            for (auto each : object.aitems()) {
                item(out, each);
                out += ' ';
            }
            out += ']';
        } else if (object.isDictionary()) {
            out += "<<";
            for (auto [key, value] : object.ditems())
                entry(out, key, value);
            out += ">>";
        } else if (object.isString()) {
            out += object.unparseBinary();
        } else {
            out += object.unparse();
        }
    }

    FileWriter& m_file;
    std::map<QPDFObjGen, int> m_numbers;
    std::vector<std::pair<QPDFObjectHandle, int>> m_pending;
};

} // namespace pdf_internal
