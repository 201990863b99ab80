// kelvix-cli formula: a column formula applied to a document.

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/cli/CliArgs.h"
#include "app/cli/CliOutput.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliEdits.h"
#include "app/cli/Commands.h"
#include "calc/formula/CalcFormula.h"
#include "calc/undo/DataWindowOperations.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/undo/Undo.h"

namespace kelvix::cli {

// Printed unchanged by --help; the option names must match those given to TArgs in RunFormula.
const char* const kFormulaHelp =
    "Usage: kelvix-cli formula FILE FORMULA -o OUT.ktd [--text] [--rows FIRST:LAST]\n"
    "\n"
    "Computes a column formula such as \"C3=C1*C2\" (columns numbered from 1) on\n"
    "the document FILE opens as, all sensors in one document, and writes it as a\n"
    "data file (binary, or the text form with --text). Every row is computed, or\n"
    "rows FIRST to LAST with --rows; masked rows and rows where a referenced\n"
    "column has no value keep their cells.\n"
    "When the formula is refused, or fails on a row (division by zero, logarithm\n"
    "or root of a negative number, overflow), the message is printed, nothing is\n"
    "written and the exit status is 1.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT   the data file to write (.ktd)\n"
    "  --text             write the text form\n"
    "  --rows FIRST:LAST  compute only these rows (1-based, inclusive)\n"
    "  --add-column NAME  first add a column NAME after the last one; a FORMULA\n"
    "                     without \"=\" then computes into it (\"C2*1000\")\n";

namespace {

// Messages of the operation become the command's error; there is nobody
// to answer a question.
class TErrorCollector : public IPromptService {
public:
    // Registers itself as the prompt service for its lifetime; copying is deleted so only one
    // object unregisters. In RunFormula it is declared before the undo stack, so it outlives the
    // operations.
    TErrorCollector() { SetPrompts(this); }
    ~TErrorCollector() override { SetPrompts(nullptr); }
    TErrorCollector(const TErrorCollector&) = delete;
    TErrorCollector& operator=(const TErrorCollector&) = delete;

    // Only error messages are kept; a message with only an Ok button is answered Ok and any
    // question is answered Cancel, so no operation waits for a reply.
    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override
    {
        if (kind == TMessageKind::Error) Errors.push_back(text);
        return buttons == TMessageButtons::Ok ? TModalResult::Ok : TModalResult::Cancel;
    }
    // File dialogs always report that no file was chosen.
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}

    std::vector<std::string> Errors;
};

// Feeds the operation a fixed formula text; success and failure are reported through the prompt
// service, so these callbacks do nothing, and no plots are updated.
class TCommandLineFormula : public IFormulaWindow {
public:
    explicit TCommandLineFormula(std::string Text) : FText(std::move(Text)) {}
    std::string FormulaText() const override { return FText; }
    void FormulaSucceeded() override {}
    void FormulaFailed() override {}
    bool AutomaticallyUpdatePlots() const override { return false; }

private:
    std::string FText;
};

void SelectRows(TGridData& doc, const std::string& range)
{
    // For example, "5:10" selects all columns of rows 5 to 10; LAST may not exceed the document's
    // grid row count.
    const std::size_t colon = range.find(':');
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (colon == std::string::npos || !TryStrToInt(range.substr(0, colon), first) || !TryStrToInt(range.substr(colon + 1), last)) {
        throw EUsage("--rows needs FIRST:LAST, as in 5:10");
    }
    if (first < 1 || last < first || last > doc.GridRowCount()) {
        throw EUsage("--rows must lie within 1:" + std::to_string(doc.GridRowCount()) + " with FIRST <= LAST");
    }
    // Whole rows selected, as a user limits a formula to some rows.
    doc.SetGridSelection({1, first, doc.ColCount(), last});
}

// Appends the column as Data, Add Columns and a typed name do; returns the
// formula to run, computing into the new column when it names no result.
std::string AddResultColumn(TGridData& doc, TUndo& undo, const std::string& name, const std::string& formula,
                            const std::vector<std::string>& errors)
{
    // For example, with 4 columns, name "mW" and formula "C2*1000", column 5 is added and
    // "C5=C2*1000" is returned; a formula containing '=' anywhere is returned unchanged.
    if (TrimText(name).empty()) throw EUsage("--add-column needs a column name");
    const std::int32_t col = doc.ColCount() + 1;
    undo.AddOperation(std::make_unique<TAddCols>(doc, 1, col));
    undo.AddOperation(std::make_unique<TColsFormat>(doc, 0, name, col));
    // Errors collected while adding or naming the column stop the command here.
    if (!errors.empty()) throw Exception(errors.front());
    if (formula.find('=') != std::string::npos) return formula;
    return "C" + std::to_string(col) + "=" + formula;
}

}  // namespace

int RunFormula(const std::vector<std::string>& rawArgs)
{
    const TArgs args(ExpandShortOptions(rawArgs), {"--output", "--rows", "--add-column"}, {"--text", "--help"});
    if (args.Flag("--help")) {
        std::cout << kFormulaHelp;
        return 0;
    }
    if (args.Positional().size() != 2) throw EUsage("formula needs an input file and a formula");
    const std::string out = OutputDataFile(args, "formula");
    const std::string& in = args.Positional()[0];
    const std::string& formula = args.Positional()[1];
    if (TrimText(formula).empty()) throw EUsage("the formula is empty");

    // Not split, so all sensors are in a single document, docs[0].
    auto docs = OpenDocuments(in, false);
    TGridData& doc = *docs[0];
    TErrorCollector errors;
    TUndo undo;
    std::string text = formula;
    // The column is added before rows are selected, so the selection, which spans ColCount, covers
    // the new column.
    if (const auto name = args.Value("--add-column")) text = AddResultColumn(doc, undo, *name, formula, errors.Errors);
    if (const auto rows = args.Value("--rows")) SelectRows(doc, *rows);

    TCommandLineFormula window(text);
    // The formula runs through the undo stack like the program's formula window; a refusal or row
    // failure arrives as a collected error message.
    undo.AddOperation(std::make_unique<TCalcFormula>(doc, window));
    if (!errors.Errors.empty()) throw Exception(errors.Errors.front());

    doc.SetFileName(std::filesystem::absolute(out).string());
    // Format version 1 is the text form and 2 the binary form.
    doc.SetFileFormat({TKFileType::kftKelvixData, args.Flag("--text") ? 1 : 2});
    // A failed save reports the first collected message when there is one, otherwise a generic
    // message.
    if (!doc.SaveData(nullptr, doc.FileFormat().Version)) {
        throw Exception(errors.Errors.empty() ? "Could not save file \"" + out + "\"" : errors.Errors.front());
    }
    return 0;
}

}  // namespace kelvix::cli
