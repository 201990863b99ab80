// kelvix-cli import: another instrument's export (delimited text or a work
// book) as a data file of this program.

#include <filesystem>
#include <iostream>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliForeign.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "app/cli/Json.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "import/foreign/ForeignTable.h"

namespace kelvix::cli {

// Runs the import command: it turns the options into a TForeignImportOptions and reads the foreign
// table once itself to resolve the column mapping, so contradictory roles throw before any
// document is built. It then swaps the ChooseOptions hook, so the shared document-opening path
// gets those same options without asking. A scope guard puts the hook back even when opening or
// saving throws. Each resulting document is saved to its own path, and a JSON report combines the
// table reading, the per-column mapping and the written columns. The info command reuses
// WriteForeignReading and WriteForeignColumns, and this file reuses WriteDataColumn from info.
const char* const kImportHelp =
    "Usage: kelvix-cli import FILE -o OUT.ktd [options]\n"
    "\n"
    "Reads another instrument's export (.csv, .tsv, .txt, .xlsx), recognises its\n"
    "columns (time, frequency and dissipation per overtone, temperature) and\n"
    "writes the data document to OUT.ktd. Prints the columns read and the\n"
    "columns written as JSON. Nothing is written when the file cannot be read\n"
    "or its columns contradict each other.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.ktd   the data file to write\n"
    "  --delimiter D          auto (default), comma, semicolon, tab or space\n"
    "  --decimal D            auto (default), point or comma\n"
    "  --header N             the line of the column captions (0: none; default:\n"
    "                         found in the file)\n"
    "  --sheet NAME           work books: the sheet to read (default: the first)\n"
    "  --map \"COLUMN=ROLE\"    the role of a column, by caption (any case) or\n"
    "                         number: Time, \"Time [min]\", \"Time [h]\", Date,\n"
    "                         \"Time of day\", F3, D5, Temperature, Other, Skip;\n"
    "                         \"S2:F3\" for sensor 2. May be repeated.\n"
    "  --split                when the file gives one document per sensor, write\n"
    "                         OUT_S1.ktd, OUT_S2.ktd, ...\n"
    "  --text                 write the text form of the data file\n";

namespace {

// Choice returns a word's position here and RunImport casts that position to TForeignDelimiter, so
// this order decides which enumerator each word selects. "auto" at 0 is also the result when the
// option is absent.
const char* const kDelimiterWords[] = {"auto", "comma", "semicolon", "tab", "space"};
// Positions are cast to TForeignDecimal in the same way, so "auto" at 0 is the default.
const char* const kDecimalWords[] = {"auto", "point", "comma"};

// Needs an exact, case-sensitive match. Otherwise it throws EUsage listing every accepted word,
// e.g. "--decimal dot" fails with "--decimal must be one of auto, point, comma, not "dot"".
template <std::size_t N>
std::size_t Choice(const TArgs& args, const std::string& name, const char* const (&words)[N])
{
    const auto value = args.Value(name);
    if (!value) return 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (*value == words[i]) return i;
    }
    std::string list;
    for (std::size_t i = 0; i < N; ++i) list += (i ? ", " : "") + std::string(words[i]);
    throw EUsage(name + " must be one of " + list + ", not \"" + *value + "\"");
}

// Inserts "_S" and the sensor number before the extension and keeps the directory: "data/run.ktd"
// with sensor 2 becomes "data/run_S2.ktd".
std::string WithSensor(const std::string& out, std::size_t sensor)
{
    const std::filesystem::path path(out);
    return (path.parent_path() / (path.stem().string() + "_S" + std::to_string(sensor) + path.extension().string())).string();
}

}  // namespace

// Maps an enumerator back to its option word by its integer value, the same position Choice
// produced from the word.
const char* ForeignDelimiterWord(TForeignDelimiter delimiter) { return kDelimiterWords[static_cast<int>(delimiter)]; }
const char* ForeignDecimalWord(TForeignDecimal decimal) { return kDecimalWords[static_cast<int>(decimal)]; }

