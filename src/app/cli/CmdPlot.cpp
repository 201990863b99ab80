// kelvix-cli plot: a plot of a document's columns, or a saved plot, drawn
// without a window by the plot window's own code.

#include <filesystem>
#include <iostream>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliEdits.h"
#include "app/cli/CliOutput.h"
#include "app/cli/CliRender.h"
#include "app/cli/Commands.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/docset/DataConnections.h"
#include "plot/data/LegacyPlot.h"
#include "plot/data/PlotContainer.h"

namespace kelvix::cli {

// Runs the plot command, which has three paths chosen from what OpenFile yields. An older plot
// file is drawn from its own chart into a picture, a saved plot is drawn as stored, and otherwise
// a new plot is built on one document from --x, --y and --y2. The options are checked before any
// plot is created, and an unknown column throws with the document's full column list. The finished
// plot is saved as a plot file or rendered to PNG, SVG or PDF at the requested size, always to an
// absolute path.
const char* const kPlotHelp =
    "Usage: kelvix-cli plot FILE --x COL --y COLS [--y2 COLS] -o OUT [options]\n"
    "       kelvix-cli plot PLOT.ktp -o OUT [--size WxH]\n"
    "\n"
    "Plots columns of the document that opening FILE gives, as a new plot\n"
    "window would: the curves of the Y columns against the X column, each with\n"
    "the default appearance of its column's kind (frequency and dissipation\n"
    "shifts by overtone, fits, other columns). --y curves go on the left axis,\n"
    "--y2 curves on the right one. A saved plot (.ktp) is drawn as it was\n"
    "saved; a plot file of older versions as their plot window drew it (into\n"
    "a picture only). The form of OUT follows its extension:\n"
    "\n"
    "  OUT.png    a picture of WxH pixels\n"
    "  OUT.svg    a scalable drawing\n"
    "  OUT.pdf    a one-page document\n"
    "  OUT.ktp    a plot file that the program opens (with copies of the\n"
    "             columns it draws)\n"
    "\n"
    "Columns are named as the data window names them (exactly, else ignoring\n"
    "letter case) or numbered from 1; COLS lists several, separated by commas.\n"
    "An unknown column, a bad size or a file that cannot be read or written\n"
    "prints the reason (with the document's columns for an unknown column),\n"
    "writes nothing and exits with status 1.\n"
    "\n"
    "Options:\n"
    "  --x COL            the column along the horizontal axis\n"
    "  --y COLS           the columns drawn against the left axis\n"
    "  --y2 COLS          the columns drawn against the right axis\n"
    "  --document N       when FILE gives several documents (one per sensor),\n"
    "                     choose one (1-based)\n"
    "  --template T.kpt   the plot template to start from\n"
    "  --size WxH         the picture's size in pixels (default 1200x800)\n"
    "  -o, --output OUT   the file to write (.png, .svg, .pdf or .ktp)\n";

namespace {

// The output's extension picks one of these forms.
enum class TPlotOutput { Picture, PlotFile };

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
// Upper bound for each side given with --size.
constexpr int kMaxSide = 20000;

// Compares extensions ignoring case, so "OUT.PNG" is a picture. Any other extension is a usage
// error raised before the input is opened.
TPlotOutput PlotOutputKind(const std::string& out)
{
    const std::string ext = ExtractFileExt(out);
    if (SameText(ext, ".ktp")) return TPlotOutput::PlotFile;
    if (SameText(ext, ".png") || SameText(ext, ".svg") || SameText(ext, ".pdf")) return TPlotOutput::Picture;
    throw EUsage("the output file must end in .png, .svg, .pdf or .ktp");
}

// "WxH" in pixels, each side 1 to kMaxSide.
std::pair<int, int> ReadSize(const std::string& text)
{
    // Splits at the first x or X. Both parts must be non-empty digit strings, which excludes signs
    // and blanks, and each must then lie in 1..kMaxSide. "1200x800" gives {1200, 800}, while
    // "1200x", "0x800" and "1200x800x2" all fail.
    const std::size_t x = text.find_first_of("xX");
    std::int32_t width = 0;
    std::int32_t height = 0;
    const auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
    if (x == std::string::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1)) || !TryStrToInt(text.substr(0, x), width) ||
        !TryStrToInt(text.substr(x + 1), height) || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        throw Exception("--size needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(kMaxSide) + ", as in 1200x800, not \"" +
                        text + "\"");
    }
    return {width, height};
}

