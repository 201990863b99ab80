// The data document's files: kind detection, loading, the binary and the
// text form, saving and closing.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/base/Clock.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/Locale.h"
#include "core/base/NumberText.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/columns/ColumnModelTags.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "core/document/SafeFileWriter.h"
#include "core/document/TextFileHandler.h"
#include "core/document/ValueText.h"
#include "core/stream/ProgressStream.h"
#include "core/stream/TaggedStream.h"

namespace kelvix {

namespace {

// Identifier and layout version of the document's block in the binary form; ReadFromBinaryStream
// accepts versions up to this one, and WriteBinaryBody always writes this latest layout.
constexpr std::uint16_t kGridDataBlockID = 60;
constexpr std::uint16_t kGridDataBlockVersion = 5;
// The model settings sit in a nested block of their own inside the document block, present from
// document block version 3 on.
constexpr std::uint16_t kModelSettingsBlockID = 71;
constexpr std::uint16_t kModelSettingsBlockVersion = 0;
// Rows added to every column each time text reading runs past the rows it has; a file of 1000 rows
// grows the columns five times.
constexpr std::int32_t kTextRowGrowth = 200;
// Text files report their progress every so many lines.
constexpr std::uint64_t kTextProgressLines = 4096;
// The start of the message shown or raised when a file cannot be read; the file name, a closing
// quote and the reason follow it.
constexpr const char* kCouldNotOpenFile = "Could not open file \"";

// Up to `count` bytes from the start of the file; false when it cannot be
// opened or read.
bool ReadFileStart(const std::string& FileName, std::size_t count, std::string& bytes)
{
    // Binary mode keeps line ends untranslated, so the bytes match the file.
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return false;
    bytes.assign(count, '\0');
    // A file shorter than count bytes sets eof but not bad, which is not an error here; only a
    // failed read returns false.
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    if (in.bad()) return false;
    // Shrinks to what was actually read, so callers must check the size before looking at fixed
    // offsets.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

// Copies four bytes at pos in the machine's byte order; callers must have checked that pos + 4
// fits in bytes.
std::int32_t Int32At(const std::string& bytes, std::size_t pos)
{
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + pos, 4);
    return v;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Step 1 of the detection: 2 binary, 1 text written by this program, -1.
std::int32_t DataFileVersion(const std::string& FileName)
{
    // The header's length without its terminating null, so the four-byte identifier starts at this
    // offset.
    constexpr std::size_t kHeader = sizeof(kKelvixFileHeader) - 1;  // 19
    std::string bytes;
    // Reads the header, the identifier and 500 more bytes to search; anything shorter than header
    // plus identifier is not a data file.
    if (!ReadFileStart(FileName, kHeader + 4 + 500, bytes) || bytes.size() < kHeader + 4) return -1;
    const std::string_view head(bytes.data(), kHeader);
    // The exact header followed by the binary identifier is the binary form; the exact header
    // followed by anything else is taken as text.
    if (head == kKelvixFileHeader) return Int32At(bytes, kHeader) == kKelvixFileID ? 2 : 1;
    // A file with the acquisition program's header counts as this program's text only when it also
    // holds the line WriteTextFile adds; that line comes after two kept header lines and five
    // blank ones, so it lies within the 500 bytes searched.
    if ((Contains(head, "Created by Kavel") || Contains(head, "Kavel data file")) &&
        Contains(std::string_view(bytes).substr(kHeader + 4), "Changed by Kelvix at ")) {
        return 1;
    }
    return -1;
}

std::int32_t AcquisitionFileVersion(const std::string& FileName)
{
    // Same scheme as DataFileVersion for the acquisition program's files: the binary form needs
    // both the exact header and its identifier.
    constexpr std::size_t kHeader = sizeof(kAcquisitionFileHeader) - 1;  // 18
    std::string bytes;
    if (!ReadFileStart(FileName, kHeader + 4, bytes) || bytes.size() < kHeader + 4) return -1;
    const std::string_view head(bytes.data(), kHeader);
    if (head == kAcquisitionFileHeader && Int32At(bytes, kHeader) == kAcquisitionFileID) return 2;
    // Any head holding this phrase is the acquisition text form, whatever the identifier bytes
    // are.
    if (Contains(head, "Kavel data file")) return 1;
    return -1;
}

// Control characters and the space count as blank; bytes above 127 do not, because of the unsigned
// cast.
bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
    return s;
}

// Splits a line at tabs into trimmed fields; the text after the last tab
// is a field only when it is not blank, and in acquisition mode empty
// fields between tabs are dropped.
void SplitFields(std::string_view line, bool AcquisitionMode, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t pos = 0;
    for (;;) {
        // Searches for the next tab from pos; once pos reaches the end there is nothing left to
        // search.
        const void* tab = line.size() > pos ? std::memchr(line.data() + pos, '\t', line.size() - pos) : nullptr;
        if (tab == nullptr) {
            const std::string_view last = Trimmed(line.substr(pos));
            // The piece after the last tab: trailing blanks or a trailing tab add no field, so
            // "a\tb\t" gives two fields.
            if (!last.empty()) fields.push_back(last);
            return;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(tab) - line.data());
        // Only a field that is empty before trimming is dropped in acquisition mode; a field of
        // blanks still counts. Example: "a\t\tb" gives "a", "", "b" normally and "a", "b" in
        // acquisition mode.
        if (!(AcquisitionMode && end == pos)) fields.push_back(Trimmed(line.substr(pos, end - pos)));
        pos = end + 1;
    }
}

// The current local date and time in the user's format, for the header lines of the text form.
std::string DateTimeNowText() { return UserLocale().FormatDateTimeText(Clock().Now()); }

// Extensions that go to the foreign-table importer; Save sends documents with these to SaveAs
// instead of writing over them.
bool IsForeignTableExt(const std::string& ext)
{
    return SameText(ext, ".csv") || SameText(ext, ".tsv") || SameText(ext, ".txt") || SameText(ext, ".xlsx");
}

}  // namespace

// ---- Kind detection ----------------------------------------------------------------

TKFileFormat GetFileFormat(const std::string& FileName)
{
    // The result when nothing matches: unknown kind, version -1, which ReadDataFile rejects.
    TKFileFormat format{TKFileType::kftUnknown, -1};
    try {
        const std::string ext = ExtractFileExt(FileName);
        // Other instruments' exports go by their extension alone: their
        // reader tells what is wrong with the content.
        if (IsForeignTableExt(ext)) return {TKFileType::kftForeignTable, SameText(ext, ".xlsx") ? 2 : 1};
        // Content is tested before the extension, so a file of this program is recognised under
        // any name.
        format.Version = DataFileVersion(FileName);
        if (format.Version != -1) {
            // An empty extension or ".~td" is a temporary copy, ".ktd" a data file; any other
            // extension keeps kftUnknown even with a known version, so ReadDataFile raises its
            // mismatch text.
            if (ext.empty() || SameText(ext, ".~td")) format.FileType = TKFileType::kftKelvixTempData;
            else if (SameText(ext, ".ktd")) format.FileType = TKFileType::kftKelvixData;
            return format;
        }
        // Acquisition files are tried only under their two extensions.
        if (SameText(ext, ".ksd") || SameText(ext, ".ksod")) {
            format.Version = AcquisitionFileVersion(FileName);
            if (format.Version != -1) format.FileType = TKFileType::kftKavelData;
        }
    } catch (...) {
        // Any exception from opening or reading becomes the unknown kind, so detection never
        // raises.
        return {TKFileType::kftUnknown, -1};
    }
    return format;
}

std::int32_t GetPlotFileVersion(const std::string& FileName)
{
    // Uses the same header and identifier test as the data files.
    constexpr std::size_t kHeader = sizeof(kKelvixFileHeader) - 1;
    std::string bytes;
    try {
        if (!ReadFileStart(FileName, 500, bytes)) return -1;
    } catch (...) {
        return -1;
    }
    if (bytes.size() >= kHeader + 4 && std::string_view(bytes.data(), kHeader) == kKelvixFileHeader && Int32At(bytes, kHeader) == kKelvixFileID) {
        return 2;
    }
    // Otherwise any file with this phrase in its first 500 bytes counts as text; WriteTextFile
    // puts it first unless it keeps an older header.
    return Contains(bytes, "Created by Kelvix") ? 1 : -1;
}

std::int32_t GetModelSettingsFileVersion(const std::string& FileName)
{
    // Only ".kms" files are tested; the content of other files is not looked at.
    if (!SameText(ExtractFileExt(FileName), ".kms")) return -1;
    std::string bytes;
    try {
        if (!ReadFileStart(FileName, 64 * 1024, bytes)) return -1;
    } catch (...) {
        return -1;
    }
    // Only the first line counts, up to the first CR or LF.
    std::string_view line(bytes);
    const std::size_t nl = line.find_first_of("\r\n");
    if (nl != std::string_view::npos) line = line.substr(0, nl);
    // Exactly this line marks version 2; a first line holding "=" marks the older key=value form,
    // version 1.
    if (line == "Created by Kelvix") return 2;
    return Contains(line, "=") ? 1 : -1;
}

// ---- Loading -----------------------------------------------------------------------

void TGridData::LoadDataFile(const std::string& sFileName, const std::string& sName, bool bTempFile, IProgress* Progress)
{
    // Name and file are set before reading so that readers and error messages see them.
    FFileName = sFileName;
    FName = sName;
    // A temporary load always gets ".~td"; otherwise a name with no extension, or just a dot, gets
    // ".ktd" so later saves go to a data file. Example: "C:\data\run" becomes "C:\data\run.ktd".
    if (bTempFile && !SameText(ExtractFileExt(FFileName), ".~td")) {
        FFileName += ".~td";
    } else if (ExtractFileExt(FFileName).size() < 2 && !TrimText(FFileName).empty()) {
        FFileName += ".ktd";
    }

    // Detection and reading use the name as passed, not the adjusted FFileName.
    FFileFormat = GetFileFormat(sFileName);
    ReadDataFile(sFileName, FFileFormat, Progress);

    // The temporary file is deleted after loading and the document keeps no file name, so a later
    // Save goes to SaveAs.
    if (bTempFile) {
        std::remove(FFileName.c_str());
        FFileName.clear();
    } else if (DocumentHooks().AddRecentDataFile) {
        DocumentHooks().AddRecentDataFile(FFileName);
    }
    // Column model types depend on the detected format, so they are assigned only after the
    // columns are read.
    AssignColumnModelTypeInfo(*FDataColumns, FFileFormat);
    Update();
    // Comes last so that loading itself does not count as a change.
    SetNotChanged();
}

void TGridData::ReadDataFile(const std::string& sFileName, const TKFileFormat& Format, IProgress* Progress)
{
    // The kind picks the reader and the version picks its form; every unhandled pair raises, so no
    // file is read as something else.
    switch (Format.FileType) {
        case TKFileType::kftKelvixData:
        case TKFileType::kftKelvixTempData:
            if (Format.Version == 1) {
                ReadTextFile(sFileName, false, Progress);
            } else if (Format.Version == 2) {
                auto stream = OpenTaggedFile(sFileName);
                // Counts bytes read against the progress, which may raise EOperationCancelled;
                // Finish then reports completion.
                TProgressStream counted(*stream, Progress);
                ReadFromBinaryStream(counted);
                counted.Finish();
            } else {
                throw Exception("Unimplemented Kelvix FileType");
            }
            break;
        case TKFileType::kftKavelData:
            if (Format.Version == 1) {
                ReadTextFile(sFileName, true, Progress);
            } else if (Format.Version == 2) {
                // Binary acquisition files and foreign tables are read by hooks installed
                // elsewhere; without one the load raises.
                const auto& reader = DocumentHooks().LoadAcquisitionBinary;
                if (!reader) throw Exception("No reader for binary acquisition files is installed; cannot open \"" + sFileName + "\"");
                // A damaged file opens with what could be read, but never
                // as if it were complete; with nothing read it does not open.
                std::string error;
                // The reader returns false on failure with its reason in error, leaving whatever
                // columns it managed to fill.
                if (!reader(*this, sFileName, Progress, error)) {
                    const std::string message = kCouldNotOpenFile + sFileName + "\". " + error;
                    // No columns means nothing usable, so the load fails like other read errors;
                    // otherwise the partial data is shown and the error told to the user.
                    if (FDataColumns->ColCount() == 0) throw Exception(message);
                    Update();
                    Prompts().ShowError(message);
                }
            } else {
                throw Exception("Unimplemented Kavel FileType");
            }
            break;
        case TKFileType::kftForeignTable: {
            const auto& importer = DocumentHooks().ImportForeignTable;
            if (!importer) throw Exception("Importing other instruments' exports is not available; cannot open \"" + sFileName + "\"");
            importer(*this, sFileName, Progress);
            break;
        }
        // kftUnknown lands here, including a known version found under an unexpected extension.
        default: throw Exception("File format does not match file extension or the file has been corrupted");
    }
}

// ---- Binary form -----------------------------------------------------------------------

void TGridData::ReadFromBinaryStream(TStream& Stream)
{
    // Returns the version found; each block below is read only from the version that added it, and
    // older files leave the later fields with the values they already had.
    const std::uint16_t version = ReadBlockHeader(kGridDataBlockID, kGridDataBlockVersion, Stream);
    FDataColumns->ReadFromStream(Stream, true, false);
    // Bit 1 shows untagged rows, bit 2 marked rows and bit 4 masked rows; other bits are ignored.
    // Example: flags 5 shows untagged and masked rows and hides marked ones.
    const std::uint16_t flags = ReadFlags(Stream);
    TRowTags visibility;
    if ((flags & 1U) != 0) visibility.Include(TRowTag::rtNone);
    if ((flags & 2U) != 0) visibility.Include(TRowTag::rtMarked);
    if ((flags & 4U) != 0) visibility.Include(TRowTag::rtMasked);
    FRowVisibility = visibility;
    if (version >= 2) FNotes->ReadFromStream(Stream);
    if (version >= 3) {
        ReadBlockHeader(kModelSettingsBlockID, kModelSettingsBlockVersion, Stream);
        const std::int32_t n = ReadInteger(Stream);
        // A negative size raises, and the size is checked against the stream before that many
        // bytes are allocated.
        if (n < 0) throw EReadError("Stream read error: negative model settings size " + std::to_string(n));
        Stream.RequireAvailable(n);
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(n));
        if (n > 0) Stream.ReadBuffer(payload.data(), payload.size());
        FModelSettings = std::move(payload);
        // An empty payload means no saved settings.
        FHasSavedModelSettings = n > 0;
    }
    if (version >= 4) {
        TStoredFormProps props;
        props.FHasStoredFormProps = ReadBoolean(Stream);
        if (props.FHasStoredFormProps) {
            // The order top, width, left, height must match WriteBinaryBody.
            props.frmTop = ReadInteger(Stream);
            props.frmWidth = ReadInteger(Stream);
            props.frmLeft = ReadInteger(Stream);
            props.frmHeight = ReadInteger(Stream);
            props.frmMaximized = ReadBoolean(Stream);
        }
        FStoredFormProps = props;
    }
    if (version >= 5) FLiqHndlr.ReadLiqHndlrInfoFromStream(Stream, false, 0.0);
    // Rebuilds the row mapping for the rows and visibility just read.
    Update();
}