// The return after the switch gives "text" for any value the switch does not list, so every column
// gets a kind word.
const char* ForeignKindWord(TForeignCellKind kind)
{
    switch (kind) {
        case TForeignCellKind::Number:
            return "number";
        case TForeignCellKind::Text:
            return "text";
        case TForeignCellKind::Date:
            return "date";
        case TForeignCellKind::TimeOfDay:
            return "time_of_day";
        case TForeignCellKind::DateTime:
            return "date_time";
    }
    return "text";
}

// Writes one object per table column, numbered from 1 like a --map column number. Role, sensor and
// overtone appear only when the mapping has an entry at that position.
void WriteForeignColumns(TJsonWriter& j, const TForeignTable& table, const std::vector<TForeignColumnMap>& mapping)
{
    j.Key("columns").BeginArray();
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        const TForeignColumn& column = table.Columns[c];
        j.BeginObject();
        j.Key("column").Integer(static_cast<std::int64_t>(c) + 1);
        j.Key("name").String(column.Name);
        j.Key("kind").String(ForeignKindWord(column.Kind));
        if (c < mapping.size()) {
            const TForeignColumnMap& map = mapping[c];
            // Other and Skip columns report sensor 0, since they are not measurements of any
            // sensor.
            const bool measured = map.Role != TForeignRole::Other && map.Role != TForeignRole::Skip;
            j.Key("role").String(ForeignMapText(map));
            j.Key("sensor").Integer(measured ? map.Sensor : 0);
            j.Key("overtone").Integer(map.Overtone);
        }
        // The column's TextCells count is reported as its unreadable cells.
        j.Key("unreadable_cells").Integer(static_cast<std::int64_t>(column.TextCells));
        j.EndObject();
    }
    j.EndArray();
}

// Reports how the table was read. The sheet fields are written only when the table lists sheets,
// and then with the sheet that was read.
void WriteForeignReading(TJsonWriter& j, const TForeignTable& table)
{
    j.Key("delimiter").String(ForeignDelimiterWord(table.Delimiter));
    j.Key("decimal").String(ForeignDecimalWord(table.Decimal));
    j.Key("header_line").Integer(table.HeaderLine);
    if (!table.Sheets.empty()) {
        j.Key("sheet").String(table.Sheet);
        j.Key("sheets").BeginArray();
        for (const std::string& sheet : table.Sheets) j.String(sheet);
        j.EndArray();
    }
    j.Key("rows").Integer(static_cast<std::int64_t>(table.RowCount));
}

