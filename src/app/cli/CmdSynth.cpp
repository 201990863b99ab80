// kelvix-cli synth: writes made-up but realistic instrument files.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include <random>

#include "app/cli/CliArgs.h"
#include "app/cli/CliModels.h"
#include "app/cli/CliOutput.h"
#include "app/cli/Commands.h"
#include "core/base/Errors.h"
#include "core/base/NumberText.h"
#include "core/columns/ColumnModelTags.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::cli {

const char* const kSynthHelp =
    "Usage: kelvix-cli synth OUT.ksd|OUT.ksod [options]\n"
    "\n"
    "Writes an acquisition file of a film growing under water on quartz sensors:\n"
    "F and D per sensor and overtone with baseline, drift and noise, temperature,\n"
    "notes and liquid-handler events at the injections.\n"
    "\n"
    "  --sensors N            sensors (1..8, default 1)\n"
    "  --overtones LIST       odd overtones, e.g. 1,3,5 (default 1,3,...,13)\n"
    "  --rows N               rows (default 1000)\n"
    "  --interval SECONDS     sampling interval (default 1)\n"
    "  --seed N               random seed (default 1)\n"
    "  --text                 classic text form (one sensor, up to 4 overtones)\n"
    "  --notes TEXT           the notes of the file\n"
    "  --runs N               runs of a .ksod file (default 1)\n"
    "  --prime-runs LIST      1-based runs that are prime runs\n"
    "  --run-list-version V   0 (older form) or 1 (named runs, default)\n"
    "  --sections N           store the rows in N sections (default 1)\n"
    "Block versions: --version V (file information 2010, 0..6), --xtal-version\n"
    "(2020, 0..1), --sensor-version (2030, 0..2), --temp-header-version (2013,\n"
    "0..1), --temperature-version (2014, 0..1), --notes-version (2100, 0..4),\n"
    "--instrument-version (2111, 0..2), --events-version (2324, 0..2).\n"
    "\n"
    "Usage: kelvix-cli synth OUT.ktd --film voigt [options]\n"
    "\n"
    "Writes a data file whose shifts are what the viscoelastic model predicts for\n"
    "a Voigt film growing in water on a 4.95 MHz quartz sensor (shifts relative to\n"
    "water), with Gaussian noise: a known answer for fitting. Columns Time_1 (s),\n"
    "F_1:n (Hz, shown divided by n) and D_1:n (1E-6), tagged for modelling, with\n"
    "the noise as their standard deviation. Over\n"
    "the rows the film's thickness grows from 20 to 80 nm, its shear modulus\n"
    "from 0.2 to 0.4 MPa and its viscosity from 2 to 3 mPa s; density 1000 kg/m3.\n"
    "  --overtones LIST       odd overtones (default 3,5,7,9,11)\n"
    "  --rows N               rows (default 1000)\n"
    "  --interval SECONDS     sampling interval (default 1)\n"
    "  --seed N               random seed (default 1)\n"
    "  --noise SIGMA_F,SIGMA_D  noise of the shifts in Hz and 1E-6 (default 0.1,0.01)\n";

