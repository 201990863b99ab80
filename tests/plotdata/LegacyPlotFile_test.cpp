/*
 * Tests the reader and writer of the older plot file, whose layout is three 32-bit lengths
 * (document, settings lines, chart), a four-byte separator and then those three parts in order.
 * LegacyFile builds such files by hand. The tests split a file into part files, open it as a
 * temporary document holding one plot, and check that failures leave neither a document nor a part
 * file behind. Others route files by their header and write a plot and read it back. The fixture
 * points the legacy form hook at a fake form, so tests can count name updates and make
 * initialization fail.
 */
#include "plot/files/LegacyPlotFile.h"

#include <gtest/gtest.h>

#include "PlotDataTestSupport.h"
#include "core/base/Errors.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/stream/TaggedStream.h"
#include "plot/data/PlotContainer.h"
#include "plot/data/PlotData.h"

namespace kelvix::testing {
namespace {

class LegacyPlotFileTest : public PlotDataTest {
protected:
    LegacyPlotFileTest()
    {
        RegisterLegacyPlots();
        // The hook returns the same fake Form for any host and window id, so every opening in a
        // test reaches one object whose NameUpdates and InitializeResult the test reads and sets.
        LegacyPlotHooks().FormOf = [this](IWindowHost&, TWindowId) { return &Form; };
    }

    // A plot file of the older kind: the document (block 60 version 1 with
    // the columns Time and F3 of 3 rows), the settings lines and a chart of
    // `chart` bytes.
    static TBytes LegacyFile(const std::string& settings, std::int32_t chart)
    {
        TBytes data;
        // The document part starts with the same text line and identifier 40000 that
        // WritingAndReadingBack finds at byte 16 of a written file.
        data.Raw("Created by Kelvix\r\n").I32(40000).Block(60, 1);
        AddColumnSet(data, {{"Time", {40000.5, 7}, {0, 10, 20}}, {"F3", {40000.5, 8}, {-1, -2, -3}}});
        data.U16(231).U16(7);
        TBytes file;
        // The data and settings lengths are measured from the parts as built; the chart length is
        // the caller's value and also the count of 'C' bytes appended, so the three lengths always
        // add up to the bytes after the 16-byte header.
        file.I32(static_cast<std::int32_t>(data.Data().size())).I32(static_cast<std::int32_t>(settings.size())).I32(chart);
        // The four-byte separator that closes the header, checked at bytes 12 to 15 of a written
        // file.
        file.Raw({'\r', '\n', 0, 0});
        file.Raw(std::string(data.Data().begin(), data.Data().end())).Raw(settings).Raw(std::string(static_cast<std::size_t>(chart), 'C'));
        return file;
    }