// Lists every column with its 1-based number and quoted name, separated by commas, for the
// unknown-column message.
std::string ColumnList(const TGridData& doc)
{
    std::string list;
    for (std::int32_t c = 1; c <= doc.ColCount(); ++c) {
        if (c > 1) list += ", ";
        list += std::to_string(c) + " \"" + doc.GetColName(c) + "\"";
    }
    return list;
}

// By name (exactly, then ignoring letter case), else by number.
std::int32_t FindPlotColumn(const TGridData& doc, const std::string& text)
{
    // An exact name beats a case-insensitive one, and any name beats a number, so a column named
    // "2" is found by name before column 2.
    for (std::int32_t c = 1; c <= doc.ColCount(); ++c) {
        if (doc.GetColName(c) == text) return c;
    }
    for (std::int32_t c = 1; c <= doc.ColCount(); ++c) {
        if (SameText(doc.GetColName(c), text)) return c;
    }
    // A number must be plain digits within 1..ColCount. The 0 returned for no match is what
    // callers treat as unknown.
    std::int32_t number = 0;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(text, number) && number >= 1 &&
        number <= doc.ColCount()) {
        return number;
    }
    return 0;
}

// Always throws, which lets it end a lookup without returning a value.
[[noreturn]] void UnknownColumn(const TGridData& doc, const std::string& option, const std::string& text)
{
    throw Exception(option + ": there is no column \"" + text + "\" in \"" + doc.GetName() + "\"; its columns are " + ColumnList(doc));
}

// Passes the plot lookup and the unknown-column error into ReadColumns. Values that give no column
// at all are an error as well.
std::vector<std::int32_t> ReadPlotColumns(const TGridData& doc, const std::string& option, const std::vector<std::string>& texts)
{
    const std::vector<std::int32_t> cols =
        ReadColumns(doc, texts, FindPlotColumn, [&doc, &option](const std::string& text) { UnknownColumn(doc, option, text); });
    if (cols.empty()) throw Exception(option + " names no column");
    return cols;
}

// Finds the connection whose grid data has this document's address. When none does, it throws an
// assertion failure.
TDataConnection& BundleOf(const TOpenedDocuments& docs, const TGridData& doc)
{
    TDataConnections& set = docs.Connections();
    for (std::int32_t i = 1; i <= set.DataCount(); ++i) {
        if (set.GetConnection(i)->GridData() == &doc) return *set.GetConnection(i);
    }
    throw EAssertionFailed("The document has no bundle");
}

// A new plot of the document as the plot window makes it: the X set on the
// X column, then the curves in the order given.
TPlotContainer& NewPlot(const TOpenedDocuments& docs, TGridData& doc, const TArgs& args)
{
    const auto xText = args.Value("--x");
    const std::vector<std::string> yTexts = args.Values("--y");
    const std::vector<std::string> y2Texts = args.Values("--y2");
    // Both checks come before any column lookup, so missing options are reported as usage errors.
    if (!xText) throw EUsage("plot needs the X column: --x COL");
    if (yTexts.empty() && y2Texts.empty()) throw EUsage("plot needs at least one Y column: --y COLS or --y2 COLS");

    // The X text is trimmed both for the lookup and in the error message.
    const std::int32_t x = FindPlotColumn(doc, TrimText(*xText));
    if (x == 0) UnknownColumn(doc, "--x", TrimText(*xText));
    const std::vector<std::int32_t> left = yTexts.empty() ? std::vector<std::int32_t>{} : ReadPlotColumns(doc, "--y", yTexts);
    const std::vector<std::int32_t> right = y2Texts.empty() ? std::vector<std::int32_t>{} : ReadPlotColumns(doc, "--y2", y2Texts);
    // A Y column equal to the X column is rejected on either axis.
    for (const auto* cols : {&left, &right}) {
        for (const std::int32_t c : *cols) {
            if (c == x) throw Exception("column \"" + doc.GetColName(c) + "\" is the X column; it cannot be drawn against itself");
        }
    }
    // The same column may not be given for both the left and the right axis.
    for (const std::int32_t c : left) {
        for (const std::int32_t d : right) {
            if (c == d) throw Exception("column \"" + doc.GetColName(c) + "\" is given for both vertical axes");
        }
    }

    std::string plotTemplate;
    if (const auto t = args.Value("--template")) {
        std::error_code ec;
        // With an error_code, is_regular_file does not throw; a missing path and a directory both
        // fail this check.
        if (!std::filesystem::is_regular_file(*t, ec)) throw Exception("The plot template \"" + *t + "\" does not exist");
        plotTemplate = *t;
    }
    TDataConnections& set = docs.Connections();
    // NewPlotEx returns a reference, so dynamic_cast throws std::bad_cast if the created plot is
    // not a TPlotContainer.
    auto& plot = dynamic_cast<TPlotContainer&>(set.NewPlotEx(&BundleOf(docs, doc), plotTemplate));
    TDataColumns& columns = doc.DataColumns();
    // The X column is set before any curve is added; left curves then go in before right ones,
    // each in the order given.
    plot.ChangeCurrentXColumn(*columns.GetColumnByIndex(x));
    for (const std::int32_t c : left) plot.AddYSeries(*columns.GetColumnByIndex(c), TVertAxis::aLeftAxis, false);
    for (const std::int32_t c : right) plot.AddYSeries(*columns.GetColumnByIndex(c), TVertAxis::aRightAxis, false);
    // The form is updated once, after all curves are in.
    plot.PlotEx().UpdateForm(true);
    return plot;
}

}  // namespace

