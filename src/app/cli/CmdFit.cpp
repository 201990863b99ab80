// kelvix-cli fit: a model fitted row by row to a file's document, as the
// modelling centre's Fit All does, and the document saved with the results.

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <set>
#include <thread>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliModels.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "app/cli/Json.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/columns/DataColumn.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/stream/Stream.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"
#include "model/kinetic/KineticModels.h"
#include "model/kinetic/UserModel.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::cli {

// Printed unchanged by --help; its option lists must stay in step with the valued and flag sets
// built in RunFit.
const char* const kFitHelp =
    "Usage: kelvix-cli fit FILE [options] -o OUT.ktd\n"
    "\n"
    "Fits a model to every row of a file's document, as the modelling centre's\n"
    "Fit All does, and saves the document with the fitted columns, the modelled\n"
    "values, the chi-square column when asked for, and the model settings (so\n"
    "the program's modelling centre opens with this model). Output columns are\n"
    "named as in the program (\"Fit F_1:3\", the parameter's name ...) and tagged\n"
    "for modelling. Measured columns without a standard deviation (--stddev, or\n"
    "the column's own) get one from their noise. A progress line goes to\n"
    "standard error; Ctrl+C cancels and\n"
    "writes nothing. On success a JSON summary is printed:\n"
    "  {\"model\": ..., \"rows_fitted\": N, \"total_chisqr\": X, \"seconds\": S}\n"
    "\n"
    "The model (one of):\n"
    "  --settings MODEL.kms     model settings saved by the program (or by\n"
    "                           --save-settings); its fit options apply too\n"
    "  --settings DATA.ktd      the model a data file was saved with (as after a fit\n"
    "                           in the program), with its x-limits; or the model of\n"
    "                           a complete-modelling file (.kmd)\n"
    "  --model KIND             visco, kinetic or user, with their defaults and:\n"
    "    visco:   --f0 MHZ, --sensor quartz|gallium-phosphate, --overtones N,N,...\n"
    "             (the included F and D; default those the document has, up to 11),\n"
    "             --layer1 voigt|maxwell|none, --layer2 voigt|maxwell|none, --fluid,\n"
    "             --relative-to-fluid DENS,VISC, --mass, --extended linear|power\n"
    "             (as in 'kelvix-cli visco --help')\n"
    "    kinetic: --equation 0..5 (0: A Exp[-k_a (t - T_0)] + Offset, see the program)\n"
    "    user:    --equation \"P1 * Exp(-Sqr(X / P0))\" (parameters P0 to P9, X)\n"
    "\n"
    "Options:\n"
    "  --document N             the N-th document the file opens as (sensors of a\n"
    "                           multi-sensor file are split; default 1)\n"
    "  --fit \"ID,ID,...\"        the fitted parameters (the others are fixed)\n"
    "  --set \"ID=VALUE\"         a fixed parameter's value, in SI units; repeatable\n"
    "  --range \"ID=MIN:MAX:STEPS[:log]\"\n"
    "                           a fitted parameter's start-value range (SI units)\n"
    "                           and grid steps; repeatable\n"
    "  --stddev \"ID=VALUE\"      a measured variable's standard deviation (F3=0.1,\n"
    "                           D3=1e-8; F=... or D=... for every overtone), in place\n"
    "                           of the estimate from the noise; repeatable\n"
    "  --rows FIRST:LAST        only data rows FIRST to LAST (counted from 1)\n"
    "  --x-limits LEFT:RIGHT    only rows whose x value lies in [LEFT, RIGHT]\n"
    "  --marked-only            only marked rows\n"
    "  --descending             fit the last row first (default: the first row first,\n"
    "                           or as the --settings file says)\n"
    "  --grid first|marked|all  the rows that search the start-value grid: the first\n"
    "                           row only (default), the first and the marked rows, all\n"
    "  --save-settings MODEL.kms  also save the model settings\n"
    "  -o, --output OUT.ktd     the saved document\n"
    "\n"
    "Exit status: 0 success, 1 a file or the fit failed (message printed),\n"
    "2 the command line was not understood, 130 cancelled by Ctrl+C.\n";

