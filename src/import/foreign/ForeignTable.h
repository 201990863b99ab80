#pragma once
// Measurements exported by other instruments' software: delimited text
// (".csv", ".tsv", ".txt") and workbooks (".xlsx"). A reader turns the file
// into a TForeignTable (numbers by column); recognition maps each column to
// a role (time, F or D of an overtone, temperature, ...); the builder makes
// a data document with the program's own column scheme from the two.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelvix {

class IProgress;
class TGridData;

enum class TForeignDelimiter : std::uint8_t { Auto, Comma, Semicolon, Tab, Space };
enum class TForeignDecimal : std::uint8_t { Auto, Point, Comma };

// What the cells of a column hold. Date and time kinds are stored as
// seconds: Date since 1970-01-01 00:00, TimeOfDay since midnight, DateTime
// since 1970-01-01 00:00 (no time zone: the instrument's local time).
enum class TForeignCellKind : std::uint8_t { Number, Text, Date, TimeOfDay, DateTime };

struct TForeignColumn {
    std::string Name;  // the header caption, trimmed; "" without a header line
    TForeignCellKind Kind = TForeignCellKind::Number;
    std::vector<double> Values;  // one per data row; NaN for a blank or unreadable cell
    std::size_t TextCells = 0;   // non-blank cells that could not be read as the column's kind
};

inline constexpr std::size_t kForeignPreviewRows = 20;

struct TForeignTable {
    std::vector<TForeignColumn> Columns;  // trailing columns that are empty in every row are dropped
    std::size_t RowCount = 0;             // data rows (every column has this many values)
    // How the file was read (the detected values when the options said Auto).
    TForeignDelimiter Delimiter = TForeignDelimiter::Comma;
    TForeignDecimal Decimal = TForeignDecimal::Point;
    std::int32_t HeaderLine = 0;  // 1-based line (or sheet row) of the header; 0 = none
    std::string Sheet;            // workbooks: the sheet read
    std::vector<std::string> Sheets;  // workbooks: every sheet, in workbook order
    // The cells of the first data rows as text (at most kForeignPreviewRows),
    // for the import dialog's preview.
    std::vector<std::vector<std::string>> PreviewRows;
};

struct TForeignReadOptions {
    TForeignDelimiter Delimiter = TForeignDelimiter::Auto;
    TForeignDecimal Decimal = TForeignDecimal::Auto;
    std::int32_t HeaderLine = -1;  // -1 detect; 0 no header; n: line n holds the header (data follows it)
    std::string Sheet;             // workbooks: "" = the first sheet
};

// What one column of the table becomes in the document.
enum class TForeignRole : std::uint8_t { Other, Skip, Time, Date, TimeOfDay, Frequency, Dissipation, Temperature };

// Date takes a Date or DateTime column; a Date column and a TimeOfDay
// column of the same sensor are added to give the time of each row.
struct TForeignColumnMap {
    TForeignRole Role = TForeignRole::Other;
    std::int32_t Sensor = 1;    // 1..k for every role but Other and Skip
    std::int32_t Overtone = 0;  // Frequency and Dissipation: 1, 3, 5, ...
    double TimeFactor = 1.0;    // Time: seconds per unit of the column (60 for minutes)
    bool operator==(const TForeignColumnMap&) const = default;
};

struct TForeignImportOptions {
    TForeignReadOptions Read;
    // One entry per table column, used as it stands (the import dialog's
    // choice); empty = the recognised mapping.
    std::vector<TForeignColumnMap> Mapping;
    // Applied over the recognised mapping: a column (its header caption,
    // compared without regard to case, or its 1-based number) and a map text
    // as ParseForeignMapText reads it (kelvix-cli import --map "f3 [Hz]=F3").
    std::vector<std::pair<std::string, std::string>> MapOverrides;
};

// ---- readers (ForeignReaders: delimited text in DelimitedReader.cpp,
// workbooks in XlsxReader.cpp) ------------------------------------------------
//
// Both read at most MaxRows data rows (0 = all), report the bytes (or rows)
// read to Progress and throw EOperationCancelled when it cancels. Any
// unreadable, empty or damaged file throws kelvix::Exception with a message
// for the user that names what is wrong (never a library's text).

bool IsDelimitedTextFile(const std::string& fileName);  // ".csv", ".tsv", ".txt", any case
bool IsWorkbookFile(const std::string& fileName);       // ".xlsx", any case
inline bool IsForeignTableFile(const std::string& fileName) { return IsDelimitedTextFile(fileName) || IsWorkbookFile(fileName); }

TForeignTable ReadDelimitedFile(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows,
                                IProgress* progress);
// The same from text already in memory (tests, fuzzing, pasted text).
TForeignTable ReadDelimitedText(const std::string& text, const TForeignReadOptions& options, std::size_t maxRows,
                                IProgress* progress);

std::vector<std::string> ListWorkbookSheets(const std::string& fileName);
TForeignTable ReadWorkbookFile(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows,
                               IProgress* progress);

// By extension.
TForeignTable ReadForeignTable(const std::string& fileName, const TForeignReadOptions& options, std::size_t maxRows,
                               IProgress* progress);

// ---- recognition and the document (ForeignColumns.cpp) ---------------------

// From the captions and the values: time (with its unit), date and time of
// day, F and D per sensor and overtone (by number in the caption, or by a
// running index whose overtone follows from the ratio to the fundamental),
// temperature; everything else Other.
std::vector<TForeignColumnMap> RecognizeForeignColumns(const TForeignTable& table);

// The recognised mapping with the options' overrides applied (or the
// options' full mapping), checked: contradictions (two columns for the same
// F or D, no time and no date/time columns with F or D, a map text that
// cannot be read, an override naming no column) throw kelvix::Exception
// with a clear message.
std::vector<TForeignColumnMap> ResolveForeignMapping(const TForeignTable& table, const TForeignImportOptions& options);

// "Time", "Time [min]", "Date", "Time of day", "F3", "D5", "S2:F3",
// "Temperature", "S2:Temperature", "Other", "Skip"; the reader takes the same
// texts, any case ("f3", "d 5", "time [h]", "t [s]").
std::string ForeignMapText(const TForeignColumnMap& map);
bool ParseForeignMapText(const std::string& text, TForeignColumnMap& map);

// Fills the (empty) document: "Time_1" in seconds, "F_1:n" and "D_1:n"
// (scale n and 1E-6; offsets so that absolute values show as shifts from the
// first row), temperature, the other columns under their captions; tagged
// for modelling. Several sensors give sensors 1..k.
void BuildForeignDocument(TGridData& document, const TForeignTable& table, const std::vector<TForeignColumnMap>& mapping);

// ---- the whole import (ForeignImport.cpp) ------------------------------------

// Chooses the options for one file before it is read: the windowed program
// shows the import dialog, kelvix-cli passes its command line. False means
// the user cancelled. Unset: detection and recognition decide alone.
struct TForeignImportHooks {
    std::function<bool(const std::string& fileName, TForeignImportOptions& options)> ChooseOptions;
};
TForeignImportHooks& ForeignImportHooks();

// Reads, maps and builds into the document (the data document's reader for
// these files).
void ImportForeignFile(TGridData& document, const std::string& fileName, const TForeignImportOptions& options,
                       IProgress* progress);

// Hands the data document the reader of these files (DocumentHooks); the
// options come from ForeignImportHooks. Called with the acquisition readers.
void RegisterForeignImport();

}  // namespace kelvix