void TGridData::WriteBinaryBody(TStream& Stream) const
{
    // Always the latest layout, so every block that ReadFromBinaryStream tests by version is
    // written.
    WriteBlockHeader(kGridDataBlockID, kGridDataBlockVersion, Stream);
    FDataColumns->WriteToStream(Stream);
    WriteFlags(FRowVisibility.Bits(), Stream);
    FNotes->WriteToStream(Stream);
    WriteBlockHeader(kModelSettingsBlockID, kModelSettingsBlockVersion, Stream);
    // The reader takes the size as a 32-bit integer, so larger payloads cannot be stored.
    KX_ASSERT(FModelSettings.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()), "Model settings too large");
    WriteInteger(static_cast<std::int32_t>(FModelSettings.size()), Stream);
    if (!FModelSettings.empty()) Stream.Write(FModelSettings.data(), FModelSettings.size());
    const TStoredFormProps& p = FStoredFormProps;
    WriteBoolean(p.FHasStoredFormProps, Stream);
    if (p.FHasStoredFormProps) {
        WriteInteger(p.frmTop, Stream);
        WriteInteger(p.frmWidth, Stream);
        WriteInteger(p.frmLeft, Stream);
        WriteInteger(p.frmHeight, Stream);
        WriteBoolean(p.frmMaximized, Stream);
    }
    FLiqHndlr.WriteLiqHndlrInfoToStream(Stream);
}

