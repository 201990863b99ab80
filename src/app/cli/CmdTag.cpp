// kelvix-cli tag: marking, masking or clearing rows, as the data window's
// Mark Rows, Mask Rows and Make Rows Plain do.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliEdits.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "calc/undo/DataWindowOperations.h"
#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/undo/Undo.h"

namespace kelvix::cli {

// Sets, masks or clears the row tag on a range of rows in one document and saves it as a data
// file. The range comes either from --rows FIRST:LAST as the data window numbers rows, or from a
// --time range. For a time range, RowsInTime collects every run of adjacent window rows whose time
// falls inside it. Each run becomes one TChangeRowTag operation, applied through an undo stack
// from the last run to the first, before the document is saved.
const char* const kTagHelp =
    "Usage: kelvix-cli tag FILE (--mark | --mask | --plain)\n"
    "                      (--rows FIRST:LAST | --time FROM:TO) -o OUT.ktd [--text]\n"
    "\n"
    "Tags rows as the data window's Mark Rows, Mask Rows and Make Rows Plain\n"
    "do: masked rows are left out of formulas, fits and exports; marked rows\n"
    "are highlighted and can be shown alone. FILE opens as one document with\n"
    "all its sensors; the result is written as a data file (binary, or the\n"
    "text form with --text).\n"
    "\n"
    "--rows takes rows FIRST to LAST (1-based, inclusive) as the data window\n"
    "numbers them: all rows, unless the file keeps masked or marked rows hidden.\n"
    "--time takes every row whose time lies from FROM to TO (inclusive), in the\n"
    "time column's own unit as the data window shows it (the column the models\n"
    "know as time, such as \"Time_1\" or \"Time (min)\"; choose another with\n"
    "--time-column).\n"
    "\n"
    "A bad range, a time range that holds no row of the data, or an unknown\n"
    "column prints the reason, writes nothing and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --mark             tag the rows marked\n"
    "  --mask             tag the rows masked\n"
    "  --plain            take the tags off the rows\n"
    "  --rows FIRST:LAST  the rows to tag\n"
    "  --time FROM:TO     the rows to tag by their time\n"
    "  --time-column COL  the time column, by number or name\n"
    "  -o, --output OUT   the data file to write (.ktd)\n"
    "  --text             write the text form\n";

namespace {

std::int32_t TimeColumn(const TGridData& doc, const TArgs& args)
{
    // A named column is resolved by ReadColumns, which accepts a number or a name, and its first
    // result is used. Otherwise the first column whose modelling ID is "Time" is chosen.
    if (const auto named = args.Value("--time-column")) return ReadColumns(doc, {*named}).at(0);
    for (std::int32_t c = 1; c <= doc.ColCount(); ++c) {
        if (doc.DataColumns().GetColumnByIndex(c)->ModelingID() == "Time") return c;
    }
    throw Exception("the document has no column known as time; name it with --time-column");
}

// The runs of adjacent rows (as the window numbers them) whose time lies in
// the range; none when no row's does.
std::vector<std::pair<std::int32_t, std::int32_t>> RowsInTime(const TGridData& doc, std::int32_t col, double from, double to,
                                                              double& lowest, double& highest)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    // The extremes start reversed, so lowest stays above highest when no row has a time. RunTag
    // relies on this to leave the range text out of its message.
    lowest = HUGE_VAL;
    highest = -HUGE_VAL;
    const TDataColumns& columns = doc.DataColumns();
    // Rows are walked in window order, each mapped to its data row to read the value. Rows without
    // a value are skipped, so they break a run just as out-of-range rows do.
    for (std::int32_t g = 1; g <= doc.GridRowCount(); ++g) {
        const std::int32_t row = doc.GridRowToDataRow(g);
        if (!columns.GetHasValue(col, row)) continue;
        const double t = columns.GetValueAsDouble(col, row);
        // The extremes cover every row with a time, not only rows inside the range.
        lowest = std::min(lowest, t);
        highest = std::max(highest, t);
        if (t < from || t > to) continue;
        // A row continues the last run only if it directly follows it. For times 1, 2, 5, 3 and
        // range 1:3, the result is runs (1,2) and (4,4).
        if (!runs.empty() && runs.back().second == g - 1) {
            runs.back().second = g;
        } else {
            runs.emplace_back(g, g);
        }
    }
    return runs;
}

}  // namespace

int RunTag(const std::vector<std::string>& rawArgs)
{
    const TArgs args(ExpandShortOptions(rawArgs), {"--output", "--rows", "--time", "--time-column"},
                     {"--mark", "--mask", "--plain", "--text", "--help"});
    if (args.Flag("--help")) {
        std::cout << kTagHelp;
        return 0;
    }
    if (args.Positional().size() != 1) throw EUsage("tag needs one input file");
    // Exactly one of the three tag flags must be given; --plain means no tag.
    const int tags = int(args.Flag("--mark")) + int(args.Flag("--mask")) + int(args.Flag("--plain"));
    if (tags != 1) throw EUsage("tag needs one of --mark, --mask and --plain");
    const TRowTag tag = args.Flag("--mark") ? TRowTag::rtMarked : args.Flag("--mask") ? TRowTag::rtMasked : TRowTag::rtNone;
    const auto rowsText = args.Value("--rows");
    const auto timeText = args.Value("--time");
    // Exactly one range form must be given.
    if (bool(rowsText) == bool(timeText)) throw EUsage("tag needs either --rows FIRST:LAST or --time FROM:TO");
    if (args.Value("--time-column") && !timeText) throw EUsage("--time-column goes with --time");
    // The output file is checked before the input is opened, so a bad output fails early.
    const std::string out = OutputDataFile(args, "tag");

    auto docs = OpenDocuments(args.Positional()[0], false);
    TGridData& doc = *docs[0];
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    if (rowsText) {
        // A row range is always a single run.
        runs.push_back(ReadRowRange(doc, *rowsText, "--rows"));
    } else {
        const auto [from, to] = ReadNumberRange(*timeText, "--time");
        const std::int32_t col = TimeColumn(doc, args);
        double lowest = 0;
        double highest = 0;
        runs = RowsInTime(doc, col, from, to, lowest, highest);
        if (runs.empty()) {
            std::string message = "no row has a time within " + *timeText + " in column " + std::to_string(col) + " \"" + doc.GetColName(col) + "\"";
            // The observed time range is added only when some row had a time.
            if (lowest <= highest) message += ", whose times run from " + FloatToStr(lowest) + " to " + FloatToStr(highest);
            throw Exception(message);
        }
    }

    TCommandPrompts prompts;
    // The stack records the operations, and each one runs through RunOperation with the command's
    // prompts.
    TUndo undo;
    // From the bottom up: a run that hides its rows leaves the numbers of
    // the rows above it as they were.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        // TChangeRowTag receives the run's last row before its first.
        RunOperation(undo, std::make_unique<TChangeRowTag>(doc, tag, it->second, it->first), prompts);
    }
    // The same prompts serve the save, with --text choosing the text form.
    SaveDataFile(doc, out, args.Flag("--text"), prompts);
    return 0;
}

}  // namespace kelvix::cli
