// kelvix-cli convert: any readable file to a data file of this program, or
// exported as text or a spreadsheet file.

#include <iostream>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "calc/export/DataExport.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"

namespace kelvix::cli {

// Printed unchanged by --help; the option names it lists must match the ones given to TArgs in
// RunConvert.
const char* const kConvertHelp =
    "Usage: kelvix-cli convert IN OUT [options]\n"
    "\n"
    "Writes the document that opening IN gives to OUT, in the form its extension\n"
    "names. Nothing is written when IN cannot be read.\n"
    "\n"
    "  OUT.ktd    a data file of this program: binary, or the text form with --text\n"
    "  OUT.txt    exported as delimited text (tab by default), a line of column\n"
    "  OUT.csv    names first, one line per row with a value; .csv uses a comma\n"
    "  OUT.xls    exported as an Excel file (at most 65534 rows)\n"
    "  OUT.xlsx   exported as an Excel work book (at most 1048575 rows)\n"
    "\n"
    "Options:\n"
    "  --document N        when IN gives several documents (one per sensor),\n"
    "                      choose one (1-based)\n"
    "  --no-split          keep all sensors in one document\n"
    "  --text              .ktd only: write the text form\n"
    "  --delimiter D       .txt/.csv only: tab, comma, semicolon, colon, space, or\n"
    "                      any other text as it stands\n"
    "  --no-names          exports: leave out the line of column names\n"
    "  --include-masked    exports: also write masked rows\n";

namespace {

// Matching is case-sensitive and exact, so only the five lower-case names pick a standard
// delimiter; anything else, such as "|" or "Tab", is written literally as edSpecial text.
std::string DelimiterOption(const std::string& value)
{
    if (value == "tab") return ExportDelimiterText(TExportDelimiter::edTab, {});
    if (value == "comma") return ExportDelimiterText(TExportDelimiter::edComma, {});
    if (value == "semicolon") return ExportDelimiterText(TExportDelimiter::edSemicolon, {});
    if (value == "colon") return ExportDelimiterText(TExportDelimiter::edColon, {});
    if (value == "space") return ExportDelimiterText(TExportDelimiter::edSpace, {});
    return ExportDelimiterText(TExportDelimiter::edSpecial, value);
}

}  // namespace

int RunConvert(const std::vector<std::string>& rawArgs)
{
    // The first set names options that take a value and the second names bare flags.
    const TArgs args(rawArgs, {"--document", "--delimiter"}, {"--text", "--no-split", "--no-names", "--include-masked", "--help"});
    if (args.Flag("--help")) {
        std::cout << kConvertHelp;
        return 0;
    }
    if (args.Positional().size() != 2) throw EUsage("convert needs an input and an output file");
    const std::string in = args.Positional()[0];
    const std::string out = args.Positional()[1];
    // The output form is decided by the extension of OUT alone, and the option checks below run
    // before IN is opened, so misused options fail without reading any input.
    const TOutputKind kind = OutputKind(out);
    if (kind != TOutputKind::Ktd && args.Flag("--text")) throw EUsage("--text is for .ktd output only");
    if (kind != TOutputKind::Text && args.Value("--delimiter")) throw EUsage("--delimiter is for .txt and .csv output only");
    if (kind == TOutputKind::Ktd && (args.Flag("--no-names") || args.Flag("--include-masked"))) {
        throw EUsage("--no-names and --include-masked are for exported output only");
    }

    // Without --no-split, a multi-sensor file opens as one document per sensor.
    auto docs = OpenDocuments(in, !args.Flag("--no-split"));
    std::size_t index = 0;
    if (const auto choice = args.Value("--document")) {
        // The accepted range is 1 to the number of documents; for example, with 3 documents
        // "--document 2" gives index 1, and "--document 4" is refused.
        const auto n = args.Integer("--document", 1, 1, static_cast<std::int64_t>(docs.size()));
        index = static_cast<std::size_t>(n - 1);
    } else if (docs.size() > 1) {
        throw EUsage("\"" + in + "\" gives " + std::to_string(docs.size()) +
                     " documents, one per sensor: choose one with --document N, or keep them together with --no-split");
    }
    TGridData& doc = *docs[index];

    TOutputOptions output;
    output.TextForm = args.Flag("--text");
    output.Names = !args.Flag("--no-names");
    output.InclMasked = args.Flag("--include-masked");
    // The delimiter is only set when given, so otherwise TOutputOptions keeps its own default.
    if (const auto delimiter = args.Value("--delimiter")) output.Delimiter = DelimiterOption(*delimiter);
    SaveDocument(doc, out, output);
    return 0;
}

}  // namespace kelvix::cli