// Body only; the file header is written just by WriteDataFile.
void TGridData::WriteToBinaryStream(TStream& Stream) const { WriteBinaryBody(Stream); }

// ---- Text form -----------------------------------------------------------------------

bool TGridData::ReadTextFile(const std::string& sFileName, bool AcquisitionMode, IProgress* Progress)
{
    TTextFileHandler file;
    // A file that cannot be opened returns false without a message from here.
    if (!file.OpenForRead(sFileName)) return false;
    try {
        ReadTextLines(file, AcquisitionMode, Progress);
    } catch (const EOperationCancelled&) {
        // Update runs on every path so the row mapping matches the rows read so far; a cancel then
        // passes on to the caller.
        Update();
        throw;
    } catch (const std::exception& e) {
        Update();
        // Other errors are shown to the user, and the partly read data stays in the document.
        Prompts().ShowError(kCouldNotOpenFile + sFileName + "\". " + e.what());
        return false;
    }
    Update();
    // Also false when the handler reports a read failure after the last line.
    return !file.Failed();
}

void TGridData::ReadTextLines(TTextFileHandler& File, bool AcquisitionMode, IProgress* Progress)
{
    enum class TState { Header, FormatLine, Names, Rows };
    const IUserLocale& locale = UserLocale();
    // The marked-row sign converted to the file's single-byte encoding; rows that start with it
    // are marked.
    const std::string marker = locale.StringToAnsi("\xC2\xA4");  // U+00A4, the marked-row sign
    // Starts with the user's separator; readValue switches it when a value does not parse.
    char separator = locale.DecimalSeparator();

    TState state = TState::Header;
    m_FileHeader.clear();
    std::string formatLine;
    bool hasFormatLine = false;
    std::vector<std::string_view> fields;
    std::vector<double*> values;
    // Data rows are numbered from 1, as the columns' value arrays are indexed.
    std::int32_t row = 0;
    std::int32_t rowCount = 0;
    std::int32_t cols = 0;
    std::vector<TDataColumn*> columns;
    // Byte position just after the names line, the base of the row length check.
    std::uint64_t dataStart = 0;
    std::uint64_t lines = 0;

    // Values are written straight into the columns; they learn of it here.
    auto markColumns = [&columns] {
        for (TDataColumn* c : columns) c->MarkChanged();
    };
    auto readValue = [&](std::string_view field) {
        // Empty fields, and "000" in acquisition mode, store kEmptyValue, which WriteTextFile
        // writes back as nothing.
        if (field.empty() || (AcquisitionMode && field == "000")) return kEmptyValue;
        double v = 0.0;
        if (ParseValueField(field, separator, v)) return v;
        // Files made under another locale: the other separator from here on.
        separator = separator == ',' ? '.' : ',';
        if (ParseValueField(field, separator, v)) return v;
        throw EStrToFloatError(locale.AnsiToString(field) + " is not a valid float.");
    };

    try {
        std::string_view line;
        while (File.ReadLine(line)) {
            // Reports by bytes read every 4096 lines; CheckProgress may raise EOperationCancelled.
            if (++lines % kTextProgressLines == 0) CheckProgress(Progress, File.BytesRead(), File.FileSize());
            switch (state) {
                case TState::Header: {
                    const std::string_view t = Trimmed(line);
                    if (SameText(std::string(t), "--Column Format--")) {
                        // The line just before a section marker is dropped; in a file
                        // WriteTextFile made, the one before "--Column Format--" is its "Changed
                        // by Kelvix at" line, so re-saving does not pile these up.
                        if (!m_FileHeader.empty()) m_FileHeader.pop_back();
                        state = TState::FormatLine;
                    } else if (SameText(std::string(t), "--Data--")) {
                        if (!m_FileHeader.empty()) m_FileHeader.pop_back();
                        state = TState::Names;
                    } else {
                        m_FileHeader.push_back(locale.AnsiToString(line));
                    }
                    break;
                }
                // The single line after "--Column Format--" holds the formats; they are applied
                // after the loop, because the columns exist only once the names line is read.
                case TState::FormatLine:
                    formatLine.assign(line);
                    hasFormatLine = true;
                    state = TState::Header;
                    break;
                case TState::Names: {
                    SplitFields(line, AcquisitionMode, fields);
                    // Blank lines before the names are skipped.
                    if (fields.empty()) break;
                    cols = static_cast<std::int32_t>(fields.size());
                    // The names line fixes the column count: one column per field.
                    FDataColumns->SetColCount(cols);
                    for (std::int32_t c = 1; c <= cols; ++c) {
                        TDataColumn* column = FDataColumns->GetColumnByIndex(c);
                        column->SetName(locale.AnsiToString(fields[static_cast<std::size_t>(c) - 1]));
                        columns.push_back(column);
                    }
                    rowCount = FDataColumns->RowCount();
                    values.assign(columns.size(), nullptr);
                    // Raw pointers into the columns' values let rows be stored without a call per
                    // cell; they must be fetched again whenever rows are added.
                    for (std::size_t c = 0; c < columns.size(); ++c) values[c] = columns[c]->ValuesAsDouble().data();
                    dataStart = File.BytesRead();
                    state = TState::Rows;
                    break;
                }
                case TState::Rows: {
                    TRowTag tag = TRowTag::rtNone;
                    // A leading '#' marks a masked row and the marked-row sign a marked one;
                    // either is removed before splitting.
                    if (!line.empty() && line.front() == '#') {
                        tag = TRowTag::rtMasked;
                        line.remove_prefix(1);
                    } else if (!marker.empty() && line.starts_with(marker)) {
                        tag = TRowTag::rtMarked;
                        line.remove_prefix(marker.size());
                    }
                    SplitFields(line, AcquisitionMode, fields);
                    // Blank data lines are skipped and take no row number.
                    if (fields.empty()) break;
                    ++row;
                    if (row > rowCount) {
                        // Every value of a row ends with a tab or the line
                        // break, so the lines read so far must hold their rows
                        // at a byte per column; the growth sizes every column,
                        // and a damaged names line must not multiply it.
                        const std::uint64_t dataBytes = File.BytesRead() - dataStart;
                        // Example: 4 columns need at least 3 bytes per row, so row 10 needs 30
                        // bytes after the names line; with fewer the file is rejected instead of
                        // growing every column.
                        if (static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(cols - 1) > dataBytes) {
                            throw EReadError("Stream read error: data row " + std::to_string(row) + " is too short for " +
                                             std::to_string(cols) + " columns");
                        }
                        FDataColumns->AddRows(kTextRowGrowth);
                        rowCount = FDataColumns->RowCount();
                        // AddRows may move the value arrays, so every pointer is fetched again.
                        for (std::size_t c = 0; c < columns.size(); ++c) values[c] = columns[c]->ValuesAsDouble().data();
                    }
                    // Extra fields are ignored, and missing ones leave those cells as they were.
                    const std::size_t n = std::min(fields.size(), columns.size());
                    for (std::size_t c = 0; c < n; ++c) values[c][row] = readValue(fields[c]);
                    if (tag != TRowTag::rtNone) FDataColumns->SetRowTag(row, tag);
                    break;
                }
            }
        }
        // Runs on both paths so the columns learn of values already stored even when reading
        // fails.
        markColumns();
    } catch (...) {
        markColumns();
        throw;
    }
    // Final report at the full file size.
    CheckProgress(Progress, File.FileSize(), File.FileSize());

    if (hasFormatLine) {
        SplitFields(formatLine, AcquisitionMode, fields);
        // Fields beyond the column count are ignored; columns count from 1, fields from 0.
        const std::size_t n = std::min(fields.size(), static_cast<std::size_t>(ColCount()));
        for (std::size_t c = 0; c < n; ++c) {
            FDataColumns->SetFormatString(static_cast<std::int32_t>(c) + 1, locale.AnsiToString(fields[c]));
        }
    }
}

