// The export dialog's state, stored choices and OK command, without a window.

#include "ExportTestSupport.h"
#include "calc/export/ExportDataDialog.h"
#include "core/base/SectionedStore.h"

namespace kelvix::testing {
namespace {

// The section under which the dialog keeps its choices. The tests read and write it directly in
// the store.
const std::string kSection = "Software\\Kardal\\Kelvix\\frmExportData\\Settings";

// Records each file it is asked to open instead of starting a program. Installed decides what
// IsInstalled reports.
class TFakeLauncher : public ISpreadsheetLauncher {
public:
    explicit TFakeLauncher(bool Installed) : FInstalled(Installed) {}
    bool IsInstalled() const override { return FInstalled; }
    void Open(const std::string& FileName) override { Opened.push_back(FileName); }
    std::vector<std::string> Opened;

private:
    bool FInstalled;
};

class ExportDialogTest : public ExportTest {
protected:
    ExportDialogTest()
    {
        // Three data rows with row 2 masked, and a selection of more than one cell. This lets both
        // the masked-rows option and the selection option start out applicable.
        MakeDocument({"A", "B"}, {{1, 2}, {3, E}, {5, 6}});
        SetTag(2, TRowTag::rtMasked);
        Doc.SetName("run");
        Doc.SetGridSelection({1, 1, 2, 2});
    }