// Returns 0 on success. Every failure leaves as a thrown EUsage or Exception, and usage errors are
// raised before the input is touched.
int RunImport(const std::vector<std::string>& rawArgs)
{
    // The first list names the options that take a value and the second the flags;
    // ExpandShortOptions is applied before parsing, and only the long names are looked up below.
    const TArgs args(ExpandShortOptions(rawArgs), {"--output", "--delimiter", "--decimal", "--header", "--sheet", "--map"},
                     {"--split", "--text", "--help"});
    if (args.Flag("--help")) {
        std::cout << kImportHelp;
        return 0;
    }
    if (args.Positional().size() != 1) throw EUsage("import needs one input file (and -o OUT.ktd)");
    const std::string in = args.Positional()[0];
    const auto out = args.Value("--output");
    if (!out) throw EUsage("import needs an output file: -o OUT.ktd");
    if (OutputKind(*out) != TOutputKind::Ktd) throw EUsage("the output of import must end in .ktd");
    if (!IsForeignTableFile(in)) throw EUsage("import reads .csv, .tsv, .txt and .xlsx files");

    TForeignImportOptions options;
    options.Read.Delimiter = static_cast<TForeignDelimiter>(Choice(args, "--delimiter", kDelimiterWords));
    options.Read.Decimal = static_cast<TForeignDecimal>(Choice(args, "--decimal", kDecimalWords));
    // Defaults to -1 when --header is absent; given values must lie in 0..1000000.
    options.Read.HeaderLine = static_cast<std::int32_t>(args.Integer("--header", -1, 0, 1000000));
    if (const auto sheet = args.Value("--sheet")) options.Read.Sheet = *sheet;
    for (const std::string& map : args.Values("--map")) {
        // Captions may hold "=", roles never do.
        const std::size_t equals = map.rfind('=');
        // Rejects a map without "=", with an empty column ("=F3") or with an empty role ("Time=").
        // Because the last "=" splits, "a=b=F3" maps the column captioned "a=b" to F3.
        if (equals == std::string::npos || equals == 0 || equals + 1 == map.size()) {
            throw EUsage("--map takes \"COLUMN=ROLE\", not \"" + map + "\"");
        }
        options.MapOverrides.emplace_back(map.substr(0, equals), map.substr(equals + 1));
    }

    // The document path asks for the options once per file; the table and
    // the mapping it will use are read here for the report, and a
    // contradiction is told before anything is built.
    if (!std::filesystem::exists(in)) throw Exception("File \"" + in + "\" does not exist");
    // This reading serves the report and the early check; the documents are built later by
    // OpenDocuments from the file again.
    const TForeignTable table = ReadForeignTable(in, options.Read, 0, nullptr);
    // Throws on contradictory roles, before the hook is changed or anything is written.
    const std::vector<TForeignColumnMap> mapping = ResolveForeignMapping(table, options);

    // The hook's previous value is kept so the guard below can reinstate it.
    const auto previous = ForeignImportHooks().ChooseOptions;
    // The destructor reinstates the previous hook on every exit from RunImport, including throws
    // from OpenDocuments or SaveDocument. The lambda below captures the local options by
    // reference, so it must not stay installed past this frame.
    struct TRestore {
        decltype(ForeignImportHooks().ChooseOptions) Hook;
        ~TRestore() { ForeignImportHooks().ChooseOptions = Hook; }
    } restore{previous};
    // Answers every options request with the command-line options and reports success, ignoring
    // the file name it is given.
    ForeignImportHooks().ChooseOptions = [&options](const std::string&, TForeignImportOptions& chosen) {
        chosen = options;
        return true;
    };
    // With --split a file can give several documents; without it one is expected.
    auto docs = OpenDocuments(in, args.Flag("--split"));

    TOutputOptions output;
    output.TextForm = args.Flag("--text");
    std::vector<std::string> written;
    for (std::size_t d = 0; d < docs.size(); ++d) {
        // A single document goes to OUT as given. With several, each gets the suffix of its
        // 1-based position, so three documents give OUT_S1.ktd, OUT_S2.ktd and OUT_S3.ktd; written
        // keeps the paths for the report.
        written.push_back(docs.size() == 1 ? *out : WithSensor(*out, d + 1));
        SaveDocument(*docs[d], written.back(), output);
    }

    // The report is assembled and printed only after every save has succeeded.
    TJsonWriter j;
    j.BeginObject();
    j.Key("file").String(in);
    WriteForeignReading(j, table);
    WriteForeignColumns(j, table, mapping);
    j.Key("documents").BeginArray();
    for (std::size_t d = 0; d < docs.size(); ++d) {
        const TDataColumns& cols = docs[d]->DataColumns();
        j.BeginObject();
        j.Key("output").String(written[d]);
        j.Key("rows").Integer(cols.RowCount());
        j.Key("columns").BeginArray();
        // Columns are indexed from 1 to ColCount inclusive.
        for (std::int32_t c = 1; c <= cols.ColCount(); ++c) WriteDataColumn(j, *cols.GetColumnByIndex(c));
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    std::cout << j.Text() << '\n';
    return 0;
}

}  // namespace kelvix::cli