void TGridData::WriteTextFile(TStream& Stream, IProgress* Progress) const
{
    const IUserLocale& locale = UserLocale();
    const char separator = locale.DecimalSeparator();
    std::string out;
    // Output is built in a buffer and written in pieces of about 1 MiB, so large files take few
    // stream writes.
    constexpr std::size_t kFlushSize = 1 << 20;
    out.reserve(kFlushSize + 4096);
    auto flush = [&] {
        Stream.Write(out.data(), out.size());
        out.clear();
    };
    auto line = [&](const std::string& text) {
        // Each line is converted to the file's single-byte encoding and ended with CR LF.
        out += locale.StringToAnsi(text);
        out += "\r\n";
    };

    // A loaded file keeps its first two header lines; a new document gets a fresh two-line header.
    if (!m_FileHeader.empty()) {
        for (std::size_t i = 0; i < std::min<std::size_t>(2, m_FileHeader.size()); ++i) line(m_FileHeader[i]);
    } else {
        line("Created by Kelvix");
        line("Time : " + DateTimeNowText());
    }
    // Five blank lines, then the "Changed by" line that DataFileVersion searches for and
    // ReadTextLines drops before the format line.
    for (int i = 0; i < 5; ++i) line(" ");
    line("Changed by Kelvix at " + DateTimeNowText());
    line("--Column Format--");
    std::string formats;
    // Every format, the last included, is followed by a tab; the reader adds no field for the
    // empty piece after the last tab.
    for (std::int32_t c = 1; c <= ColCount(); ++c) formats += FDataColumns->GetFormatString(c) + "\t";
    line(formats);
    line("--Data--");
    line(FDataColumns->GetFileLineHeader());

    const std::string marker = locale.StringToAnsi("\xC2\xA4");
    // One attribute byte per data row, indexed by row number.
    const std::span<const std::uint8_t> tags = FDataColumns->RowAttributes();
    std::vector<const double*> values;
    for (std::int32_t c = 1; c <= ColCount(); ++c) values.push_back(Column(c).ValuesAsDouble().data());
    char number[kValueTextCapacity];
    const std::int32_t rows = DataRowCount();
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::uint8_t tag = tags[static_cast<std::size_t>(r)];
        // Masked wins over marked when a row has both.
        if ((tag & kRowTagMasked) != 0) out += '#';
        else if ((tag & kRowTagMarked) != 0) out += marker;
        for (std::size_t c = 0; c < values.size(); ++c) {
            if (c > 0) out += '\t';
            const double v = values[c][r];
            // Empty values write nothing between the tabs, which the reader stores as empty again.
            if (!IsEmptyValue(v)) out.append(number, FormatValueGeneral15(v, separator, number));
        }
        out += "\r\n";
        if (out.size() >= kFlushSize) flush();
        // Progress here counts rows, not bytes, every 4096 rows.
        if (r % kTextProgressLines == 0) CheckProgress(Progress, static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(rows));
    }
    flush();
    CheckProgress(Progress, static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(rows));
}