namespace {

// Written by the SIGINT handler and polled by TConsoleFitRunner; it is atomic because a signal
// handler sets it, and RunFit clears it before each fit.
std::atomic<bool> gInterrupted{false};

// Only stores the flag; the fit is stopped later from the polling loop, not from inside the
// handler.
extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

// The fit on its worker thread, with a progress line on standard error
// twice a second and Ctrl+C as Cancel.
class TConsoleFitRunner : public IFitRunner {
public:
    // Starts the thread and polls it every 20 ms; an interrupt terminates it and returns
    // fprCancel, otherwise the result is fprOK when the thread finished and fprAbort when it
    // stopped without finishing.
    TFitProgressResult Run(TParamFitThread& Thread) override
    {
        TFitProgressPresenter presenter(Thread);
        Thread.Start();
        // The next tick advances by a fixed interval from the previous one rather than from the
        // current time, so progress lines keep a steady rhythm even when the loop wakes late.
        auto nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(TFitProgressPresenter::kTickIntervalMs);
        bool printed = false;
        while (Thread.Running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (gInterrupted.load()) {
                // Terminate is followed by WaitFor, so the worker has ended before the runner
                // returns; the newline then closes a progress line that was already printed.
                Thread.Terminate();
                Thread.WaitFor();
                if (printed) std::cerr << '\n';
                return TFitProgressResult::fprCancel;
            }
            if (std::chrono::steady_clock::now() < nextTick) continue;
            nextTick += std::chrono::milliseconds(TFitProgressPresenter::kTickIntervalMs);
            presenter.Tick();
            // The total is only shown when the thread gives a positive estimate.
            const std::int64_t estimate = Thread.EstimatedTotalChiSqrCount();
            // The carriage return redraws the same console line, and the trailing spaces clear
            // leftovers from a longer earlier line.
            std::cerr << "\rkelvix-cli fit: " << Thread.ChiSqrCount() << " chi-square evaluations"
                      << (estimate > 0 ? " of about " + std::to_string(estimate) : std::string()) << "; "
                      << presenter.EstimatedTimeText() << "   " << std::flush;
            printed = true;
        }
        // The loop ends when the thread stops running, and WaitFor still joins it before Finished
        // is read.
        Thread.WaitFor();
        if (printed) std::cerr << '\n';
        return Thread.Finished() ? TFitProgressResult::fprOK : TFitProgressResult::fprAbort;
    }
};

// Gives the index passed to AssignNewModel: visco is 0, or 1 when WantsExtendedViscoModel holds;
// kinetic is 2; user is 3. Any other kind is a usage error.
std::int32_t ModelIndexOfKind(const std::string& Kind, const TArgs& args)
{
    if (Kind == "visco") return WantsExtendedViscoModel(args) ? 1 : 0;
    if (Kind == "kinetic") return 2;
    if (Kind == "user") return 3;
    throw EUsage("--model: \"" + Kind + "\" is not one of visco, kinetic, user");
}

// IDs are compared case-insensitively over every parameter of the model; a known ID that the
// chosen model does not include is an error of its own, and an unknown ID lists all IDs.
TModelParam& ParamOf(TCustomModelForm& Model, const std::string& ID, const std::string& Option)
{
    for (TModelParam* p : Model.AllParams())
        if (SameText(p->ID, ID)) {
            if (!p->Included()) throw Exception(Option + ": parameter \"" + ID + "\" is not used by the chosen model");
            return *p;
        }
    std::string known;
    for (const TModelParam* p : Model.AllParams()) known += (known.empty() ? "" : ", ") + p->ID;
    throw Exception(Option + ": unknown parameter ID \"" + ID + "\"; the IDs are: " + known);
}

// Each part is trimmed, and empty parts are kept; for example, "a, b,,c" on ',' gives "a", "b",
// "", "c", and an empty text gives a single empty part.
std::vector<std::string> SplitOn(const std::string& Text, char Separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = Text.find(Separator, start);
        parts.push_back(TrimText(Text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// For example, "k=1e-3:1:20:log" sets Start 0.001, Stop 1, Steps 20 and Log true; three parts give
// Log false, and a fourth part must be exactly "log".
void ApplyRange(TCustomModelForm& Model, const std::string& Assignment)
{
    const std::size_t eq = Assignment.find('=');
    if (eq == std::string::npos) throw Exception("--range needs ID=MIN:MAX:STEPS[:log]; got \"" + Assignment + "\"");
    TModelParam& p = ParamOf(Model, TrimText(Assignment.substr(0, eq)), "--range");
    const std::vector<std::string> parts = SplitOn(Assignment.substr(eq + 1), ':');
    if (parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "log"))
        throw Exception("--range needs ID=MIN:MAX:STEPS[:log]; got \"" + Assignment + "\"");
    const std::string where = "in --range \"" + Assignment + "\"";
    p.Start = ParseCliNumber(parts[0], where);
    p.Stop = ParseCliNumber(parts[1], where);
    std::int32_t steps = 0;
    // The number of steps must be a whole number from 1 to 1000000.
    if (!TryStrToInt(parts[2], steps) || steps < 1 || steps > 1'000'000)
        throw Exception("\"" + parts[2] + "\" is not a number of steps from 1 to 1000000 (" + where + ")");
    p.Steps = steps;
    p.Log = parts.size() == 4;
}

// The text must split into exactly two parts on ':'; each part is parsed as a number in SI form.
std::pair<double, double> ParsePair(const std::string& Option, const std::string& Text)
{
    const std::vector<std::string> parts = SplitOn(Text, ':');
    if (parts.size() != 2) throw EUsage(Option + " needs two values separated by a colon; got \"" + Text + "\"");
    return {ParseCliNumber(parts[0], Option), ParseCliNumber(parts[1], Option)};
}

// "ID=VALUE": a measured variable's standard deviation (in its column's
// unscaled unit); a letter alone ("F", "D") sets every variable whose ID is
// that letter and a number.
void SetStdDev(TModelingCenter& Center, const std::string& Assignment)
{
    // For example, "F=0.1" sets F1, F3, F5 and so on (a single letter matching,
    // case-insensitively, the first letter of any ID followed by a digit), while "F3=0.1" sets
    // only the variable F3.
    const std::size_t eq = Assignment.find('=');
    if (eq == std::string::npos) throw Exception("--stddev needs ID=VALUE, as in \"F3=0.1\" or \"D=1e-8\"; got \"" + Assignment + "\"");
    const std::string id = TrimText(Assignment.substr(0, eq));
    const double value = ParseCliNumber(TrimText(Assignment.substr(eq + 1)), "in --stddev \"" + Assignment + "\"");
    // Written as !(value > 0) so that NaN is rejected as well as zero and negatives.
    if (!(value > 0)) throw Exception("--stddev: a standard deviation must be above 0; got \"" + Assignment + "\"");
    bool found = false;
    std::string known;
    for (TModelVar* var : Center.Model()->Vars()) {
        known += (known.empty() ? "" : ", ") + var->ID;
        const bool family = id.size() == 1 && var->ID.size() > 1 && std::toupper(static_cast<unsigned char>(var->ID[0])) ==
                                                                          std::toupper(static_cast<unsigned char>(id[0])) &&
                            std::isdigit(static_cast<unsigned char>(var->ID[1]));
        if (!family && !SameText(var->ID, id)) continue;
        Center.SetManualStdDev(*var, value);
        found = true;
    }
    // Only raised when no variable matched; every matching variable has already been set by then.
    if (!found) throw Exception("--stddev: no measured variable \"" + id + "\"; the model measures: " + known);
}

// Picks the concrete model form with dynamic_cast and applies only that model's options; it must
// run after AssignNewModel so that Model() is the new form.
void ConfigureNewModel(TModelingCenter& Center, const TArgs& args)
{
    TCustomModelForm& model = *Center.Model();
    if (auto* visco = dynamic_cast<TViscoModelForm*>(&model)) {
        ApplyViscoOptions(*visco, args);
        std::set<int> wanted;
        if (args.Value("--overtones")) {
            // Every listed overtone must be odd and from 1 to kViscoMaxOvertone; then F and D of
            // every odd overtone are included only when listed. For example, "3,5" includes F3,
            // D3, F5 and D5 and leaves out F1 and the rest. Without --overtones, the model keeps
            // its own inclusion.
            for (int n : args.IntegerList("--overtones", {}))
                if (n < 1 || n > kViscoMaxOvertone || n % 2 == 0)
                    throw Exception("--overtones: " + std::to_string(n) + " is not an odd overtone from 1 to 39");
                else
                    wanted.insert(n);
            for (int n = 1; n <= kViscoMaxOvertone; n += 2) {
                visco->SetVariableIncluded(visco->FVar(n), wanted.count(n) != 0);
                visco->SetVariableIncluded(visco->DVar(n), wanted.count(n) != 0);
            }
        }
    } else if (auto* kinetic = dynamic_cast<TfrmKineticModels*>(&model)) {
        if (const auto eq = args.Value("--equation")) {
            std::int32_t index = 0;
            // The equation index must lie from 0 to kKineticEquationCount - 1.
            if (!TryStrToInt(*eq, index) || index < 0 || index >= kKineticEquationCount)
                throw Exception("--equation: \"" + *eq + "\" is not a kinetic equation from 0 to 5");
            kinetic->SetEquationIndex(index);
        }
    } else if (auto* user = dynamic_cast<TfrmUserModel*>(&model)) {
        if (const auto eq = args.Value("--equation")) {
            // The equation is set first and then validated, so the parser's message describes this
            // text.
            user->SetEquation(*eq);
            if (!user->ValidFormulaExpression()) throw Exception("--equation: " + user->ParserErrorMsg());
        }
    }
}

}  // namespace

int RunFit(const std::vector<std::string>& rawArgs)
{
    // The visco option names are added to both sets so that TArgs accepts them for any model; the
    // checks below reject them for non-visco models.
    std::set<std::string> valued{"--document", "--settings", "--model", "--fit", "--set", "--range", "--stddev", "--rows", "--x-limits",
                                 "--grid", "--save-settings", "--output", "--overtones", "--equation"};
    std::set<std::string> flags{"--marked-only", "--descending", "--help"};
    for (const char* o : kViscoValuedOptions) valued.insert(o);
    for (const char* o : kViscoFlagOptions) flags.insert(o);
    // ExpandShortOptions lets "-o" stand for --output.
    const TArgs args(ExpandShortOptions(rawArgs), valued, flags);
    if (args.Flag("--help")) {
        std::cout << kFitHelp;
        return 0;
    }
    if (args.Positional().size() != 1) throw EUsage("fit needs one input file");
    const auto out = args.Value("--output");
    if (!out) throw EUsage("fit needs an output file: -o OUT.ktd");
    if (OutputKind(*out) != TOutputKind::Ktd) throw EUsage("fit saves a data file: -o OUT.ktd");
    const auto settingsFile = args.Value("--settings");
    const auto modelKind = args.Value("--model");
    // Exactly one of --settings and --model must be given.
    if (settingsFile.has_value() == modelKind.has_value()) throw EUsage("fit needs either --settings MODEL.kms or --model visco|kinetic|user");
    if (settingsFile && (args.Value("--equation") || args.Value("--overtones") || args.Value("--f0") || args.Value("--layer1") ||
                         args.Value("--layer2") || args.Value("--relative-to-fluid") || args.Value("--extended") || args.Flag("--fluid") ||
                         args.Flag("--mass") || args.Value("--sensor")))
        throw EUsage("model options go with --model, not with --settings");
    // Is -1 with --settings; it is only used in the new-model branch below.
    const std::int32_t modelIndex = modelKind ? ModelIndexOfKind(*modelKind, args) : -1;
    if (modelKind && *modelKind != "visco") {
        for (const char* o : kViscoValuedOptions)
            if (args.Value(o)) throw EUsage(std::string(o) + " is an option of --model visco");
        for (const char* o : kViscoFlagOptions)
            if (args.Flag(o)) throw EUsage(std::string(o) + " is an option of --model visco");
        if (args.Value("--overtones")) throw EUsage("--overtones is an option of --model visco");
    }
    if (modelKind && *modelKind == "visco" && args.Value("--equation")) throw EUsage("--equation is an option of --model kinetic or user");
    // Stays -1 when --grid is absent, so the grid option from the settings or the new-model
    // default is kept.
    std::int32_t grid = -1;
    if (const auto g = args.Value("--grid")) {
        if (*g == "first") grid = gioFirstRowOnly;
        else if (*g == "marked") grid = gioFirstAndMarked;
        else if (*g == "all") grid = gioAllRows;
        else throw EUsage("--grid: \"" + *g + "\" is not one of first, marked, all");
    }

    const std::string& in = args.Positional()[0];
    // Always split, so --document counts sensors of a multi-sensor file; the cap of 1000000 only
    // bounds parsing, and the real count is checked next.
    auto docs = OpenDocuments(in, true);
    const std::int64_t docIndex = args.Integer("--document", 1, 1, 1'000'000);
    if (static_cast<std::size_t>(docIndex) > docs.size())
        throw Exception("\"" + in + "\" opens as " + std::to_string(docs.size()) + " document(s); there is no document " +
                        std::to_string(docIndex));
    TGridData& doc = *docs[static_cast<std::size_t>(docIndex - 1)];

    TModelingCenter center(doc, nullptr);
    center.SetPlotsEnabled(false);
    // A .ktd or .kmd settings file is opened as a data file to take its model; any other extension
    // is loaded as saved model settings.
    const bool modelOfDataFile = settingsFile && (SameText(ExtractFileExt(*settingsFile), ".ktd") ||
                                                  SameText(ExtractFileExt(*settingsFile), ".kmd"));
    if (modelOfDataFile) {
        // The model a data file was saved with (x-limits included), or the
        // one a complete-modelling file opens with.
        auto source = OpenDocuments(*settingsFile, false);
        // The modelling centre of connection 1 is preferred (as a complete-modelling file gives);
        // otherwise the settings bytes stored in the first document are used; without either there
        // is nothing to fit with. The stream is rewound before reading.
        TDataConnection* bundle = source.Connections().GetConnection(1);
        TMemoryStream stream;
        if (bundle != nullptr && bundle->ModelingCenter() != nullptr) {
            static_cast<TModelingCenter*>(bundle->ModelingCenter())->WriteModelSettingsToStream(stream);
        } else if (!source[0]->ModelSettings().empty()) {
            const std::vector<std::uint8_t>& payload = source[0]->ModelSettings();
            stream.Write(payload.data(), payload.size());
        } else {
            throw Exception("\"" + *settingsFile + "\" holds no model settings");
        }
        stream.Seek(0);
        center.ReadModelSettingsFromStream(stream, true);
    } else if (settingsFile) {
        center.LoadFromFile(*settingsFile);
    } else {
        // A new model is set to ascending order and the first-row-only grid explicitly, so the
        // defaults in the help hold whatever the centre starts with.
        center.AssignNewModel(modelIndex);
        center.Options().DescendingIncrFit = false;
        center.Options().GridIncrOption = gioFirstRowOnly;
        ConfigureNewModel(center, args);
    }
    // These options override the settings file; --descending can only turn descending order on,
    // never off.
    if (args.Flag("--descending")) center.Options().DescendingIncrFit = true;
    if (grid >= 0) center.Options().GridIncrOption = grid;
    if (args.Flag("--marked-only")) center.SetFitOnlyMarkedRows(true);
    if (const auto limits = args.Value("--x-limits")) {
        const auto [left, right] = ParsePair("--x-limits", *limits);
        // Written as !(left <= right) so that NaN bounds are rejected too.
        if (!(left <= right)) throw EUsage("--x-limits: LEFT must not be above RIGHT");
        center.SetXLimits(true, left, right);
    }
    if (const auto rows = args.Value("--rows")) {
        const auto [first, last] = ParsePair("--rows", *rows);
        // Both bounds must be whole numbers with 1 <= FIRST <= LAST; LAST is clamped to 2e9 to fit
        // in int32, so "5:1e12" gives rows 5 to 2000000000.
        if (first < 1 || last < first || first != std::floor(first) || last != std::floor(last))
            throw EUsage("--rows needs FIRST:LAST with 1 <= FIRST <= LAST");
        center.SetRowRange(static_cast<std::int32_t>(first), static_cast<std::int32_t>(std::min(last, 2e9)));
    }

    TCustomModelForm& model = *center.Model();
    if (const auto fit = args.Value("--fit")) {
        std::set<TModelParam*> fitted;
        // Empty entries are skipped, so "a,,b" and a trailing comma work; every parameter of
        // Params() is then fitted only if listed.
        for (const std::string& id : SplitOn(*fit, ','))
            if (!id.empty()) fitted.insert(&ParamOf(model, id, "--fit"));
        for (TModelParam* p : model.Params()) p->Fit = fitted.count(p) != 0;
    }
    for (const std::string& assignment : args.Values("--set")) SetModelParameter(model, assignment);
    for (const std::string& range : args.Values("--range")) ApplyRange(model, range);
    // --set runs before --range, and the centre is refreshed before standard deviations are set or
    // estimated, so those steps see the new parameter settings.
    model.ParameterSettingsChanged();
    center.RefreshAll();

    // Given values are set first, so the estimate below only fills variables still without one;
    // the callback accepts every estimate.
    for (const std::string& assignment : args.Values("--stddev")) SetStdDev(center, assignment);
    // A measured variable without a standard deviation gets one from the
    // noise of its column, as the program's automatic estimate does.
    if (model.InclParamsToFitCount() > 0) {
        // The note is printed only for column-fed variables that have no standard-deviation
        // assignment yet.
        for (TModelVar* var : model.Vars())
            if (var->StdDevAssignment() == mvaNone && var->InAssignment() == mvaColumn)
                std::cerr << "kelvix-cli fit: note: estimating the standard deviation of \"" << var->InCol()->Name()
                          << "\" from its noise\n";
        const std::vector<std::string> failed = center.EstimateStdDevs(true, [](TModelVar&, double) { return true; });
        if (!failed.empty()) {
            std::string names;
            for (const std::string& n : failed) names += (names.empty() ? "\"" : ", \"") + n + "\"";
            throw Exception("could not estimate the standard deviation of " + names + " from the noise (it takes more than " +
                            std::to_string(center.Options().StdDevRowCount) +
                            " rows with values); give it with --stddev \"ID=VALUE\" or as the column's standard deviation");
        }
        center.RefreshAll();
    }
    // Any error line from the centre stops the command before fitting.
    std::string errors;
    for (const TInfoLine& line : center.InfoLines())
        if (line.Kind == TInfoLine::ikError) errors += (errors.empty() ? "" : "; ") + line.Text;
    if (!errors.empty()) throw Exception("the model is not ready: " + errors);

    gInterrupted.store(false);
    // The handler is installed only for the fit; the previous one is restored on both the normal
    // and the exception path.
    auto previous = std::signal(SIGINT, OnInterrupt);
    TConsoleFitRunner runner;
    const auto started = std::chrono::steady_clock::now();
    TFitProgressResult result = TFitProgressResult::fprNone;
    try {
        result = center.Fit(&runner);
    } catch (...) {
        std::signal(SIGINT, previous);
        throw;
    }
    std::signal(SIGINT, previous);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Saving comes after this point, so a cancelled fit leaves OUT untouched; exit status 130
    // matches the help.
    if (result == TFitProgressResult::fprCancel) {
        std::cerr << "kelvix-cli fit: cancelled; nothing was written\n";
        return 130;
    }
    // Any result other than fprOK or fprCancel becomes an error carrying the chi-square text and
    // the last fit error.
    if (result != TFitProgressResult::fprOK) throw Exception(center.ChiSqrText() + ": " + center.LastFitError());

    // The settings are written into the document before saving, so the saved file carries the
    // model the program's modelling centre opens with.
    center.WriteModelSettingsToGridData();
    SaveDocument(doc, *out, TOutputOptions{});
    if (const auto save = args.Value("--save-settings")) center.SaveToFile(*save);

    TJsonWriter json;
    // rows_fitted counts the rows the centre selected to fit.
    json.BeginObject()
        .Key("model").String(model.UniqueName())
        .Key("rows_fitted").Integer(static_cast<std::int64_t>(center.RowsToFit().size()))
        .Key("total_chisqr");
    // Without fitted parameters nothing was minimised: null.
    json.Number(model.InclParamsToFitCount() > 0 ? center.TotalChiSqr() : std::nan(""));
    json.Key("seconds").Number(seconds).EndObject();
    std::cout << json.Text() << '\n';
    return 0;
}

}  // namespace kelvix::cli