    TFakeWindowHost Host;
    TFakeLegacyForm Form;
};

// Read back as PlotType 2, X column 1 and Y columns {2}; the numbers are column indexes into the
// document.
const std::string kSettingsText = "PlotType=2\r\nXColumnDeltaIndex=1\r\nYColumnDeltaIndexes1=2\r\n";

TEST_F(LegacyPlotFileTest, PartsAreSplitByTheHeaderLengths)
{
    const TBytes file = LegacyFile(kSettingsText, 9);
    WriteFile(Path("old.ktp"), file.Data());
    // Each part goes to its own file beside the given base: .~td holds the document, .~ps the
    // settings text and .~pp the chart bytes.
    const TLegacyPlotHeader header = TPlotFileParser::SplitFile(Path("old.ktp"), Path("old"));
    EXPECT_EQ(header.SettingsLength, static_cast<std::int32_t>(kSettingsText.size()));
    EXPECT_EQ(header.ChartLength, 9);
    EXPECT_EQ(std::filesystem::file_size(Path("old.~td")), static_cast<std::uintmax_t>(header.DataLength));
    EXPECT_EQ(ReadFile(Path("old.~ps")), kSettingsText);
    EXPECT_EQ(ReadFile(Path("old.~pp")), "CCCCCCCCC");
    // The data copy is this program's binary form.
    EXPECT_EQ(GetFileFormat(Path("old.~td")).Version, 2);
}

TEST_F(LegacyPlotFileTest, OpeningMakesATemporaryDocumentWithItsPlot)
{
    WriteFile(Path("old.ktp"), LegacyFile(kSettingsText, 9).Data());
    std::vector<std::string> recent;
    PlotFileHooks().AddRecentPlotFile = [&recent](const std::string& f) { recent.push_back(f); };
    TDataConnections connections(Host);
    TPlotFileParser parser;
    // The base name "old" is enough; the parser opens old.ktp.
    ASSERT_TRUE(parser.LoadFile(connections, Path("old")));  // ".ktp" is added
    EXPECT_EQ(parser.FileName(), Path("old.ktp"));
    // The document takes the parser's name, which begins with the file's base name, while the plot
    // itself is named just "old".
    EXPECT_TRUE(parser.Name().starts_with("old "));

    ASSERT_EQ(connections.DataCount(), 1);
    TDataConnection& connection = *connections.GetConnection(1);
    const TGridData& doc = *connection.GridData();
    EXPECT_EQ(doc.ColCount(), 2);
    EXPECT_EQ(doc.DataColumns().GetValueAsDouble(2, 3), -3);
    EXPECT_EQ(doc.GetName(), parser.Name());
    ASSERT_EQ(connection.GetNoOfPlotData(), 1);
    auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetFileName(), Path("old.ktp"));
    EXPECT_EQ(plot->GetName(), "old");
    EXPECT_FALSE(plot->ShowColumnSelectionForm());
    EXPECT_FALSE(plot->IsModified());
    EXPECT_EQ(plot->PlotSettings().PlotType(), 2);
    EXPECT_EQ(plot->PlotSettings().XColumn(), 1);
    EXPECT_EQ(plot->PlotSettings().YColumns(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(plot->PlotSettings().GetPlotPropertiesFileName(), Path("old.~pp"));
    EXPECT_GE(Form.NameUpdates, 1);
    EXPECT_EQ(recent, (std::vector<std::string>{Path("old.ktp")}));
    // No temporary file outlives the opening.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"old.ktp"}));

    // The temporary document goes with its plot.
    EXPECT_TRUE(connections.ClosePlot(plot, nullptr, true));
    // Closing the only plot with the last argument true also removes its temporary document.
    EXPECT_EQ(connections.DataCount(), 0);
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(LegacyPlotFileTest, FailuresCloseTheDocumentAgain)
{
    TDataConnections connections(Host);
    TPlotFileParser parser;
    // A missing file throws before any document is made.
    EXPECT_THROW_TEXT(parser.LoadFile(connections, Path("none.ktp")), EAssertionFailed,
                      "Could not find file \"" + Path("none.ktp") + "\" (UPlotFileParser)");

    WriteFile(Path("bad.ktp"), LegacyFile("PlotType=300\r\n", 0).Data());
    // PlotType 300 is out of range; the document opened for this file is closed again, so the
    // count stays at zero.
    EXPECT_THROW_TEXT(parser.LoadFile(connections, Path("bad.ktp")), ERangeError, "Range check error");
    EXPECT_EQ(connections.DataCount(), 0);

    Form.InitializeResult = false;
    WriteFile(Path("hidden.ktp"), LegacyFile(kSettingsText, 0).Data());
    // A form that fails to initialize makes LoadFile return false instead of throwing, and the
    // document is still closed.
    EXPECT_FALSE(parser.LoadFile(connections, Path("hidden.ktp")));
    EXPECT_EQ(connections.DataCount(), 0);
    // Only the .ktp files remain, so the part files are removed on both the failing and the
    // refused opening.
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"bad.ktp", "hidden.ktp"}));

    // A header whose lengths run past the end.
    TBytes cut;
    // The header claims 1000 document bytes, but only 17 follow, so reading that part throws.
    cut.I32(1000).I32(0).I32(0).Raw({'\r', '\n', 0, 0}).Raw("Created by Kelvix");
    WriteFile(Path("cut.ktp"), cut.Data());
    EXPECT_THROW(parser.LoadFile(connections, Path("cut.ktp")), EReadError);
    EXPECT_EQ(connections.DataCount(), 0);
}

TEST_F(LegacyPlotFileTest, OpeningRoutesByTheFileHeader)
{
    RegisterPlotContainers();
    TDataConnections connections(Host);
    TChart chart;
    TPlotExModel model(chart);
    model.SaveToFile(Path("new.ktp"));
    // A file written by TPlotExModel opens as one PlotEx window with no data document.
    ASSERT_TRUE(connections.LoadFile(Path("new.ktp"), "", false));
    EXPECT_EQ(connections.PlotExCount(), 1);
    EXPECT_EQ(connections.DataCount(), 0);

    // The same header with another identifier is taken for the older
    // layout, whose part lengths then make no sense.
    TBytes odd;
    // Read as the older layout, the first twelve bytes of text become the three part lengths,
    // which run past the end and throw EReadError; no document or part file is left.
    odd.Raw("Created by Kelvix\r\n").I32(40000).Raw("rest");
    WriteFile(Path("odd.ktp"), odd.Data());
    EXPECT_THROW(connections.LoadFile(Path("odd.ktp"), "", false), EReadError);
    EXPECT_EQ(connections.DataCount(), 0);
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"new.ktp", "odd.ktp"}));
}