// ---- Saving and closing ------------------------------------------------------------------

bool TGridData::Save(IPromptService* SaveDialog)
{
    // A null dialog falls back to the program's prompt service for the questions here; SaveAs
    // still receives the null.
    IPromptService& ask = SaveDialog != nullptr ? *SaveDialog : Prompts();
    const std::string ext = ExtractFileExt(FFileName);
    // Old model data files are saved as ".ktd" through SaveAs, which proposes the changed name; if
    // that fails or is cancelled the old name is restored.
    if (SameText(ext, ".kmd")) {
        const TModalResult answer = ask.ShowMessage(TMessageKind::Warning,
                                                    "You are saving an old model data file. Kelvix now saves model settings with data in \r\n"
                                                    "ordinary data files and therefore needs to change file extension to \".ktd\".",
                                                    TMessageButtons::OkCancel);
        if (answer != TModalResult::Ok) return false;
        const std::string oldFileName = FFileName;
        FFileName = ChangeFileExt(FFileName, ".ktd");
        const bool saved = SaveAs(SaveDialog);
        if (!saved) FFileName = oldFileName;
        return saved;
    }
    // Files of the acquisition program and other instruments' exports are
    // never overwritten.
    if (SameText(ext, ".ksd") || SameText(ext, ".ksod") || IsForeignTableExt(ext)) return SaveAs(SaveDialog);
    // A document with no file name, such as one loaded from a temporary file, asks for one.
    if (TrimText(FFileName).empty()) return SaveAs(SaveDialog);

    // The text form keeps neither notes nor model settings, so a change to them asks first: Yes
    // switches to binary, No saves text without them, Cancel saves nothing.
    if (FFileFormat.Version == 1 && (FNotes->Modified() || FModelSettingsChanged)) {
        const TModalResult answer =
            ask.ShowMessage(TMessageKind::Warning,
                            "Notes and/or model settings has been modified but cannot be saved using ASCII file format. Do you want to "
                            "switch to binary file format?",
                            TMessageButtons::YesNoCancel);
        if (answer == TModalResult::Cancel) return false;
        if (answer == TModalResult::Yes) FFileFormat.Version = 2;
    }
    const bool saved = SaveData(nullptr, FFileFormat.Version);
    // Only a successful save clears the change state.
    if (saved) SetNotChanged();
    return saved;
}

