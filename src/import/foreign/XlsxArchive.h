#pragma once
// Below the workbook reader: the zip container (minizip) and streaming XML
// (expat). Only XlsxReader.cpp includes it.

#include <expat.h>
#include <unzip.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Errors.h"

namespace kelvix::xlsx {

// A part larger than this is refused before a byte of it is inflated: a
// few kilobytes of archive can claim gigabytes.
inline constexpr std::uint64_t kMaxPartBytes = std::uint64_t{1} << 30;
inline constexpr std::size_t kChunkBytes = 256 * 1024;

// Names without their prefix ("x:row" is a row): no writer reuses a local
// name of the workbook's vocabulary in another namespace, and resolving
// namespaces costs a third of the parsing.
inline std::string_view LocalName(const char* name)
{
    const std::string_view full(name);
    const auto colon = full.find(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// An element's attributes as expat hands them over: name, value, ..., null.
struct TAttributes {
    const char** List;
    const char* Find(std::string_view localName) const
    {
        for (const char** a = List; a[0] != nullptr; a += 2)
            if (LocalName(a[0]) == localName && std::strncmp(a[0], "xmlns", 5) != 0) return a[1];
        return nullptr;
    }
};

// Receives the elements of one part by local name.
class IXmlHandler {
public:
    virtual ~IXmlHandler() = default;
    virtual void Start(std::string_view name, const TAttributes& attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;
    // True once the handler has what it needs: the rest of the part is not read.
    virtual bool Finished() const { return false; }
};

class TArchive {
public:
    explicit TArchive(const std::string& fileName) : FFileName(fileName)
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(fileName, ec);
        std::ifstream probe(fileName, std::ios::binary);
        if (ec || !probe) throw EReadError("Cannot open file \"" + fileName + "\"");
        if (size == 0) throw EReadError("The file \"" + fileName + "\" is empty");
        char head[8] = {};
        probe.read(head, sizeof head);
        // Password-protected workbooks and the older binary format are
        // compound documents, not zip archives.
        static constexpr unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (probe.gcount() == 8 && std::memcmp(head, kCompound, 8) == 0)
            throw EReadError("The file \"" + fileName +
                             "\" is a password-protected workbook or one of the older binary format; "
                             "save it as an unprotected .xlsx workbook");
        FZip = unzOpen64(fileName.c_str());
        if (FZip == nullptr) Damaged();
    }
    ~TArchive()
    {
        if (FZip != nullptr) unzClose(FZip);
    }
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    const std::string& FileName() const { return FFileName; }

    [[noreturn]] void Damaged() const
    {
        throw EReadError("The file \"" + FFileName + "\" is not a readable workbook (damaged archive)");
    }

    bool Has(const std::string& part) { return unzLocateFile(FZip, part.c_str(), 2) == UNZ_OK; }

    std::uint64_t Size(const std::string& part)
    {
        Locate(part);
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) Damaged();
        return info.uncompressed_size;
    }

    // Inflates the part chunk by chunk straight into expat; onChunk gets
    // the bytes inflated so far and may throw (cancellation).
    void Parse(const std::string& part, IXmlHandler& handler,
               const std::function<void(std::uint64_t)>& onChunk = nullptr)
    {
        const std::uint64_t size = Size(part);
        if (size > kMaxPartBytes)
            throw EReadError("The workbook \"" + FFileName + "\" has a part too large to read (\"" + part + "\", " +
                             std::to_string(size >> 20) + " MB)");
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if ((info.flag & 1U) != 0)
            throw EReadError("The workbook \"" + FFileName + "\" is encrypted; save it without a password");
        if (unzOpenCurrentFile(FZip) != UNZ_OK) Damaged();
        struct TCloser {
            unzFile Zip;
            bool Open = true;
            ~TCloser()
            {
                if (Open) unzCloseCurrentFile(Zip);
            }
        } closer{FZip};

        TParser parser(handler);
        std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
        std::uint64_t done = 0;
        bool finished = false;
        for (;;) {
            const int n = unzReadCurrentFile(FZip, buffer.get(), static_cast<unsigned>(kChunkBytes));
            if (n < 0) Damaged();
            done += static_cast<std::uint64_t>(n);
            // The inflater stops at the declared size; more would be a lie.
            if (done > size) Damaged();
            const bool parsed = parser.Feed(buffer.get(), n, n == 0);
            if (parser.Failure) std::rethrow_exception(parser.Failure);
            if (handler.Finished()) {
                finished = true;
                break;
            }
            if (!parsed) {
                // Garbage that inflates is a damaged archive when the
                // part's checksum says so, else the part itself is bad.
                closer.Open = false;
                if (!ReadsToItsEnd(buffer, done, size)) Damaged();
                BadXml(part, parser);
            }
            if (n == 0) break;
            if (onChunk) onChunk(done);
        }
        closer.Open = false;
        const int closed = unzCloseCurrentFile(FZip);
        // A CRC mismatch is only known once the whole part was read.
        if (!finished && closed != UNZ_OK) Damaged();
    }

private:
    // Handlers must not throw through expat's C frames: the exception is
    // parked and the parser stopped.
    struct TParser {
        explicit TParser(IXmlHandler& handler) : Handler(handler), Parser(XML_ParserCreate(nullptr))
        {
            if (Parser == nullptr) throw std::bad_alloc();
            XML_SetUserData(Parser, this);
            XML_SetElementHandler(Parser, &OnStart, &OnEnd);
            XML_SetCharacterDataHandler(Parser, &OnText);
            // No document type declarations in a workbook: none, no entities
            // to expand.
            XML_SetStartDoctypeDeclHandler(Parser, &OnDoctype);
        }
        ~TParser() { XML_ParserFree(Parser); }
        TParser(const TParser&) = delete;
        TParser& operator=(const TParser&) = delete;

        bool Feed(const char* data, int size, bool last)
        {
            return XML_Parse(Parser, data, size, last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
        }

        template <class F>
        static void Guarded(void* self, F&& f)
        {
            auto* p = static_cast<TParser*>(self);
            if (p->Failure || p->Stopped) return;
            try {
                f(*p);
                if (p->Handler.Finished()) p->Stop();
            } catch (...) {
                p->Failure = std::current_exception();
                p->Stop();
            }
        }
        void Stop()
        {
            Stopped = true;
            XML_StopParser(Parser, XML_FALSE);
        }
        static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** atts)
        {
            Guarded(self, [&](TParser& p) { p.Handler.Start(LocalName(name), TAttributes{atts}); });
        }
        static void XMLCALL OnEnd(void* self, const XML_Char* name)
        {
            Guarded(self, [&](TParser& p) { p.Handler.End(LocalName(name)); });
        }
        static void XMLCALL OnText(void* self, const XML_Char* text, int length)
        {
            Guarded(self, [&](TParser& p) { p.Handler.Text(std::string_view(text, static_cast<std::size_t>(length))); });
        }
        static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            auto* p = static_cast<TParser*>(self);
            p->Doctype = true;
            p->Stop();
        }

        IXmlHandler& Handler;
        XML_Parser Parser;
        std::exception_ptr Failure;
        bool Stopped = false;
        bool Doctype = false;
    };

    [[noreturn]] void BadXml(const std::string& part, TParser& parser) const
    {
        std::string detail = parser.Doctype ? std::string("a document type declaration")
                                            : std::string(XML_ErrorString(XML_GetErrorCode(parser.Parser)));
        throw EReadError("The workbook \"" + FFileName + "\" has a damaged part \"" + part + "\" (line " +
                         std::to_string(XML_GetCurrentLineNumber(parser.Parser)) + ": " + detail + ")");
    }

    // Reads the rest of the open part and closes it; false when it does not
    // inflate or its checksum fails.
    bool ReadsToItsEnd(const std::unique_ptr<char[]>& buffer, std::uint64_t done, std::uint64_t size)
    {
        for (;;) {
            const int n = unzReadCurrentFile(FZip, buffer.get(), static_cast<unsigned>(kChunkBytes));
            if (n < 0) {
                unzCloseCurrentFile(FZip);
                return false;
            }
            done += static_cast<std::uint64_t>(n);
            if (n == 0 || done > size) break;
        }
        return unzCloseCurrentFile(FZip) == UNZ_OK && done == size;
    }

    void Locate(const std::string& part)
    {
        if (unzLocateFile(FZip, part.c_str(), 2) != UNZ_OK)
            throw EReadError("The workbook \"" + FFileName + "\" lacks its part \"" + part + "\"");
    }

    std::string FFileName;
    unzFile FZip = nullptr;
};

}  // namespace kelvix::xlsx
