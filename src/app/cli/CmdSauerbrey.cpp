// kelvix-cli sauerbrey: Sauerbrey areal mass and thickness columns from a
// frequency-shift column.

#include <cmath>
#include <filesystem>
#include <iostream>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/base/PromptService.h"
#include "core/columns/ColumnNames.h"
#include "core/columns/DataColumn.h"
#include "model/analysis/Sauerbrey.h"

namespace kelvix::cli {

// Adds a Sauerbrey areal mass column and a thickness column, computed from a chosen
// frequency-shift column, to one document and saves it. RunSauerbrey checks the options first,
// then opens the input file as a single document. It finds the named column among the Sauerbrey
// analysis's input columns and sets the harmonic, fundamental frequency and density on that
// analysis. Calculate runs with a prompt service that accepts any overwrite question. The document
// is saved only after the calculation succeeds, and a summary line goes to standard output.
const char* const kSauerbreyHelp =
    "Usage: kelvix-cli sauerbrey FILE --column NAME -o OUT [options]\n"
    "\n"
    "Converts the frequency shifts of column NAME into a Sauerbrey areal mass\n"
    "column \"Sauerbrey mass\" (ng/cm2) and a thickness column \"Sauerbrey thick.\"\n"
    "(nm) of the document FILE opens as (all sensors in one document), for a\n"
    "quartz sensor, and writes the document to OUT. Rows without a frequency\n"
    "shift stay empty; existing columns of those names are overwritten.\n"
    "A frequency column tells its harmonic (its scale) and the fundamental\n"
    "frequency (its offset); the options below override them. Other columns\n"
    "use harmonic 1 and 4.95 MHz unless told otherwise.\n"
    "\n"
    "  OUT.ktd    a data file of this program: binary, or the text form with --text\n"
    "  OUT.txt    exported as tab-delimited text, OUT.csv comma-delimited\n"
    "  OUT.xls    exported as an Excel file, OUT.xlsx as an Excel work book\n"
    "\n"
    "Options:\n"
    "  --column NAME      the frequency-shift column (Hz)\n"
    "  -o, --output OUT   the file to write\n"
    "  --harmonic N       the harmonic of the shifts: 1, 3, ..., 31\n"
    "  --f0 MHZ           the fundamental frequency of the sensor in MHz\n"
    "  --density KGM3     the film density for the thickness (default 1000 kg/m3)\n"
    "  --text             .ktd only: write the text form\n"
    "When NAME is not a column of the document, or the values do not allow a\n"
    "calculation, the message is printed, nothing is written and the exit\n"
    "status is 1.\n";

namespace {

// Reads a numeric option, or def when it is absent. It throws EUsage for NaN, infinity, zero or a
// negative value. The default goes through the same check, so def must itself be greater than 0.
double PositiveOption(const TArgs& args, const std::string& name, double def)
{
    const double v = args.Number(name, def);
    if (!std::isfinite(v) || v <= 0) throw EUsage(name + " must be a number greater than 0");
    return v;
}

// The command itself asked for the columns: overwriting them is the answer,
// and the warning goes to standard error.
class TOverwriteAnswers : public IPromptService {
public:
    // Every message is echoed to standard error. Error-kind texts are also kept so RunSauerbrey
    // can report the first one if Calculate fails. Ok and OkCancel questions are answered Ok, so a
    // request to overwrite existing columns goes ahead. Any other button set gets Cancel.
    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override
    {
        std::cerr << "kelvix-cli sauerbrey: " << text << '\n';
        if (kind == TMessageKind::Error) Errors.push_back(text);
        return buttons == TMessageButtons::OkCancel || buttons == TMessageButtons::Ok ? TModalResult::Ok : TModalResult::Cancel;
    }
    // No file can be chosen here, so both dialogs report that nothing was picked.
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}

    // Texts of Error-kind messages, in the order they were shown.
    std::vector<std::string> Errors;
};

}  // namespace