bool TGridData::SaveAs(IPromptService* SaveDialog)
{
    if (SaveDialog == nullptr) {
        Prompts().ShowError("Failed to save data");
        return false;
    }
    TFileDialogOptions options;
    options.Filter = "Binary Data (*.ktd)|*.ktd|ASCII Data (*.ktd)|*.ktd";
    options.FilterIndex = 1;
    options.DefaultExt = "ktd";
    options.OverwritePrompt = true;
    // A document named apart from its file (each sensor of a split file,
    // each run of a multi-sensor file) proposes its own name, so that the
    // parts of one file are not saved over each other.
    const std::string fileName = ExtractNameOnly(FFileName);
    // A document whose name differs from its file proposes its name. Example: file "run.ktd" with
    // name "Sensor 2" proposes "Sensor 2.ktd"; a document with no file name proposes just ".ktd".
    const std::string proposed = fileName.empty() || TrimText(FName).empty() ? fileName : FName;
    options.FileName = proposed + ".ktd";
    TFileDialogResult result;
    if (!SaveDialog->SaveFileDialog(options, result) || result.FileNames.empty()) return false;

    const std::string& chosen = result.FileNames.front();
    FFileFormat.FileType = TKFileType::kftKelvixData;
    // Filter 2 is the ASCII entry, text version 1; any other index saves binary.
    FFileFormat.Version = result.FilterIndex == 2 ? 1 : 2;
    FFileName = chosen;
    // From here on the document's name follows the chosen file.
    FName = ExtractNameOnly(chosen);
    const bool saved = SaveData(nullptr, FFileFormat.Version);
    if (saved) SetNotChanged();
    return saved;
}

