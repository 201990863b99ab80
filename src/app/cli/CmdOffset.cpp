// kelvix-cli offset: zeroing columns at a baseline, as Offset Columns does.

#include <iostream>
#include <memory>
#include <set>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliEdits.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "calc/tools/RowOffsetForm.h"
#include "core/base/Errors.h"
#include "core/undo/Undo.h"

namespace kelvix::cli {

// Runs the offset command by driving the same row-offset operation the data window uses. It opens
// the file as one unsplit document, then resolves the baseline rows and the columns. Every chosen
// column must yield a baseline mean before anything runs, so a failure writes nothing. It then
// selects the baseline rows across all columns and runs TRowOffset under an undo record, with a
// dialog callback that ticks the chosen columns. The changed document is written through
// SaveDataFile.
const char* const kOffsetHelp =
    "Usage: kelvix-cli offset FILE --rows FIRST:LAST [--columns COLS] -o OUT.ktd [--text]\n"
    "\n"
    "Zeroes columns at a baseline, as the data window's Offset Columns does:\n"
    "each chosen column's mean over rows FIRST to LAST (1-based, inclusive,\n"
    "counting the cells that have a value) is subtracted from every value of\n"
    "the column. Rows are numbered as the data window numbers them: all rows,\n"
    "unless the file keeps masked or marked rows hidden; shown masked rows\n"
    "count in the mean as they do in the window. The stored quantities stay;\n"
    "the columns' offsets change, and the change is one undoable step.\n"
    "FILE opens as one document with all its sensors; the result is written as\n"
    "a data file (binary, or the text form with --text).\n"
    "\n"
    "Columns: by default the frequency and dissipation shift columns (those the\n"
    "models know as F and D by their names, such as \"F_1:3\" or \"D3 (1E-6)\");\n"
    "a default column without a value in the baseline rows is left as it is.\n"
    "--columns names them instead by number or name, comma-separated or with\n"
    "the option repeated; such a column must have a value in the baseline.\n"
    "\n"
    "A bad range, an unknown column or a column without a baseline prints the\n"
    "reason, writes nothing and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --rows FIRST:LAST  the baseline rows\n"
    "  --columns COLS     the columns to offset (numbers or names)\n"
    "  -o, --output OUT   the data file to write (.ktd)\n"
    "  --text             write the text form\n";

namespace {

// A column counts as a frequency or dissipation shift when its model type is 1 and its modelling
// ID has at least two characters and starts with F or D. "F3" qualifies; a bare "F" does not.
bool IsShiftColumn(const TGridData& doc, std::int32_t col)
{
    const TDataColumn& column = *doc.DataColumns().GetColumnByIndex(col);
    const std::string& id = column.ModelingID();
    return column.ModelType() == 1 && id.size() >= 2 && (id[0] == 'F' || id[0] == 'D');
}

}  // namespace

// Returns 0 after writing the file; bad input is thrown as EUsage or Exception.
int RunOffset(const std::vector<std::string>& rawArgs)
{
    const TArgs args(ExpandShortOptions(rawArgs), {"--output", "--rows", "--columns"}, {"--text", "--help"});
    if (args.Flag("--help")) {
        std::cout << kOffsetHelp;
        return 0;
    }
    if (args.Positional().size() != 1) throw EUsage("offset needs one input file");
    const auto rowsText = args.Value("--rows");
    if (!rowsText) throw EUsage("offset needs the baseline rows: --rows FIRST:LAST");
    // The output file is settled before the input is opened, so output errors come before any
    // reading.
    const std::string out = OutputDataFile(args, "offset");

    // false keeps all sensors in one document, which is why only docs[0] is used.
    auto docs = OpenDocuments(args.Positional()[0], false);
    TGridData& doc = *docs[0];
    const auto [first, last] = ReadRowRange(doc, *rowsText, "--rows");

    std::vector<std::int32_t> cols;
    const std::vector<std::string> named = args.Values("--columns");
    if (!named.empty()) {
        cols = ReadColumns(doc, named);
        for (const std::int32_t c : cols) {
            // A named column without any value in the baseline is an error, since no mean can be
            // formed for it.
            if (!TRowOffsetForm::MeanOfGridRows(doc, c, first, last)) {
                throw Exception("column " + std::to_string(c) + " \"" + doc.GetColName(c) + "\" has no value in rows " + *rowsText);
            }
        }
    } else {
        for (std::int32_t c = 1; c <= doc.ColCount(); ++c) {
            // Default shift columns without a baseline value are skipped silently; an error is
            // raised only if none remains.
            if (IsShiftColumn(doc, c) && TRowOffsetForm::MeanOfGridRows(doc, c, first, last)) cols.push_back(c);
        }
        if (cols.empty()) {
            throw Exception("no frequency or dissipation column has a value in rows " + *rowsText + "; name the columns with --columns");
        }
    }

    TCommandPrompts prompts;
    // The baseline rows selected as the user selects them in the window.
    doc.SetGridSelection({1, first, doc.ColCount(), last});
    // The set gives the dialog callback a lookup by column number.
    const std::set<std::int32_t> chosen(cols.begin(), cols.end());
    // The callback stands in for the user: it includes a form item only when its column was
    // chosen, then returns what ConfirmOffset returns.
    TRowOffsetDialog dialog([&chosen](TRowOffsetForm& form) {
        for (TRowOffsetItem& item : form.Items()) item.Include = chosen.count(item.Col) != 0;
        return form.ConfirmOffset();
    });
    TUndo undo;
    // The offset runs as an operation recorded in undo, and the same prompts object is then passed
    // to the save.
    RunOperation(undo, std::make_unique<TRowOffset>(doc, dialog), prompts);
    SaveDataFile(doc, out, args.Flag("--text"), prompts);
    return 0;
}

}  // namespace kelvix::cli
