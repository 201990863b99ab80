// kelvix-cli info: what opening a file gives, as JSON.

#include <filesystem>
#include <iostream>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/CliForeign.h"
#include "app/cli/Commands.h"
#include "app/cli/Json.h"
#include "core/columns/ValueFormat.h"
#include "core/notes/RtfReader.h"
#include "import/events/LiqHndlrEventSeries.h"
#include "plot/data/LegacyPlot.h"
#include "plot/data/PlotContainer.h"
#include "plot/data/PlotData.h"

namespace kelvix::cli {

// Runs the info command, which prints one JSON array describing what each named file yields.
// Foreign exports are only read and their columns recognised, never built into documents. Other
// files go through OpenFile, which adds its data documents, then its plots, then its older plots
// to the array. A mapping problem in an export does not stop the run: the first one is printed to
// standard error after the JSON, and the status becomes 1. WriteDataColumn also serves the import
// command's report.
const char* const kInfoHelp =
    "Usage: kelvix-cli info FILE... [--no-split]\n"
    "\n"
    "Prints, as JSON, every document that opening the files gives with the\n"
    "default preferences: name, file format, row counts, notes, events and the\n"
    "columns with their properties and the number of rows that hold a value.\n"
    "A file with several sensors gives one document per sensor unless\n"
    "--no-split is given.\n"
    "\n"
    "A plot file (.ktp) gives its plot: its name, the documents it keeps (the\n"
    "columns its curves draw, described as above) and its curves with their\n"
    "X and Y columns, vertical axis and the document they draw from. An older\n"
    "plot file gives the document it keeps, then its plot: the plot kind and\n"
    "the curves as its window draws them.\n"
    "\n"
    "Another instrument's export (.csv, .tsv, .txt, .xlsx) gives what the import\n"
    "finds in it: the delimiter, decimal separator, header line, sheets, row\n"
    "count and each column's caption, kind and recognised role. Nothing is\n"
    "written; 'kelvix-cli import' builds the document. When the roles contradict\n"
    "each other the problem is named and the status is 1.\n";

// "values" counts rows 1..RowCount whose GetHasValue is true, so a column of 10 rows with 3 empty
// cells reports 7.
void WriteDataColumn(TJsonWriter& j, const TDataColumn& col)
{
    std::int64_t values = 0;
    for (std::int32_t r = 1; r <= col.RowCount(); ++r) values += col.GetHasValue(r) ? 1 : 0;
    j.BeginObject();
    j.Key("name").String(col.Name());
    j.Key("units").String(col.Units());
    j.Key("scale").Number(col.Scale());
    j.Key("offset").Number(col.Offset());
    j.Key("modeling_id").String(col.ModelingID());
    j.Key("model_type").Integer(col.ModelType());
    j.Key("xtal").Integer(col.Xtal());
    j.Key("value_format").String(ValueFormatToString(col.ValueFormat()));
    j.Key("digits").Integer(col.Digits());
    j.Key("width").Integer(col.Width());
    j.Key("std_dev").Number(col.StdDev());
    j.Key("values").Integer(values);
    j.EndObject();
}

namespace {

// Counts UTF-8 code points by skipping continuation bytes, those whose top two bits are 10. "é" is
// the two bytes C3 A9 and counts once, since only A9 matches 0x80 under the 0xC0 mask.
std::size_t CodePoints(const std::string& utf8)
{
    std::size_t n = 0;
    for (char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Describes one data document with its rows, marks, masks, notes length, event series and every
// column.
void WriteDocument(TJsonWriter& j, const TGridData& doc)
{
    const TDataColumns& cols = doc.DataColumns();
    j.BeginObject();
    j.Key("name").String(doc.GetName());
    j.Key("file_format").BeginObject();
    j.Key("type").String(FileTypeName(doc.FileFormat().FileType));
    j.Key("version").Integer(doc.FileFormat().Version);
    j.EndObject();
    j.Key("rows").Integer(cols.RowCount());
    j.Key("marked_rows").Integer(cols.GetNumOfMarkedRows());
    j.Key("masked_rows").Integer(cols.GetNumOfMaskedRows());
    std::size_t notesChars = 0;
    try {
        // The notes are reduced from rich text to plain text before counting, so formatting
        // control words are not counted as characters.
        notesChars = CodePoints(RtfPlainText(ReadRtfLines(doc.Notes().Strings())));
    } catch (const Exception&) {
        notesChars = 0;  // unreadable rich text counts as none
    }
    j.Key("notes_chars").Integer(static_cast<std::int64_t>(notesChars));
    j.Key("events").BeginArray();
    const TLiqHndlrInfo& lh = doc.LiqHndlr();
    // Events are listed only when the document both reports event series and holds a list. Each
    // array entry is the item count of one series.
    if (lh.FHasLiqHndlrEventSeries && lh.FLiqHndlrEventSeriesList) {
        for (int i = 0; i < lh.FLiqHndlrEventSeriesList->Count(); ++i) j.Integer(lh.FLiqHndlrEventSeriesList->Items(i).Count());
    }
    j.EndArray();
    j.Key("columns").BeginArray();
    for (std::int32_t c = 1; c <= cols.ColCount(); ++c) WriteDataColumn(j, *cols.GetColumnByIndex(c));
    j.EndArray();
    j.EndObject();
}

const char* AxisName(TVertAxis axis)
{
    return axis == TVertAxis::aRightAxis ? "right" : "left";
}

// Writes the documents the plot keeps in full, then its curves; the file format is the plot file
// type with version 2 set here.
void WritePlot(TJsonWriter& j, const TPlotContainer& plot)
{
    const TPlotExModel& model = plot.PlotEx();
    j.BeginObject();
    j.Key("plot").String(plot.Caption());
    j.Key("file_format").BeginObject();
    j.Key("type").String(FileTypeName(TKFileType::kftKelvixPlot));
    j.Key("version").Integer(2);
    j.EndObject();
    j.Key("documents").BeginArray();
    for (const auto& doc : model.StoredGridData()) WriteDocument(j, *doc);
    j.EndArray();
    j.Key("curves").BeginArray();
    for (int i = 0; i < model.FColSeriesList.Count(); ++i) {
        const TKColFastLineSeries& curve = model.FColSeriesList.Items(i);
        std::int64_t document = 0;
        // A curve's document is the 1-based position in StoredGridData whose address matches the
        // curve's grid data, or 0 when none does.
        for (std::size_t d = 0; d < model.StoredGridData().size(); ++d) {
            if (model.StoredGridData()[d].get() == curve.GridData()) document = static_cast<std::int64_t>(d) + 1;
        }
        j.BeginObject();
        j.Key("title").String(curve.Title);
        // A curve without an X or Y column gets an empty name instead of a dereference of null.
        j.Key("x_column").String(curve.XCol() != nullptr ? curve.XCol()->Name() : std::string());
        j.Key("y_column").String(curve.YCol() != nullptr ? curve.YCol()->Name() : std::string());
        j.Key("axis").String(AxisName(curve.VertAxis()));
        j.Key("document").Integer(document);
        j.Key("appearance").Integer(curve.ID());
        j.Key("points").Integer(curve.IncludedRowsCount());
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

// An older plot reports only its kind and the curves as drawn, each with the point count of its
// drawn series.
void WriteLegacyPlot(TJsonWriter& j, const TLegacyPlot& plot)
{
    j.BeginObject();
    j.Key("legacy_plot").String(plot.PlotData().GetName());
    j.Key("kind").String(PlotKindCaption(plot.PlotType()));
    j.Key("curves").BeginArray();
    for (const TKLineSeries* curve : plot.Curves()) {
        j.BeginObject();
        j.Key("title").String(curve->Title);
        j.Key("axis").String(AxisName(curve->VertAxis()));
        j.Key("points").Integer(curve->Count());
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

// Returns the problem of the recognised mapping, "" when there is none.
std::string WriteForeignTable(TJsonWriter& j, const std::string& file)
{
    // Reads with default options. The mapping shown comes from recognition, while
    // ResolveForeignMapping with defaults is called only so its exception text can be caught and
    // reported instead of aborting info.
    const TForeignTable table = ReadForeignTable(file, {}, 0, nullptr);
    const std::vector<TForeignColumnMap> mapping = RecognizeForeignColumns(table);
    std::string problem;
    try {
        ResolveForeignMapping(table, {});
    } catch (const Exception& e) {
        problem = e.what();
    }
    j.BeginObject();
    j.Key("foreign_table").String(file);
    WriteForeignReading(j, table);
    WriteForeignColumns(j, table, mapping);
    // The "problem" key is written only when resolution failed.
    if (!problem.empty()) j.Key("problem").String(problem);
    j.EndObject();
    return problem;
}

}  // namespace

// Returns 1 when any foreign export had a mapping problem, else 0; other failures are thrown.
int RunInfo(const std::vector<std::string>& rawArgs)
{
    // Only flags are accepted, so no option here takes a value.
    const TArgs args(rawArgs, {}, {"--no-split", "--help"});
    if (args.Flag("--help")) {
        std::cout << kInfoHelp;
        return 0;
    }
    if (args.Positional().empty()) throw EUsage("info needs at least one file");
    TJsonWriter j;
    std::string problem;
    j.BeginArray();
    for (const std::string& file : args.Positional()) {
        // Foreign exports bypass OpenFile, so a missing one is reported here.
        if (IsForeignTableFile(file)) {
            if (!std::filesystem::exists(file)) throw Exception("File \"" + file + "\" does not exist");
            const std::string found = WriteForeignTable(j, file);
            // Only the first problem is kept, with its file on a new line; later files are still
            // described.
            if (problem.empty() && !found.empty()) problem = found + "\nFile: " + file;
            continue;
        }
        // Opening splits a file by sensor unless --no-split is given.
        const TOpenedDocuments opened = OpenFile(file, !args.Flag("--no-split"));
        for (const auto& doc : opened) WriteDocument(j, *doc);
        for (const TPlotContainer* plot : opened.Plots()) WritePlot(j, *plot);
        for (const TLegacyPlot* plot : opened.LegacyPlots()) WriteLegacyPlot(j, *plot);
    }
    j.EndArray();
    // The JSON is printed even when a problem was found, so status 1 comes with the full
    // description.
    std::cout << j.Text() << '\n';
    if (!problem.empty()) {
        std::cerr << "kelvix-cli info: " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kelvix::cli
