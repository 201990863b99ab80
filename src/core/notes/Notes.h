#pragma once
// The free-form notes of a data document: rich text kept as the RTF lines a
// rich-text editor saves, the notes block of the tagged stream, and
// appending one set of notes to another under a header.

#include <cstdint>
#include <string>
#include <vector>

#include "core/notes/RtfDocument.h"
#include "core/stream/Stream.h"

namespace kelvix {

// The notes window as the notes see it. While a window is attached its
// editor holds the text.
class INotesEditor {
public:
    virtual ~INotesEditor() = default;
    // The editor's text as RTF lines.
    virtual std::vector<std::string> Lines() const = 0;
    virtual void SetLines(const std::vector<std::string>& lines) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool value) = 0;
    // The notes no longer use the window; it closes (or goes back to its owner).
    virtual void Release() = 0;
};

inline constexpr std::uint16_t kNotesBlockID = 2100;
inline constexpr std::uint16_t kNotesBlockVersion = 4;

class TNotes {
public:
    TNotes() = default;
    ~TNotes();
    TNotes(const TNotes&) = delete;
    TNotes& operator=(const TNotes&) = delete;

    bool HasForm() const { return FHasForm; }
    INotesEditor* Form() const { return FForm; }
    // Attaches the window: the text (when it has lines) goes into the editor,
    // which holds it from then on and takes over the modified state.
    void SetNotesEditorForm(INotesEditor* ANotesEditorForm);
    // Takes the text back from the window and releases it.
    void CloseNotesEditorForm();
    // Forgets the window without taking its text; the notes are then empty.
    void SetHasNoForm();

    bool Modified() const;
    void SetModified(bool Value);
    bool ContainsText() const { return !Strings().empty(); }

    // The text as RTF lines (or plain-text lines, read as one paragraph each).
    std::vector<std::string> Strings() const;
    // Replaces the text; the modified state is left alone.
    void SetStrings(std::vector<std::string> lines);

    std::int32_t Tag() const { return FTag; }
    void SetTag(std::int32_t Value) { FTag = Value; }

    // Appends the rich text of NotesToAdd under a bold header; see
    // AppendRtfNotes. Raises "Unexcepted error when appending notes." when
    // the text cannot be read or written.
    void AddNotes(const TNotes& NotesToAdd, const std::string& AddedNotesHeader);

    // Block 2100, version 4.
    void WriteToStream(TStream& Stream) const;
    void SaveToStream(TStream& Stream) const { WriteToStream(Stream); }
    // Versions 0 to 4. The text is cleared first and stays empty when the
    // block cannot be read; an attached editor shows the text read. The
    // modified state is left alone.
    void ReadFromStream(TStream& Stream);
    void LoadFromStream(TStream& Stream) { ReadFromStream(Stream); }

private:
    std::vector<std::string> FStrings;  // the text while no window is attached
    bool FHasForm = false;
    INotesEditor* FForm = nullptr;  // not owned; handed back through Release
    bool FModified = false;
    std::int32_t FTag = 0;
};

// Appends `added` to `document` as an editor does when the text is typed at
// the end: when the document ends on a non-empty paragraph other than its
// first, a paragraph break; then a paragraph break, the header and two
// paragraph breaks, the header in bold (in the font, size and colour of the
// document's last text); then the paragraphs of `added` with their own
// formats, the first of them taking the place of the empty paragraph the
// insertion point is in. An empty document counts as one empty paragraph;
// the new paragraphs are left-aligned without indents or bullets.
void AppendRtfNotes(TRtfDocument& document, const TRtfDocument& added, const std::string& header);

}  // namespace kelvix