namespace {

// The truth at a fraction t (0..1) of the recording.
void FilmAt(TViscoModelForm& Model, double t)
{
    // The thickness grows linearly from 20 nm at t = 0 to 80 nm at t = 1; at t = 0.5 it is 50 nm.
    Model.Param(vpL1Thick).InValue = 20e-9 + 60e-9 * t;
    // The shear modulus grows from 2e5 Pa to 4e5 Pa; at t = 0.5 it is 3e5 Pa.
    Model.Param(vpL1Shear).InValue = 2e5 * (1 + t);
    // The viscosity grows from 2e-3 to 3e-3 Pa s; at t = 0.5 it is 2.5e-3 Pa s.
    Model.Param(vpL1Visc).InValue = 2e-3 * (1 + 0.5 * t);
}

void WriteFilmDocument(const TArgs& args, const std::string& out)
{
    // Only the Voigt film is produced, and --film must name it explicitly.
    if (args.Value("--film").value_or("") != "voigt") throw EUsage("a .ktd output is a film: --film voigt");
    const std::vector<int> overtones = args.IntegerList("--overtones", {3, 5, 7, 9, 11});
    // Each overtone must be odd and lie from 1 to kViscoMaxOvertone.
    for (int n : overtones)
        if (n < 1 || n > kViscoMaxOvertone || n % 2 == 0) throw EUsage("--overtones: " + std::to_string(n) + " is not an odd overtone from 1 to 39");
    // At least 2 rows are required because the fraction of the recording is divided by rows - 1
    // below. With one row that division would be by zero.
    const auto rows = static_cast<std::int32_t>(args.Integer("--rows", 1000, 2, 50'000'000));
    const double interval = args.Number("--interval", 1.0);
    // The range 0 to 0xFFFFFFFF fits the 32-bit seed exactly.
    const auto seed = static_cast<std::uint32_t>(args.Integer("--seed", 1, 0, 0xFFFFFFFFLL));
    double sigmaF = 0.1;
    double sigmaD = 0.01;
    // The text is split at its first comma. Both parts must parse as numbers, and zero is allowed.
    // A sigma of zero adds no noise and leaves the column without a standard deviation.
    if (const auto noise = args.Value("--noise")) {
        const std::size_t comma = noise->find(',');
        if (comma == std::string::npos) throw EUsage("--noise needs SIGMA_F,SIGMA_D");
        sigmaF = ParseCliNumber(noise->substr(0, comma), "--noise");
        sigmaD = ParseCliNumber(noise->substr(comma + 1), "--noise");
        if (sigmaF < 0 || sigmaD < 0) throw EUsage("--noise: the sigmas cannot be negative");
    }

    // The model is the known answer: a single Voigt layer with no second layer. Its shifts are
    // relative to the bulk fluid because the fluid is subtracted.
    TViscoModelForm truth;
    truth.Create();
    truth.SetIncludeLayer1(true);
    truth.SetLayerRepresentation(1, kVoigt);
    truth.SetIncludeLayer2(false);
    truth.SetSubtractFluid(true);
    truth.SetSyncFluidBulkProp(true);
    // Water as the reference fluid.
    truth.EditBulkFluidValue(bfrDensity, FloatToStrGeneral(1000 / truth.Param(vpFluidDens).Scale, 17, '.'));
    // As with the density, the SI value 1e-3 Pa s is divided by the parameter's Scale before it is
    // turned into text for the bulk-fluid edit.
    truth.EditBulkFluidValue(bfrViscosity, FloatToStrGeneral(1e-3 / truth.Param(vpFluidVisc).Scale, 17, '.'));
    // The film density stays fixed at 1000 kg/m3 for every row, as the help states.
    truth.Param(vpL1Dens).InValue = 1000;

    TGridData doc;
    TDataColumns& cols = doc.DataColumns();
    // The row count is set before any column is added, so each new column spans all rows.
    cols.SetRowCount(rows);
    // Appends a column and fetches it at index ColCount(), the new last column (indices are
    // 1-based). It sets the column's display properties and returns it.
    auto add = [&cols](const std::string& name, double scale, double offset, const std::string& units) {
        cols.AddColumn();
        TDataColumn& c = *cols.GetColumnByIndex(cols.ColCount());
        c.SetName(name);
        c.SetScale(scale);
        c.SetOffset(offset);
        c.SetUnits(units);
        return &c;
    };
    TDataColumn* time = add("Time_1", 1.0, 0.0, "s");
    std::vector<std::pair<TDataColumn*, TDataColumn*>> fd;
    for (int n : overtones)
        fd.emplace_back(add("F_1:" + std::to_string(n), n, 4.95e6 * n, "Hz"), add("D_1:" + std::to_string(n), 1e-6, 0.0, "1E-6"));

    // A fixed seed gives the same noise, and so the same file, on every run.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::int32_t r = 1; r <= rows; ++r) {
        // The fraction runs from 0 at row 1 to 1 at the last row. With 1000 rows, row 500 gets 499
        // / 999.
        FilmAt(truth, static_cast<double>(r - 1) / (rows - 1));
        // This is called after FilmAt on every row and before any CalculateShifts, the same order
        // the visco command uses.
        truth.InitializeForFit();
        // The interval is not checked, so a zero or negative interval gives constant or falling
        // times.
        time->SetValueAsUnscaledDouble(r, (r - 1) * interval);
        for (std::size_t i = 0; i < overtones.size(); ++i) {
            double df = 0;
            double dd = 0;
            truth.CalculateShifts(overtones[i], df, dd);
            // Values are stored unscaled: df in Hz plus Hz noise, and dd as a plain number, so its
            // sigma given in 1E-6 is multiplied by 1e-6. Noise is drawn F then D for each overtone
            // in each row. Changing that order changes the noise a given seed produces.
            fd[i].first->SetValueAsUnscaledDouble(r, df + sigmaF * noise(random));
            fd[i].second->SetValueAsUnscaledDouble(r, dd + sigmaD * 1e-6 * noise(random));
        }
    }
    // The noise is known: the columns carry it, so models use it as the
    // measurement's standard deviation.
    for (auto& [f, d] : fd) {
        if (sigmaF > 0) f->SetStdDev(sigmaF);
        if (sigmaD > 0) d->SetStdDev(sigmaD * 1e-6);
    }
    // Tags the columns for modelling, so models recognise the time, F and D columns.
    AssignColumnModelTypeInfo(cols, TKFileFormat{});
    // A film document is always saved with default output options, so it is never the text form.
    SaveDocument(doc, out, TOutputOptions{});
}

}  // namespace

