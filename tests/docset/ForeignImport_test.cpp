// Other instruments' exports opened through the document set: the columns
// they give, the split of several channels, saving, and the import's hooks.

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/base/FileNames.h"
#include "core/base/Progress.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "docset/DocSetTestSupport.h"
#include "import/foreign/ForeignTable.h"
#include "support/ForeignExports.h"

namespace kelvix::testing {
namespace {

// Checks that exports from other instruments, written by ForeignExportCsv or typed in by hand,
// open through Set->LoadFile as one document with the expected column names, modelling IDs, scale,
// offset, values and notes. The fixture resets ForeignImportHooks before and after each test, so
// one test's overrides never reach another. Further tests cover splitting a two-sensor export with
// one options choice per opening, saving under a new .ktd name while the export stays
// byte-identical, and four failure paths that leave nothing open. In the expected values, kNaN
// marks a cell that must hold no value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ForeignImportTest : public DocSetTest {
protected:
    // Resetting in the destructor as well clears lambdas that capture a test's locals (the split
    // test's counter) before those locals are gone.
    ForeignImportTest() { ForeignImportHooks() = {}; }
    ~ForeignImportTest() override { ForeignImportHooks() = {}; }

    // Binary mode keeps CRLF line ends in test texts as written; the temporary ofstream is flushed
    // and closed at the end of its statement, before the path is returned and loaded.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string file = Path(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Reads the whole file as raw bytes, so a before/after comparison shows any change to the
    // export at all.
    static std::string Read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> ColumnNames(const TDataConnection& bundle)
    {
        std::vector<std::string> names;
        bundle.GridData()->DataColumns().GetColumnNames(names);
        return names;
    }
    // Column indexes are 1-based and GetColumnIndex gives 0 for an unknown name; throwing here
    // reports the missing name instead of dereferencing a bad column.
    static const TDataColumn& Column(const TDataConnection& bundle, const std::string& name)
    {
        const TDataColumns& columns = bundle.GridData()->DataColumns();
        const std::int32_t i = columns.GetColumnIndex(name);
        if (i == 0) throw std::runtime_error("no column " + name);
        return *columns.GetColumnByIndex(i);
    }
};

// What one column of an opened export must show.
struct TShown {
    std::string Column;
    std::string ModelingID;
    // In the cases, F columns expect scale 3, the overtone, with offset 3 times the fundamental
    // for absolute exports and 0 for shifts; D columns expect scale 1E-6.
    double Scale;
    double Offset;
    // Values[r] is expected in row r + 1; a NaN entry means the cell must be empty.
    std::vector<double> Values;
};

// What labels the trace, File is created in the test folder with Text, Columns is the exact
// ordered column list, Shown the columns checked in detail, and an empty Notes leaves the notes
// unchecked.
struct TExportCase {
    std::string What;
    std::string File;
    std::string Text;
    std::vector<std::string> Columns;
    std::vector<TShown> Shown;
    std::vector<std::string> Notes;
};

// Gives f(0) to f(rows - 1); Series(4, f) matches the four data rows of the generated exports.
std::vector<double> Series(int rows, const std::function<double(int)>& f)
{
    std::vector<double> v;
    for (int r = 0; r < rows; ++r) v.push_back(f(r));
    return v;
}

TEST_F(ForeignImportTest, MadeUpExportsOpenWithTheirColumnsOvertonesTagsAndValues)
{
    // With splitting off, the two-channel case opens as a single document holding both sensors'
    // columns plus Tact.
    DocumentPreferences().SplitKavel401Files = false;
    const std::vector<std::string> oneSensor{"Time_1", "F_1:1", "D_1:1", "F_1:3", "D_1:3", "F_1:5", "D_1:5"};
    const std::vector<double> seconds{0, 2, 4, 6};
    const std::vector<double> f3 = Series(4, [](int r) { return ExportShiftPerN(1, 3, r); });
    const std::vector<double> d5 = Series(4, [](int r) { return ExportDShift(1, 5, r); });
    // Expected offsets of absolute columns: overtone 3 times the sensor's fundamental for F3, and
    // the D0 value times 1E-6 to match the D column's scale.
    const double f0 = 3 * ExportFundamental(1);
    const double d0 = ExportD0(1, 5) * 1E-6;

    TForeignExportLayout shifts;
    shifts.Absolute = false;
    TForeignExportLayout indexed;
    indexed.IndexNamed = true;
    TForeignExportLayout european;
    european.Delimiter = ';';
    european.DecimalComma = true;
    european.TimeCaption = "Time (min)";
    // With a minutes caption and 0.5 per row, the rows fall at 0, 0.5, 1 and 1.5 min, which the
    // european case expects as 0, 30, 60 and 90 s.
    european.SecondsPerRow = 0.5;
    TForeignExportLayout twoChannels;
    twoChannels.Sensors = 2;
    twoChannels.Overtones = {3};
    twoChannels.Temperature = true;

    const std::vector<TExportCase> cases{
        {"absolute, name-numbered", "abs.csv", ForeignExportCsv({}), oneSensor,
         {{"Time_1", "Time", 1, 0, seconds}, {"F_1:3", "F3", 3, f0, f3}, {"D_1:5", "D5", 1E-6, d0, d5}},
         {"Imported from abs.csv (comma, decimal point, header line 1)"}},
        {"shifts", "shift.csv", ForeignExportCsv(shifts), oneSensor, {{"F_1:3", "F3", 3, 0, f3}, {"D_1:5", "D5", 1E-6, 0, d5}}, {}},
        {"absolute, index-numbered", "index.csv", ForeignExportCsv(indexed), oneSensor,
         {{"F_1:3", "F3", 3, f0, f3}, {"D_1:5", "D5", 1E-6, d0, d5}}, {}},
        {"semicolons, decimal commas, minutes", "eu.csv", ForeignExportCsv(european), oneSensor,
         {{"Time_1", "Time", 1, 0, {0, 30, 60, 90}}, {"F_1:3", "F3", 3, f0, f3}, {"D_1:5", "D5", 1E-6, d0, d5}},
         {"Imported from eu.csv (semicolon, decimal comma, header line 1)"}},
        {"a text note and missing cells", "note.txt", "Run 7\r\nTime,f3,D3,Note,Flow\r\n0,-3,0.5,start,1\r\n1,,1,,\r\n2,-9,,rinse,3\r\n",
         {"Time_1", "F_1:3", "D_1:3", "Flow"},
         {{"F_1:3", "F3", 3, 0, {-1, kNaN, -3}}, {"D_1:3", "D3", 1E-6, 0, {0.5, 1, kNaN}}, {"Flow", "", 1, 0, {1, kNaN, 3}}},
         {"Imported from note.txt (comma, decimal point, header line 2)", "Not imported: Note"}},
        {"date and time of day", "clock.csv", "Date;Time;f3\n01.03.2024;23:59:59;-3\n01.03.2024;23:59:59,5;-6\n02.03.2024;00:00:01;-9\n",
         {"Time_1", "F_1:3"}, {{"Time_1", "Time", 1, 0, {0, 0.5, 2}}, {"F_1:3", "F3", 3, 0, {-1, -2, -3}}}, {}},
        {"two channels", "two.csv", ForeignExportCsv(twoChannels), {"Time_1", "F_1:3", "D_1:3", "Time_2", "F_2:3", "D_2:3", "Tact"},
         {{"F_2:3", "F3", 3, 3 * ExportFundamental(2), Series(4, [](int r) { return ExportShiftPerN(2, 3, r); })},
          {"Time_2", "Time", 1, 0, seconds},
          {"Tact", "ActTemp", 1, 0, Series(4, ExportTemperature)}},
         {}},
    };
    // Each case starts from an empty set and closes everything at the end, so Bundle(1) is always
    // that case's document.
    for (const TExportCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = Write(c.File, c.Text);
        ASSERT_TRUE(Set->LoadFile(file, "", false));
        ASSERT_EQ(Set->DataCount(), 1);
        const TDataConnection& bundle = Bundle(1);
        EXPECT_EQ(bundle.GridData()->GetFileName(), file);
        EXPECT_EQ(bundle.GridData()->GetName(), ExtractNameOnly(file));
        EXPECT_FALSE(bundle.GridData()->IsChanged());
        EXPECT_EQ(ColumnNames(bundle), c.Columns);
        for (const TShown& s : c.Shown) {
            SCOPED_TRACE(s.Column);
            const TDataColumn& column = Column(bundle, s.Column);
            EXPECT_EQ(column.ModelingID(), s.ModelingID);
            // Model type is 1 exactly when the column got a modelling ID, as with Flow, which has
            // neither.
            EXPECT_EQ(column.ModelType(), s.ModelingID.empty() ? 0 : 1);
            EXPECT_DOUBLE_EQ(column.Scale(), s.Scale);
            // The tolerance is relative to the size of large offsets and 1E-9 absolute below 1.
            EXPECT_NEAR(column.Offset(), s.Offset, 1E-9 * std::max(1.0, std::fabs(s.Offset)));
            ASSERT_GE(column.RowCount(), static_cast<std::int32_t>(s.Values.size()));
            for (std::size_t r = 0; r < s.Values.size(); ++r) {
                const auto row = static_cast<std::int32_t>(r + 1);
                if (std::isnan(s.Values[r])) {
                    EXPECT_FALSE(column.GetHasValue(row)) << "row " << row;
                } else {
                    EXPECT_NEAR(column.GetValueAsDouble(row), s.Values[r], 1E-6) << "row " << row;
                }
            }
        }
        // Checked only when listed; the shift cases give none.
        if (!c.Notes.empty()) {
            EXPECT_EQ(bundle.GridData()->Notes().Strings(), c.Notes);
        }
        // Opening it again only brings it forward.
        ASSERT_TRUE(Set->LoadFile(file, "", false));
        // A second load of an open file adds no document.
        EXPECT_EQ(Set->DataCount(), 1);
        ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    }
}

TEST_F(ForeignImportTest, TwoChannelExportSplitsIntoOneDocumentPerSensorChoosingOnce)
{
    // Both split preferences are on, so loading asks the split question queued as Yes below.
    DocumentPreferences().SplitKavel401Files = true;
    DocumentPreferences().AskBeforeSplitKavel401File = true;
    int chosen = 0;
    // Counts the calls and drops the column "Ch2 D3" through MapOverrides; returning true lets the
    // import go on.
    ForeignImportHooks().ChooseOptions = [&chosen](const std::string&, TForeignImportOptions& options) {
        ++chosen;
        options.MapOverrides = {{"Ch2 D3", "Skip"}};
        return true;
    };
    TForeignExportLayout layout;
    layout.Sensors = 2;
    layout.Overtones = {1, 3};
    layout.Temperature = true;
    const std::string file = Write("two.csv", ForeignExportCsv(layout));
    Prompts.QueueAnswer(TModalResult::Yes);
    ASSERT_TRUE(Set->LoadFile(file, "", false));

    EXPECT_EQ(Questions(), std::vector<std::string>{kSplitKavelFileQuestion});
    EXPECT_EQ(chosen, 1);
    // Names lists the last opened first, so sensor 2's document precedes sensor 1's.
    ASSERT_EQ(Names(), (std::vector<std::string>{"two (S2)", "two (S1)"}));
    EXPECT_EQ(ColumnNames(Bundle(2)), (std::vector<std::string>{"Time_1", "F_1:1", "D_1:1", "F_1:3", "D_1:3", "Tact"}));
    // Sensor 2 lacks D_2:3 because of the skip, and the shared Tact column appears in both
    // documents.
    EXPECT_EQ(ColumnNames(Bundle(1)), (std::vector<std::string>{"Time_2", "F_2:1", "D_2:1", "F_2:3", "Tact"}));
    // Row 4 is data row index 3, matching ExportShiftPerN's 0-based row.
    EXPECT_NEAR(Column(Bundle(1), "F_2:3").GetValueAsDouble(4), ExportShiftPerN(2, 3, 3), 1E-6);
    EXPECT_EQ(Bundle(1).GridData()->Notes().Strings().back(), "Not imported: Ch2 D3");

    // Opened again after closing, the file is chosen for anew.
    ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    // Answering No opens the file whole as "two", yet the options are still chosen once more.
    Prompts.QueueAnswer(TModalResult::No);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(Names(), std::vector<std::string>{"two"});

    // Declining the split leaves no choice behind for the next opening.
    ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    // A further opening after No asks for options again, raising the count to 3.
    Prompts.QueueAnswer(TModalResult::No);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    EXPECT_EQ(chosen, 3);
}

TEST_F(ForeignImportTest, SavingAnImportedDocumentAsksForANewNameAndNeverOverwritesTheExport)
{
    const std::string file = Write("run.csv", ForeignExportCsv({}));
    const std::string before = Read(file);
    ASSERT_TRUE(Set->LoadFile(file, "", false));

    // Cancelling the save dialog makes Save return false; the one request proposes the export's
    // name with the .ktd extension.
    Prompts.QueueDialogCancel();
    EXPECT_FALSE(Bundle(1).Save(&Prompts));
    ASSERT_EQ(Prompts.DialogRequests.size(), 1U);
    EXPECT_EQ(Prompts.DialogRequests[0].FileName, "run.ktd");

    Prompts.QueueSaveFile(Path("run.ktd"));
    ASSERT_TRUE(Bundle(1).Save(&Prompts));
    // The export's bytes are unchanged and the document now points at the .ktd file.
    EXPECT_EQ(Read(file), before);
    EXPECT_EQ(Bundle(1).GridData()->GetFileName(), Path("run.ktd"));

    // The saved document reads back with its columns and tags.
    ASSERT_TRUE(Set->CloseAll(&Prompts, false, false));
    ASSERT_TRUE(Set->LoadFile(Path("run.ktd"), "", false));
    EXPECT_EQ(Column(Bundle(1), "D_1:3").ModelingID(), "D3");
    // The import note written at load time survives saving and reloading.
    EXPECT_EQ(Bundle(1).GridData()->Notes().Strings().front(), "Imported from run.csv (comma, decimal point, header line 1)");
}

TEST_F(ForeignImportTest, CancelledChoiceOrProgressContradictionAndMissingImporterLeaveNothingOpen)
{
    const std::string file = Write("c.csv", ForeignExportCsv({}));
    // A ChooseOptions hook returning false cancels the load with nothing opened.
    ForeignImportHooks().ChooseOptions = [](const std::string&, TForeignImportOptions&) { return false; };
    EXPECT_FALSE(Set->LoadFile(file, "", false));
    EXPECT_EQ(Set->DataCount(), 0);

    ForeignImportHooks() = {};
    {
        // The fake service lives only in this block, so later loads run without it;
        // CancelAfterSteps 0 cancels the first run.
        TFakeProgressService progress;
        progress.CancelAfterSteps = 0;
        EXPECT_FALSE(Set->LoadFile(file, "", false));
        EXPECT_EQ(Set->DataCount(), 0);
        ASSERT_FALSE(progress.Runs.empty());
        EXPECT_TRUE(progress.Runs.back().Cancelled);
    }

    // Both "f3" and "F3 [Hz]" map to F3, so the import throws naming both columns.
    const std::string clash = Write("clash.csv", "Time,f3,F3 [Hz]\n0,1,2\n");
    EXPECT_THROW_TEXT(Set->LoadFile(clash, "", false), Exception, "The columns \"f3\" and \"F3 [Hz]\" are both F3");
    EXPECT_EQ(Set->DataCount(), 0);

    // With no ImportForeignTable hook, loading throws a message naming the file and leaves no
    // window open.
    DocumentHooks().ImportForeignTable = nullptr;
    EXPECT_THROW_TEXT(Set->LoadFile(file, "", false), Exception,
                      "Importing other instruments' exports is not available; cannot open \"" + file + "\"");
    EXPECT_EQ(Set->DataCount(), 0);
    EXPECT_TRUE(Host.Windows.empty());
}

}  // namespace
}  // namespace kelvix::testing