    // An in-memory store, so choices saved by one dialog instance are seen by the next one within
    // a test.
    TMemoryUserStore Store;
    // Answers are queued for save dialogs and message boxes, and every request and message is
    // recorded.
    TFakePrompts Dialogs;
};

TEST_F(ExportDialogTest, StoredChoicesAreReadAndWrittenBack)
{
    {
        TExportDataDialog dialog(Store);
        // Defaults when nothing is stored: names included, masked rows and selection-only off, the
        // first format and delimiter, and "#" as the special delimiter.
        EXPECT_TRUE(dialog.chbInclColNames.Checked);
        EXPECT_FALSE(dialog.chbInclMasked.Checked);
        EXPECT_FALSE(dialog.chbOnlySelection.Checked);
        EXPECT_EQ(dialog.rgFileFormat.ItemIndex, 0);
        EXPECT_EQ(dialog.rgDelimiter.ItemIndex, 0);
        EXPECT_EQ(dialog.ledtDelimiter.Text, "#");
        dialog.chbInclColNames.Checked = false;
        dialog.chbOnlySelection.Checked = true;
        dialog.rgFileFormat.ItemIndex = 1;
        dialog.rgDelimiter.ItemIndex = 5;
        dialog.ledtDelimiter.Text = "|";
        // Close saves all six choices to the store.
        dialog.Close();
    }
    // All six values are written, even those left at their defaults.
    EXPECT_EQ(Store.ReadSectionValueNames(kSection),
              (std::vector<std::string>{"Delimiter", "FileFormat", "InclColNames", "InclMasked", "OnlySelection", "SpecialDelimiter"}));
    EXPECT_EQ(Store.ReadString(kSection, "InclColNames", ""), "0");  // booleans as "1"/"0"
    EXPECT_EQ(Store.ReadInteger(kSection, "Delimiter", -9), 5);

    TExportDataDialog again(Store);
    EXPECT_FALSE(again.chbInclColNames.Checked);
    EXPECT_TRUE(again.chbOnlySelection.Checked);
    EXPECT_EQ(again.rgFileFormat.ItemIndex, 1);
    EXPECT_EQ(again.rgDelimiter.ItemIndex, 5);
    EXPECT_EQ(again.ledtDelimiter.Text, "|");

    // An index past the items chooses the last one.
    Store.WriteInteger(kSection, "FileFormat", 7);
    // A stored FileFormat of 7 is clamped to index 3, the last of the four formats.
    EXPECT_EQ(TExportDataDialog(Store).rgFileFormat.ItemIndex, 3);
}

TEST_F(ExportDialogTest, InitializeDisablesWhatCannotApplyAndThatIsStored)
{
    Store.WriteBool(kSection, "OnlySelection", true);
    Store.WriteBool(kSection, "InclMasked", true);
    {
        TExportDataDialog dialog(Store);
        // Initialize keeps a stored check only where it can apply. Here a multi-cell selection and
        // a masked row both exist.
        dialog.Initialize(Doc, "/data/run.ktd");
        EXPECT_EQ(dialog.Caption(), "Export data - run");
        EXPECT_TRUE(dialog.chbOnlySelection.Enabled && dialog.chbOnlySelection.Checked);
        EXPECT_TRUE(dialog.chbInclMasked.Enabled && dialog.chbInclMasked.Checked);
    }

    Doc.SetGridSelection({2, 3, 2, 3});  // a single cell
    Doc.SetRowVisibility({TRowTag::rtNone, TRowTag::rtMarked});
    TExportDataDialog dialog(Store);
    dialog.Initialize(Doc, "/data/run.ktd");
    // With this single-cell selection, both options end up disabled and unchecked.
    EXPECT_FALSE(dialog.chbOnlySelection.Enabled);
    EXPECT_FALSE(dialog.chbOnlySelection.Checked);
    EXPECT_FALSE(dialog.chbInclMasked.Enabled);
    EXPECT_FALSE(dialog.chbInclMasked.Checked);
    dialog.GetExportRange();  // the whole document, masked rows left out
    EXPECT_EQ(dialog.Range().RowIndexes, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(dialog.Range().ColCount(), 2);
    // Closing saves the unchecked states, so the disabled options do not come back checked next
    // time.
    dialog.Close();
    EXPECT_FALSE(Store.ReadBool(kSection, "OnlySelection", true));
    EXPECT_FALSE(Store.ReadBool(kSection, "InclMasked", true));
}

TEST_F(ExportDialogTest, DefaultFileNameLosesOnlyItsExtension)
{
    // Only an extension in the last path part is removed. Dots in folder names stay, a lone ".ktd"
    // is kept whole, and a trailing dot is dropped.
    const struct {
        const char* Given;
        const char* Expected;
    } cases[] = {
        {"/data/run.ktd", "/data/run"},
        {"C:\\data\\run.1.ktd", "C:\\data\\run.1"},
        {"C:\\da.ta\\run", "C:\\da.ta\\run"},
        {"/da.ta/run", "/da.ta/run"},
        {".ktd", ".ktd"},
        {"run.", "run"},
        {"", ""},
        {"run", "run"},
    };
    for (const auto& c : cases) {
        TExportDataDialog dialog(Store);
        dialog.Initialize(Doc, c.Given);
        EXPECT_EQ(dialog.DefaultFileName(), c.Expected) << c.Given;
    }
}

TEST_F(ExportDialogTest, EnablingRule)
{
    const struct {
        int Format, Delimiter;
        bool DelimiterEnabled, EditEnabled;
    } cases[] = {
        {0, 0, true, false}, {0, 5, true, true}, {1, 5, false, false}, {2, 5, false, false}, {2, 0, false, false}, {0, 4, true, false},
    };
    TExportDataDialog dialog(Store);
    dialog.Initialize(Doc, "");
    for (const auto& c : cases) {
        dialog.rgFileFormat.ItemIndex = c.Format;
        dialog.rgDelimiter.ItemIndex = c.Delimiter;
        dialog.ApplyEnablingRule();
        EXPECT_EQ(dialog.rgDelimiter.Enabled, c.DelimiterEnabled) << c.Format << "," << c.Delimiter;
        EXPECT_EQ(dialog.ledtDelimiter.Enabled, c.EditEnabled) << c.Format << "," << c.Delimiter;
    }
}

TEST_F(ExportDialogTest, TextFileThroughTheSaveDialog)
{
    TExportDataDialog dialog(Store);
    dialog.Initialize(Doc, Path("run.ktd"));
    // Delimiter 5 with an empty edit gives an empty delimiter, so the columns are written with
    // nothing between them.
    dialog.rgDelimiter.ItemIndex = 5;
    dialog.ledtDelimiter.Text = "";
    Dialogs.QueueSaveFile(Path("out.txt"));
    EXPECT_EQ(dialog.Execute(Dialogs, nullptr), Path("out.txt"));
    ASSERT_EQ(Dialogs.DialogRequests.size(), 1U);
    EXPECT_EQ(Dialogs.DialogRequests[0].DefaultExt, "txt");
    EXPECT_EQ(Dialogs.DialogRequests[0].Filter, "Text files (*.txt)|*.txt");
    // The suggested name is the document path without its extension.
    EXPECT_EQ(Dialogs.DialogRequests[0].FileName, Path("run"));
    EXPECT_TRUE(Dialogs.DialogRequests[0].OverwritePrompt);
    EXPECT_EQ(dialog.TextDelimiter(), "");
    // Selection-only is off, so the whole document is written: the header, then rows 1 and 3, with
    // the masked row left out. Lines are joined by CRLF and there is no final line break.
    EXPECT_EQ(ReadFile(Path("out.txt")), "AB\r\n12\r\n56");

    // Cancel writes nothing.
    Dialogs.QueueDialogCancel();
    EXPECT_EQ(dialog.Execute(Dialogs, nullptr), "");
    // Only out.txt is in the directory, so the cancelled run created no file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(ExportDialogTest, ExportShowsProgressAndACancelWritesNothing)
{
    TFakeProgressService progress;
    // Formats 0, 1 and 3 each export through the progress service.
    for (const std::int32_t format : {0, 1, 3}) {
        TExportDataDialog dialog(Store);
        dialog.rgFileFormat.ItemIndex = format;
        dialog.Initialize(Doc, Path("run.ktd"));
        const std::string name = Path("out" + std::to_string(format) + (format == 0 ? ".txt" : format == 1 ? ".xls" : ".xlsx"));
        // With -1 the export runs to the end. With 0, set below, it is cancelled.
        progress.CancelAfterSteps = -1;
        Dialogs.QueueSaveFile(name);
        EXPECT_EQ(dialog.Execute(Dialogs, nullptr), name);
        ASSERT_FALSE(progress.Runs.empty());
        EXPECT_EQ(progress.Runs.back().Caption, "Exporting " + std::filesystem::path(name).filename().string());
        EXPECT_GT(progress.Runs.back().Steps, 0U) << format;
        EXPECT_TRUE(progress.Runs.back().Ended);
        std::filesystem::remove(name);

        progress.CancelAfterSteps = 0;
        Dialogs.QueueSaveFile(name);
        // A cancelled export returns an empty name, leaves no file behind and shows no message.
        EXPECT_EQ(dialog.Execute(Dialogs, nullptr), "") << format;
        EXPECT_TRUE(progress.Runs.back().Cancelled);
        EXPECT_FALSE(std::filesystem::exists(name)) << format;
        EXPECT_TRUE(Dialogs.Messages.empty());
    }
}

TEST_F(ExportDialogTest, ExcelFileThroughTheSaveDialog)
{
    TExportDataDialog dialog(Store);
    dialog.rgFileFormat.ItemIndex = 1;
    dialog.chbInclColNames.Checked = false;
    dialog.Initialize(Doc, Path("run.ktd"));
    Dialogs.QueueSaveFile(Path("out.xls"));
    EXPECT_EQ(dialog.Execute(Dialogs, nullptr), Path("out.xls"));
    EXPECT_EQ(Dialogs.DialogRequests.at(0).DefaultExt, "xls");
    EXPECT_EQ(Dialogs.DialogRequests.at(0).Filter, "Excel files (*.xls)|*.xls");
    const std::string bytes = ReadFile(Path("out.xls"));
    // These leading bytes mark the .xls layout, unlike the zip signature of .xlsx files.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x09\x08\x08\x00", 4));
    // Column names are off and masked row 2 is left out, so only rows 1 and 3 of both columns are
    // written as number records.
    EXPECT_EQ(bytes.size(), 12U + 14U + 4U * 19U + 4U);  // four numbers
}

TEST_F(ExportDialogTest, WrittenFormatFollowsTheExtensionOfTheFileName)
{
    const std::string zip("PK\x03\x04", 4);
    const std::string biff("\x09\x08\x08\x00", 4);
    struct TCase {
        TExportFileFormat Chosen;
        const char* Typed;
        const char* Written;
        std::string Start;
    };
    // A typed extension decides the written format, and xlsx is matched in any case. With no
    // extension, or an unknown one such as ".2024", the chosen format's extension is appended. A
    // .csv name keeps the text format, tab-separated.
    const TCase cases[] = {
        {TExportFileFormat::effXls, "a.xlsx", "a.xlsx", zip},
        {TExportFileFormat::effXlsx, "b.xls", "b.xls", biff},
        {TExportFileFormat::effXlsx, "c.XLSX", "c.XLSX", zip},
        {TExportFileFormat::effXlsx, "d", "d.xlsx", zip},
        {TExportFileFormat::effXls, "e.2024", "e.2024.xls", biff},
        {TExportFileFormat::effText, "f.xlsx", "f.xlsx", zip},
        {TExportFileFormat::effText, "g.csv", "g.csv", "A\tB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TExportDataDialog dialog(Store);
        dialog.rgFileFormat.ItemIndex = static_cast<std::int32_t>(c.Chosen);
        dialog.Initialize(Doc, Path("run.ktd"));
        Dialogs.QueueSaveFile(Path(c.Typed));
        EXPECT_EQ(dialog.Execute(Dialogs, nullptr), Path(c.Written));
        EXPECT_EQ(ReadFile(Path(c.Written)).substr(0, c.Start.size()), c.Start);
    }
    // Case "d" got an added extension, but no such file existed, so no replace question was asked.
    EXPECT_TRUE(Dialogs.Messages.empty());
    // The fourth request, for "d", shows the default extension and filter of the chosen xlsx
    // format.
    EXPECT_EQ(Dialogs.DialogRequests.at(3).DefaultExt, "xlsx");
    EXPECT_EQ(Dialogs.DialogRequests.at(3).Filter, "Excel workbooks (*.xlsx)|*.xlsx");
}

TEST_F(ExportDialogTest, AnAddedExtensionAsksBeforeReplacingAFile)
{
    WriteFile(Path("old.xlsx"), "keep");
    TExportDataDialog dialog(Store);
    dialog.rgFileFormat.ItemIndex = static_cast<std::int32_t>(TExportFileFormat::effXlsx);
    dialog.Initialize(Doc, Path("run.ktd"));
    // With xlsx chosen, "old" becomes old.xlsx. That file exists, so the dialog asks before
    // replacing it.
    Dialogs.QueueSaveFile(Path("old"));
    Dialogs.QueueAnswer(TModalResult::No);
    // Answering No ends the export with an empty result and leaves the old content intact.
    EXPECT_EQ(dialog.Execute(Dialogs, nullptr), "");
    EXPECT_EQ(ReadFile(Path("old.xlsx")), "keep");
    ASSERT_EQ(Dialogs.Messages.size(), 1U);
    EXPECT_EQ(Dialogs.Messages[0].Text, "\"" + Path("old.xlsx") + "\" already exists. Do you want to replace it?");

    Dialogs.QueueSaveFile(Path("old"));
    Dialogs.QueueAnswer(TModalResult::Yes);
    EXPECT_EQ(dialog.Execute(Dialogs, nullptr), Path("old.xlsx"));
    EXPECT_EQ(ReadFile(Path("old.xlsx")).substr(0, 2), "PK");
}

TEST_F(ExportDialogTest, OpenInExcel)
{
    TExportDataDialog dialog(Store);
    // Format 2 sends the export to the spreadsheet program instead of through a save dialog.
    dialog.rgFileFormat.ItemIndex = 2;
    dialog.Initialize(Doc, Path("run.ktd"));
    TFakeLauncher missing(false);
    // With a launcher that reports it is not installed, or with no launcher at all, nothing is
    // exported and the same error message is shown.
    EXPECT_EQ(dialog.Execute(Dialogs, &missing), "");
    EXPECT_EQ(dialog.Execute(Dialogs, nullptr), "");
    ASSERT_EQ(Dialogs.Messages.size(), 2U);
    for (const auto& m : Dialogs.Messages) {
        EXPECT_EQ(m.Text, "Excel does not seem to be installed on this PC. Cannot export.");
        EXPECT_EQ(m.Kind, TMessageKind::Error);
        EXPECT_EQ(m.Buttons, TMessageButtons::Ok);
    }
    EXPECT_TRUE(missing.Opened.empty());

    TFakeLauncher installed(true);
    // With an installed launcher, the file is named after the document with .xlsx and handed to
    // Open, and no save dialog is requested.
    const std::string file = dialog.Execute(Dialogs, &installed);
    EXPECT_EQ(installed.Opened, std::vector<std::string>{file});
    EXPECT_EQ(std::filesystem::path(file).filename(), "run.xlsx");
    EXPECT_GT(std::filesystem::file_size(file), 0U);
    EXPECT_TRUE(Dialogs.DialogRequests.empty());
    // The file is written into a folder of its own, which is removed as a whole.
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

}  // namespace
}  // namespace kelvix::testing
