/*
 * Keeps the notes text in FStrings, or in the attached window's editor while one is attached. The
 * lines and the modified flag move across whenever a window is attached, switched or closed. The
 * notes block of the tagged stream is written in version 4, and older versions are converted to
 * lines when read. Appending notes parses both texts as RTF, splices the added paragraphs under a
 * header and stores the rewritten lines.
 */
#include "core/notes/Notes.h"

#include <ranges>

#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/Locale.h"
#include "core/notes/RtfReader.h"
#include "core/notes/RtfWriter.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// A byte count of the older block versions; rejected before anything is
// allocated when the stream cannot hold it.
std::size_t ReadByteCount(TStream& stream)
{
    const std::int32_t n = ReadInteger(stream);
    if (n < 0) throw EReadError("Stream read error: negative item count " + std::to_string(n));
    stream.RequireAvailable(n);
    return static_cast<std::size_t>(n);
}

std::string ReadBytes(TStream& stream, std::size_t n)
{
    std::string bytes(n, '\0');
    stream.ReadBuffer(bytes.data(), n);
    return bytes;
}

std::string Utf16LEToUtf8(const std::string& bytes)
{
    // An odd trailing byte is dropped; pairs are little-endian, so bytes 0x41 0x00 give u'A'.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8));
    }
    return Utf16ToUtf8(text);
}

}  // namespace

TNotes::~TNotes()
{
    if (FHasForm && FForm != nullptr) FForm->Release();
}

void TNotes::SetNotesEditorForm(INotesEditor* ANotesEditorForm)
{
    KX_ASSERT(ANotesEditorForm != nullptr, "Cannot set a nil form");
    if (FHasForm && FForm != ANotesEditorForm) {
        // Another window held the text: it moves on to the new one.
        if (FForm->Modified()) FModified = true;
        FStrings = FForm->Lines();
    }
    // Re-attaching the same window moves no text; otherwise FStrings goes into the new editor and
    // is cleared, since the editor holds the text from now on.
    if (!FHasForm || FForm != ANotesEditorForm) {
        if (!FStrings.empty()) ANotesEditorForm->SetLines(FStrings);
        FStrings.clear();
    }
    FForm = ANotesEditorForm;
    FHasForm = true;
    // The editor's flag is overwritten with the notes' flag, which by now also covers changes made
    // in a window just replaced.
    FForm->SetModified(FModified);
}

void TNotes::CloseNotesEditorForm()
{
    KX_ASSERT(FHasForm, "No Notes Editor form to close");
    // Text and flag are read before Release and the members cleared before it, so the window is
    // never used after being handed back.
    if (FForm->Modified()) FModified = true;
    FStrings = FForm->Lines();
    INotesEditor* form = FForm;
    FForm = nullptr;
    FHasForm = false;
    form->Release();
}

void TNotes::SetHasNoForm()
{
    FForm = nullptr;
    FHasForm = false;
    FStrings.clear();
}

bool TNotes::Modified() const
{
    // Either flag counts, since edits in the window reach FModified only when the window is closed
    // or replaced.
    if (FHasForm) return FModified || FForm->Modified();
    return FModified;
}

void TNotes::SetModified(bool Value)
{
    FModified = Value;
    if (FHasForm) FForm->SetModified(Value);
}

std::vector<std::string> TNotes::Strings() const
{
    if (FHasForm) return FForm->Lines();
    return FStrings;
}

void TNotes::SetStrings(std::vector<std::string> lines)
{
    if (FHasForm) {
        // The editor may count a new text as a change; the notes do not.
        const bool editorModified = FForm->Modified();
        FForm->SetLines(lines);
        FForm->SetModified(editorModified);
    } else {
        FStrings = std::move(lines);
    }
}