TEST_F(LegacyPlotFileTest, WritingAndReadingBack)
{
    TDataConnections connections(Host);
    TDataConnection& connection = connections.New();
    Fill(*connection.GridData(), {{"Time"}, {"F3"}, {"D3"}}, 5);
    ASSERT_TRUE(connection.NewPlot(kDoubleYPlot));
    auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
    ASSERT_NE(plot, nullptr);
    plot->PlotSettings().SetXColumn(1);
    plot->PlotSettings().AddYColumn(2);
    plot->PlotSettings().AddY2Column(3);
    plot->PlotSettings().AddY2FitColumn(3);

    TPlotFileParser parser;
    // A successful write clears the modified flag and makes the written path the plot's file name.
    ASSERT_TRUE(parser.WriteFile(*plot, Path("saved.ktp")));
    EXPECT_FALSE(plot->IsModified());
    EXPECT_EQ(plot->GetFileName(), Path("saved.ktp"));

    const std::string bytes = ReadFile(Path("saved.ktp"));
    TMemoryStream s(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    const std::int32_t a = ReadInteger(s);
    const std::int32_t b = ReadInteger(s);
    const std::int32_t c = ReadInteger(s);
    EXPECT_EQ(bytes.substr(12, 4), std::string("\r\n\0\0", 4));
    // The three header lengths account for every byte of the file after the 16-byte header.
    EXPECT_EQ(16u + static_cast<std::size_t>(a) + static_cast<std::size_t>(b) + static_cast<std::size_t>(c), bytes.size());
    EXPECT_EQ(bytes.substr(16, 19), "Created by Kelvix\r\n");
    EXPECT_EQ(bytes.substr(35, 4), std::string("\x40\x9C\0\0", 4));  // the identifier 40000
    // Each setting is one line, with the Y2 and Y2 fit columns after X and Y.
    EXPECT_EQ(bytes.substr(16 + static_cast<std::size_t>(a), static_cast<std::size_t>(b)),
              "PlotType=2\r\nXColumnDeltaIndex=1\r\nYColumnDeltaIndexes1=2\r\nY2ColumnDeltaIndexes1=3\r\nY2FitColumnDeltaIndexes1=3\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - static_cast<std::size_t>(c)), "CHART");
    // The written plot file reports version 1, while the document copy that SplitFile makes
    // reports version 2.
    EXPECT_EQ(GetPlotFileVersion(Path("saved.ktp")), 1);

    TDataConnections others(Host);
    ASSERT_TRUE(parser.LoadFile(others, Path("saved.ktp")));
    auto* back = dynamic_cast<TPlotData*>(others.GetConnection(1)->GetPlotData(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PlotSettings().Y2FitColumns(), (std::vector<std::int32_t>{3}));
    // The value that Fill gave the fifth row of the third column survives the round trip.
    EXPECT_EQ(others.GetConnection(1)->GridData()->DataColumns().GetValueAsDouble(3, 5), 305);
}

TEST_F(LegacyPlotFileTest, SaveAsAsksForAPlotFileName)
{
    TDataConnections connections(Host);
    TDataConnection& connection = connections.New();
    ASSERT_TRUE(connection.NewPlot(kLinePlot));
    auto* plot = dynamic_cast<TPlotData*>(connection.GetPlotData(1));
    ASSERT_NE(plot, nullptr);
    TPlotFileParser parser;

    // Without a prompt host SaveAs fails, and the error reaches the fixture's Prompts as one error
    // message.
    EXPECT_FALSE(parser.SaveAs(*plot, nullptr));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Failed to save plot");
    EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);

    // Save without a name goes to the dialog; a cancel saves nothing.
    Prompts.QueueDialogCancel();
    // A plot without a file name makes Save open the dialog; a cancel returns false and writes
    // nothing.
    EXPECT_FALSE(parser.Save(*plot, &Prompts));
    ASSERT_EQ(Prompts.DialogRequests.size(), 1u);
    EXPECT_EQ(Prompts.DialogRequests[0].Filter, "Plots (*.ktp)|*.ktp");
    EXPECT_EQ(Prompts.DialogRequests[0].DefaultExt, "ktp");
    EXPECT_TRUE(Prompts.DialogRequests[0].OverwritePrompt);

    plot->SetFileName(Path("plot.dat"));
    Prompts.QueueSaveFile(Path("chosen.ktp"));
    EXPECT_TRUE(parser.SaveAs(*plot, &Prompts));
    // The dialog proposes the plot's base name with its extension replaced, without the directory:
    // plot.dat becomes plot.ktp.
    EXPECT_EQ(Prompts.DialogRequests[1].FileName, "plot.ktp");
    EXPECT_TRUE(std::filesystem::exists(Path("chosen.ktp")));

    // A name without a point gets the extension.
    plot->SetFileName(Path("plain"));
    // Save adds .ktp to a name that has no extension, writes there and stores the extended name on
    // the plot.
    EXPECT_TRUE(parser.Save(*plot, &Prompts));
    EXPECT_TRUE(std::filesystem::exists(Path("plain.ktp")));
    EXPECT_EQ(plot->GetFileName(), Path("plain.ktp"));
}

}  // namespace
}  // namespace kelvix::testing