// Returns 0 after writing; every error is thrown as EUsage or Exception.
int RunPlot(const std::vector<std::string>& rawArgs)
{
    const TArgs args(ExpandShortOptions(rawArgs), {"--output", "--x", "--y", "--y2", "--document", "--template", "--size"}, {"--help"});
    if (args.Flag("--help")) {
        std::cout << kPlotHelp;
        return 0;
    }
    if (args.Positional().size() != 1) throw EUsage("plot needs one input file");
    const auto out = args.Value("--output");
    if (!out) throw EUsage("plot needs an output file: -o OUT.png, .svg, .pdf or .ktp");
    const TPlotOutput kind = PlotOutputKind(*out);
    std::pair<int, int> size{kDefaultWidth, kDefaultHeight};
    // The size is read for every output, but only picture outputs use it.
    if (const auto text = args.Value("--size")) size = ReadSize(*text);

    const std::string& in = args.Positional()[0];
    // Opening may split the file into one document per sensor, which is why --document can be
    // needed.
    const TOpenedDocuments docs = OpenFile(in, true);
    // An older plot file is drawn as its legacy plot window draws it.
    if (!docs.LegacyPlots().empty() && !args.Value("--x") && !args.Value("--y") && !args.Value("--y2")) {
        // The legacy path is taken only when no X or Y option is given; otherwise the file's
        // documents are plotted as data.
        if (args.Value("--template") || args.Value("--document")) {
            throw EUsage("a saved plot is drawn as it is: --template and --document are for data files");
        }
        if (kind == TPlotOutput::PlotFile) throw EUsage("an older plot file is drawn into a picture: .png, .svg or .pdf");
        RenderChartToPictureFile(docs.LegacyPlots().front()->Chart(), size.first, size.second, std::filesystem::absolute(*out).string());
        return 0;
    }
    TPlotContainer* plot = nullptr;
    // With no data documents the file gives a saved plot, and the first one is drawn; any data
    // option is then a usage error.
    if (docs.size() == 0) {
        if (args.Value("--x") || args.Value("--y") || args.Value("--y2") || args.Value("--template") || args.Value("--document")) {
            throw EUsage("a saved plot is drawn as it is: --x, --y, --y2, --template and --document are for data files");
        }
        plot = docs.Plots().front();
    } else {
        // The index defaults to the only document. --document is read 1-based within
        // 1..docs.size() and made 0-based, so with three sensors "--document 2" picks docs[1].
        std::size_t index = 0;
        if (args.Value("--document")) {
            index = static_cast<std::size_t>(args.Integer("--document", 1, 1, static_cast<std::int64_t>(docs.size())) - 1);
        } else if (docs.size() > 1) {
            throw EUsage("\"" + in + "\" gives " + std::to_string(docs.size()) +
                         " documents, one per sensor: choose one with --document N");
        }
        plot = &NewPlot(docs, *docs[index], args);
    }

    // Made absolute before saving or rendering.
    const std::string target = std::filesystem::absolute(*out).string();
    if (kind == TPlotOutput::PlotFile) {
        plot->PlotEx().SaveToFile(target);
    } else {
        RenderPlotToFile(*plot, size.first, size.second, target);
    }
    return 0;
}

}  // namespace kelvix::cli