// The result is built in a local and stored only after reading and writing succeed, so a failure
// leaves the notes text unchanged.
void TNotes::AddNotes(const TNotes& NotesToAdd, const std::string& AddedNotesHeader)
{
    const std::vector<std::string> added = NotesToAdd.Strings();
    if (added.empty()) return;
    std::vector<std::string> lines;
    try {
        TRtfDocument document = ReadRtfLines(Strings());
        AppendRtfNotes(document, ReadRtfLines(added), AddedNotesHeader);
        lines = WriteRtfLines(document);
    } catch (const std::exception&) {
        throw Exception("Unexcepted error when appending notes.");
    }
    SetStrings(std::move(lines));
}

void TNotes::WriteToStream(TStream& Stream) const
{
    // Header, tag, then lines: the order that version 4 of ReadFromStream reads back.
    WriteBlockHeader(kNotesBlockID, kNotesBlockVersion, Stream);
    WriteInteger(FTag, Stream);
    WriteStrings(Strings(), Stream);
}

void TNotes::ReadFromStream(TStream& Stream)
{
    SetStrings({});
    std::vector<std::string> lines;
    // The tag is kept unless the block is version 4, and FTag changes only after the whole block
    // has been read.
    std::int32_t tag = FTag;
    const std::uint16_t version = ReadBlockHeader(kNotesBlockID, kNotesBlockVersion, Stream);
    switch (version) {
        case 4:
            tag = ReadInteger(Stream);
            ReadStrings(lines, Stream);
            break;
        case 3:
            ReadStrings(lines, Stream);
            break;
        case 2: {
            const std::size_t n = ReadByteCount(Stream);
            lines = SplitLines(Utf16LEToUtf8(ReadBytes(Stream, n)));
            break;
        }
        case 1: {
            const std::size_t n = ReadByteCount(Stream);
            lines = SplitLines(UserLocale().AnsiToString(ReadBytes(Stream, n)));
            break;
        }
        default:
            // Any other version: a positive integer means text follows, and the rest of the stream
            // is converted through the user locale's AnsiToString.
            if (ReadInteger(Stream) > 0) {
                const std::int64_t rest = Stream.Remaining();
                lines = SplitLines(UserLocale().AnsiToString(ReadBytes(Stream, rest > 0 ? static_cast<std::size_t>(rest) : 0)));
            }
            break;
    }
    FTag = tag;
    SetStrings(std::move(lines));
}

void AppendRtfNotes(TRtfDocument& document, const TRtfDocument& added, const std::string& header)
{
    std::vector<TRtfParagraph>& paragraphs = document.Paragraphs;

    // The header is typed in the format at the end of the text, in bold.
    TRtfCharFormat headerFormat;
    // Searches back for the last paragraph with runs, so trailing empty paragraphs do not hide the
    // format of the last text.
    for (auto p = paragraphs.rbegin(); p != paragraphs.rend(); ++p) {
        if (!p->Runs.empty()) {
            const TRtfCharFormat& last = p->Runs.back().Format;
            headerFormat.FontName = last.FontName;
            headerFormat.FontSize = last.FontSize;
            headerFormat.Color = last.Color;
            break;
        }
    }
    headerFormat.Bold = true;

    // Example: paragraphs "a","b" become "a","b", empty, header, empty, then the added paragraphs;
    // a one-paragraph document gets no break before the header.
    if (paragraphs.empty()) paragraphs.emplace_back();
    if (paragraphs.size() > 1 && !paragraphs.back().IsEmpty()) paragraphs.emplace_back();
    TRtfParagraph headerParagraph;
    if (!header.empty()) headerParagraph.Runs.push_back(TRtfRun{header, headerFormat});
    paragraphs.push_back(std::move(headerParagraph));
    paragraphs.emplace_back();
    // Empty added notes still leave one empty paragraph where their text would begin.
    if (added.Paragraphs.empty()) {
        paragraphs.emplace_back();
    } else {
        paragraphs.insert(paragraphs.end(), added.Paragraphs.begin(), added.Paragraphs.end());
    }
}

}  // namespace kelvix