int RunSauerbrey(const std::vector<std::string>& rawArgs)
{
    // The first list holds options that take a value, the second plain flags. Short forms such as
    // -o are expanded before parsing.
    const TArgs args(ExpandShortOptions(rawArgs), {"--column", "--output", "--harmonic", "--f0", "--density"}, {"--text", "--help"});
    if (args.Flag("--help")) {
        std::cout << kSauerbreyHelp;
        return 0;
    }
    // Exactly one positional argument, the input file, is allowed.
    if (args.Positional().size() != 1) throw EUsage("sauerbrey needs one input file");
    const auto columnName = args.Value("--column");
    // A name made only of spaces counts as missing.
    if (!columnName || TrimText(*columnName).empty()) throw EUsage("sauerbrey needs the frequency column: --column NAME");
    const auto out = args.Value("--output");
    if (!out) throw EUsage("sauerbrey needs an output file: -o OUT");
    // The output kind decides the format. --text is rejected for anything but a .ktd data file.
    const TOutputKind kind = OutputKind(*out);
    if (kind != TOutputKind::Ktd && args.Flag("--text")) throw EUsage("--text is for .ktd output only");
    // A harmonic of 0 means none was given. A given value must lie from 1 to 31, and the next line
    // also rejects even values, so --harmonic 4 is an error.
    const auto harmonic = args.Value("--harmonic") ? args.Integer("--harmonic", 1, 1, 31) : 0;
    if (args.Value("--harmonic") && harmonic % 2 == 0) throw EUsage("--harmonic must be odd: 1, 3, ..., 31");
    // f0 is always read and checked, with 4.95 as default. It reaches the analysis only when --f0
    // was given (see below), so otherwise a frequency column's own fundamental stays in force.
    const double f0 = PositiveOption(args, "--f0", 4.95);
    const double density = PositiveOption(args, "--density", 1000);
    const std::string& in = args.Positional()[0];

    // All sensors are opened into one document, and only the first document is used.
    auto docs = OpenDocuments(in, false);
    TGridData& doc = *docs[0];

    TSauerbrey sauerbrey;
    // Every column becomes a candidate, not only frequency columns, which is why a non-frequency
    // column later gets only a note and not an error.
    sauerbrey.SetListOnlyFreqCols(false);
    // InputColumnNames is read only after Initialize, so the names come from this document.
    sauerbrey.Initialize(&doc);
    const std::vector<std::string> names = sauerbrey.InputColumnNames();
    std::int32_t index = -1;
    // The first name that SameColumnName matches wins. The index is the name's 0-based position in
    // the list.
    for (std::size_t i = 0; i < names.size() && index < 0; ++i)
        if (SameColumnName(names[i], *columnName)) index = static_cast<std::int32_t>(i);
    if (index < 0) {
        std::string known;
        // The error lists every candidate, comma-separated, e.g. "Time_1, F_1:3, D_1:3".
        for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
        throw Exception("\"" + in + "\" has no column named \"" + *columnName + "\" (its columns: " + known + ")");
    }
    sauerbrey.SetInputIndex(index);
    if (!IsFrequencyColumn(*sauerbrey.InputColumn()))
        std::cerr << "kelvix-cli sauerbrey: note: \"" << sauerbrey.InputColumn()->Name() << "\" is not a frequency column (units Hz)\n";
    // Harmonics map to overtone indices as (h - 1) / 2: 1 becomes 0, 3 becomes 1, 31 becomes 15.
    if (harmonic > 0) sauerbrey.SetOvertoneIndex(static_cast<std::int32_t>((harmonic - 1) / 2));
    if (args.Value("--f0")) sauerbrey.SetFundFreqText(FloatToStr(f0));
    // Density is always passed as text, so the default of 1000 kg/m3 applies even without
    // --density.
    sauerbrey.SetDensityText(FloatToStr(density));
    sauerbrey.SetInclArealMass(true);
    sauerbrey.SetInclThickness(true);
    // Inputs are checked before Calculate, so a bad combination is reported through the analysis's
    // own message.
    if (!sauerbrey.CanCalculate()) throw Exception(sauerbrey.InputErrorStr());

    TOverwriteAnswers answers;
    // The first collected error message is preferred, since it tells why Calculate stopped. The
    // input error text is used only when no message came.
    if (!sauerbrey.Calculate(answers)) throw Exception(answers.Errors.empty() ? sauerbrey.InputErrorStr() : answers.Errors.front());
    TOutputOptions output;
    output.TextForm = args.Flag("--text");
    // The document is written only after a successful calculation, so every failure above leaves
    // OUT untouched.
    SaveDocument(doc, *out, output);

    const TDataColumn& input = *sauerbrey.InputColumn();
    // The summary prints the values the analysis actually used, not the options. FundFreq is
    // divided by 1e6 to show MHz, so without --f0 the column's own fundamental appears here.
    std::cout << "\"" << sauerbrey.ArealMassColText() << "\" (ng/cm2) and \"" << sauerbrey.ThicknessColText() << "\" (nm) from \""
              << input.Name() << "\": harmonic " << TSauerbrey::HarmonicText(sauerbrey.OvertoneIndex()) << ", f0 "
              << FloatToStr(sauerbrey.FundFreq() / 1e6) << " MHz, density " << FloatToStr(sauerbrey.Density()) << " kg/m3\n";
    return 0;
}

}  // namespace kelvix::cli