bool TGridData::WriteDataFile(std::int32_t FileVersion)
{
    // The progress is owned here and ends when the method returns.
    const std::unique_ptr<IProgress> progress = ProgressService().Begin("Saving " + ExtractNameOnly(FFileName) + ExtractFileExt(FFileName));
    try {
        // A cancel leaves the temporary file uncommitted: the old file stays.
        TSafeFileWriter writer(FFileName);
        if (FileVersion == 2) {
            // The columns' values are nearly all of it.
            const std::uint64_t estimate = static_cast<std::uint64_t>(ColCount()) * (static_cast<std::uint64_t>(DataRowCount()) + 1) * 9 + 4096;
            TProgressStream counted(writer.Stream(), progress.get(), estimate);
            WriteFileHeader(counted);
            WriteBinaryBody(counted);
            // Once written the real size is known, so the total is set to it and reported as
            // complete.
            counted.SetTotal(static_cast<std::uint64_t>(counted.Position()));
            counted.Report();
        } else {
            WriteTextFile(writer.Stream(), progress.get());
        }
        // Only here does the temporary file replace FFileName, after everything was written.
        writer.Commit();
    } catch (const EOperationCancelled&) {
        // Cancel passes on so SaveData can tell it from a failure.
        throw;
    } catch (const std::exception&) {
        // Any other error drops the temporary file and returns false; the old file stays.
        return false;
    }
    return true;
}