int RunSynth(const std::vector<std::string>& rawArgs)
{
    // Film documents have options of their own.
    const bool film = std::any_of(rawArgs.begin(), rawArgs.end(), [](const std::string& a) {
        // Every argument's extension is compared lower-cased, so OUT.KTD also selects film mode.
        std::string ext = std::filesystem::path(a).extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Any argument that does not start with "--" counts, including an option's value.
        return a.rfind("--", 0) != 0 && ext == ".ktd";
    });
    if (film) {
        // Film mode accepts only its own options, and parses the raw arguments without expanding
        // short forms.
        const TArgs filmArgs(rawArgs, {"--film", "--overtones", "--rows", "--interval", "--seed", "--noise"}, {"--help"});
        if (filmArgs.Flag("--help")) {
            std::cout << kSynthHelp;
            return 0;
        }
        if (filmArgs.Positional().size() != 1) throw EUsage("synth needs exactly one output file");
        WriteFilmDocument(filmArgs, filmArgs.Positional()[0]);
        return 0;
    }
    const TArgs args(rawArgs,
                     {"--sensors", "--overtones", "--rows", "--interval", "--seed", "--notes", "--runs", "--prime-runs",
                      "--run-list-version", "--sections", "--version", "--xtal-version", "--sensor-version", "--temp-header-version",
                      "--temperature-version", "--notes-version", "--instrument-version", "--events-version"},
                     {"--text", "--help"});

    if (args.Flag("--help")) {
        std::cout << kSynthHelp;
        return 0;
    }
    if (args.Positional().size() != 1) throw EUsage("synth needs exactly one output file");
    const std::string out = args.Positional()[0];
    // The extension is lower-cased as in film detection. Since .ktd went to film mode, only .ksd
    // and .ksod remain valid here.
    std::string ext = std::filesystem::path(out).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool ksod = ext == ".ksod";
    if (!ksod && ext != ".ksd") throw EUsage("the output file must end in .ksd, .ksod or .ktd");

    synth::TSynthOptions o;
    o.Sensors = static_cast<int>(args.Integer("--sensors", 1, 1, 8));
    // The default overtones come from TSynthOptions itself.
    o.Overtones = args.IntegerList("--overtones", o.Overtones);
    o.Rows = args.Integer("--rows", 1000, 1, 100000000);
    o.IntervalSeconds = args.Number("--interval", 1.0);
    o.Seed = static_cast<std::uint32_t>(args.Integer("--seed", 1, 0, 0xFFFFFFFFLL));
    const std::string notes = args.Value("--notes").value_or("Film growth on a gold sensor in water, 22 C.");

    // A .ksod file starts from the block versions of its own write options; a .ksd file starts
    // from the plain defaults. Each option below then overrides one version.
    synth::TBlockVersions v = ksod ? synth::TKsodWriteOptions{}.Versions : synth::TBlockVersions{};
    // Reads a block version from 0 to max, keeping def when the option is absent.
    auto ver = [&args](const char* name, std::uint16_t def, int max) {
        return static_cast<std::uint16_t>(args.Integer(name, def, 0, max));
    };
    v.FileInfo = ver("--version", v.FileInfo, 6);
    v.XtalData = ver("--xtal-version", v.XtalData, 1);
    v.XtalBlock = ver("--sensor-version", v.XtalBlock, 2);
    v.TempHeader = ver("--temp-header-version", v.TempHeader, 1);
    v.Temperature = ver("--temperature-version", v.Temperature, 1);
    v.Notes = ver("--notes-version", v.Notes, 4);
    v.Instrument = ver("--instrument-version", v.Instrument, 2);
    v.LiqHndlr = ver("--events-version", v.LiqHndlr, 2);
    v.Sections = static_cast<int>(args.Integer("--sections", 1, 1, 1000));

    if (!ksod) {
        // Run options only make sense with several runs, and only a .ksod file holds them.
        if (args.Value("--runs") || args.Value("--prime-runs") || args.Value("--run-list-version")) {
            throw EUsage("runs belong to .ksod files");
        }
        const synth::TSynthRecording rec = synth::MakeRecording(o);
        if (args.Flag("--text")) {
            // The text form takes only the recording, so --notes and the block versions never
            // reach it.
            synth::WriteKsdText(rec, out);
        } else {
            synth::TKsdWriteOptions w;
            w.Versions = v;
            w.NotesLines = synth::SampleNotesLines(notes);
            synth::WriteKsdBinary(rec, out, w);
        }
    } else {
        if (args.Flag("--text")) throw EUsage("--text is for .ksd files");
        // Prime runs are given by 1-based number. Numbers outside 1 to runCount match no run and
        // are ignored.
        const auto runCount = args.Integer("--runs", 1, 1, 1000);
        const std::vector<int> prime = args.IntegerList("--prime-runs", {});
        synth::TKsodWriteOptions w;
        w.Versions = v;
        w.RunListVersion = static_cast<std::uint16_t>(args.Integer("--run-list-version", 1, 0, 1));
        std::vector<synth::TKsodRun> runs;
        for (std::int64_t r = 1; r <= runCount; ++r) {
            synth::TKsodRun run;
            run.Prime = std::find(prime.begin(), prime.end(), r) != prime.end();
            // For example, with --prime-runs 2, run 2 is named "Prime 2" and run 3 is named "Run
            // 3".
            run.Name = run.Prime ? "Prime " + std::to_string(r) : "Run " + std::to_string(r);
            synth::TSynthOptions ro = o;
            // Each run gets a distinct seed, the base plus r * 7919, wrapping in 32 bits. With
            // seed 1, run 2 gets 15839.
            ro.Seed = o.Seed + static_cast<std::uint32_t>(r) * 7919U;
            // Each run starts one run length plus 600 s after the one before it. The /86400
            // converts seconds to days, so StartTime counts days. With 1000 rows at 1 s, run 2
            // starts 1600 / 86400 ≈ 0.0185 days later.
            ro.StartTime = o.StartTime + static_cast<double>(r - 1) * (static_cast<double>(o.Rows) * o.IntervalSeconds + 600.0) / 86400.0;
            run.Recording = synth::MakeRecording(ro);
            run.CommonNotes = synth::SampleNotesLines(notes + " " + run.Name + ".");
            // Each sensor gets one notes entry per run.
            for (int s = 1; s <= o.Sensors; ++s) run.SensorNotes.push_back(synth::SampleNotesLines("Sensor " + std::to_string(s) + ": gold."));
            runs.push_back(std::move(run));
        }
        synth::WriteKsod(runs, out, w);
    }
    return 0;
}

}  // namespace kelvix::cli