bool TGridData::SaveData(TStream* FileStream, std::int32_t FileVersion)
{
    // Only 1 (text) and 2 (binary) exist; any other value raises before anything is written.
    if (FileVersion != 1 && FileVersion != 2) throw Exception("Unimplemented file version: " + std::to_string(FileVersion));
    if (FileStream != nullptr) {
        try {
            // A caller's stream gets only the body, with no file header or progress, and errors
            // become false without a message.
            WriteBinaryBody(*FileStream);
        } catch (const std::exception&) {
            return false;
        }
        // Settings written to the stream now count as saved settings.
        if (!FModelSettings.empty()) FHasSavedModelSettings = true;
        return true;
    }
    try {
        if (!WriteDataFile(FileVersion)) {
            Prompts().ShowError("Could not save file \"" + FFileName + "\"");
            return false;
        }
    } catch (const EOperationCancelled&) {
        return false;  // the user stopped it: no message, still changed
    }
    // Only the binary form carries model settings, so a text save leaves FHasSavedModelSettings as
    // it was.
    if (FileVersion == 2 && !FModelSettings.empty()) FHasSavedModelSettings = true;
    if (DocumentHooks().AddRecentDataFile) DocumentHooks().AddRecentDataFile(FFileName);
    return true;
}

bool TGridData::SaveDataAsBinary(TStream* FileStream) { return SaveData(FileStream, 2); }

bool TGridData::Close(IPromptService* SaveDialog, bool AskBeforeClose, bool RememberFileName)
{
    // An open editor's text is stored first, so that IsChanged takes it into account.
    CloseCellEditor();
    if (AskBeforeClose && IsChanged()) {
        IPromptService& ask = SaveDialog != nullptr ? *SaveDialog : Prompts();
        const std::string name = GetName();
        const std::string question = TrimText(name).empty() ? "Do you want to save before closing?"
                                                            : "Do you want to save changes made to \"" + name + "\" before closing?";
        switch (ask.AskYesNoCancel(question)) {
            case TModalResult::Yes:
                // A failed or cancelled save keeps the document open.
                if (!Save(SaveDialog)) return false;
                break;
            case TModalResult::No: break;
            // Cancel, or any other answer, keeps the document open.
            default: return false;
        }
    }
    if (RememberFileName && !FFileName.empty() && DocumentHooks().AddRecentDataFile) DocumentHooks().AddRecentDataFile(FFileName);
    // The form link and the view observer are dropped so that nothing notifies the closed window;
    // FClosingForm is true only while they are dropped.
    FClosingForm = true;
    m_Form.reset();
    FViewObserver = nullptr;
    FClosingForm = false;
    return true;
}

}  // namespace kelvix
