// The export dialog's window: stored choices, the enabling rule, a text
// export through the window, and "Open in Excel" on the desktop.

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>

#include "../export/ExportTestSupport.h"
#include "support_ui/DialogTestSupport.h"
#include "calc/export/ExportDataDialog.h"
#include "calc/ui/dialogs/CalcDialogs.h"
#include "core/base/SectionedStore.h"

namespace kelvix::testing {
namespace {

using ui::ExecExportDialog;

// Each test gets a two-column, two-row document named Run7 whose selection spans more than one
// cell. Store keeps the dialog's choices from one Run to the next within a test.
class ExportDialogWindowTest : public ExportTest {
protected:
    ExportDialogWindowTest()
    {
        MakeDocument({"A", "B"}, {{1, 2}, {3, 4}});
        Doc.SetName("Run7");
        Doc.SetGridSelection({1, 1, 2, 2});
    }
    // Resets the spreadsheet opener so that a fake set by one test does not reach the next one.
    ~ExportDialogWindowTest() override { ui::SetSpreadsheetOpener({}); }

    // The script is queued to act on the dialog once it is shown modally. The tests expect a false
    // result after Cancel or the close box, and true after a successful OK.
    bool Run(std::function<void(QWidget&)> Script)
    {
        OnModal(std::move(Script));
        return ExecExportDialog(Doc, Path("run7.ktd"), Store, nullptr);
    }

    static bool Checked(QWidget& dialog, const char* name) { return Child<QAbstractButton>(dialog, name).isChecked(); }

    // Answers the dialog's save-file requests from its queue and records the requests and
    // messages, which tests read back.
    TFakePrompts Prompts;
    TMemoryUserStore Store;
};

TEST_F(ExportDialogWindowTest, ChoicesAreStoredOnCloseAndRestored)
{
    // First run with an empty store: the defaults show, the script changes every choice, and then
    // it cancels.
    EXPECT_FALSE(Run([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export data - Run7"));
        // First use: the defaults.
        EXPECT_TRUE(Checked(dialog, "chbInclColNames"));
        EXPECT_FALSE(Checked(dialog, "chbInclMasked"));
        EXPECT_TRUE(Checked(dialog, "rgFileFormat0"));
        EXPECT_TRUE(Checked(dialog, "rgDelimiter0"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "ledtDelimiter").text(), QStringLiteral("#"));
        EXPECT_FALSE(Child<QLineEdit>(dialog, "ledtDelimiter").isEnabled());

        // Choosing rgDelimiter5 enables the delimiter box. Choosing file format 1 then disables
        // the whole delimiter group along with the box.
        Child<QRadioButton>(dialog, "rgDelimiter5").click();
        EXPECT_TRUE(Child<QLineEdit>(dialog, "ledtDelimiter").isEnabled());
        Type(dialog, "ledtDelimiter", QStringLiteral("|"));
        Child<QCheckBox>(dialog, "chbInclColNames").click();
        Child<QCheckBox>(dialog, "chbOnlySelection").click();
        Child<QRadioButton>(dialog, "rgFileFormat1").click();
        EXPECT_FALSE(Child<QGroupBox>(dialog, "rgDelimiter").isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(dialog, "ledtDelimiter").isEnabled());

        // Making the parent folder of a dummy screenshot path ensures the screenshot folder exists
        // before the grab is saved.
        QDir().mkpath(QFileInfo(ScreenshotPath(QStringLiteral("x"))).absolutePath());
        EXPECT_TRUE(dialog.grab().save(ScreenshotPath(QStringLiteral("export_dialog.png"))));
        Click(dialog, "btnCancel");
    }));

    // The second run must show the choices stored when the first run was cancelled.
    EXPECT_FALSE(Run([&](QWidget& dialog) {
        EXPECT_FALSE(Checked(dialog, "chbInclColNames"));
        EXPECT_TRUE(Checked(dialog, "chbOnlySelection"));
        EXPECT_TRUE(Checked(dialog, "rgFileFormat1"));
        EXPECT_TRUE(Checked(dialog, "rgDelimiter5"));
        EXPECT_FALSE(Child<QGroupBox>(dialog, "rgDelimiter").isEnabled());
        EXPECT_EQ(Child<QLineEdit>(dialog, "ledtDelimiter").text(), QStringLiteral("|"));
        dialog.close();  // the window's close box keeps the choices too
    }));
    // The stored keys are read straight from the store, so the names SpecialDelimiter and
    // FileFormat are part of what is tested.
    EXPECT_EQ(Store.ReadString(TExportDataDialog::SettingsSection(), "SpecialDelimiter", ""), "|");
    EXPECT_EQ(Store.ReadInteger(TExportDataDialog::SettingsSection(), "FileFormat", -1), 1);
}

TEST_F(ExportDialogWindowTest, SingleCellSelectionDisablesAndStoresUnchecked)
{
    // The stored value is true, but a single-cell selection must disable and uncheck the box, and
    // closing stores that unchecked state.
    Store.WriteBool(TExportDataDialog::SettingsSection(), "OnlySelection", true);
    Doc.SetGridSelection({2, 2, 2, 2});
    Run([&](QWidget& dialog) {
        EXPECT_FALSE(Child<QCheckBox>(dialog, "chbOnlySelection").isEnabled());
        EXPECT_FALSE(Checked(dialog, "chbOnlySelection"));
        Click(dialog, "btnCancel");
    });
    EXPECT_FALSE(Store.ReadBool(TExportDataDialog::SettingsSection(), "OnlySelection", true));
}

TEST_F(ExportDialogWindowTest, OkWritesTheTextFileAskedFor)
{
    const std::string file = Path("out.txt");
    // The queued name is what the save dialog returns when OK asks for a file.
    Prompts.QueueSaveFile(file);
    EXPECT_TRUE(Run([&](QWidget& dialog) {
        Child<QRadioButton>(dialog, "rgDelimiter1").click();  // comma
        Click(dialog, "btnOK");
    }));
    // Comma-separated with column names, which are included by default, CRLF between rows and no
    // line break after the last one.
    EXPECT_EQ(ReadFile(file), "A,B\r\n1,2\r\n3,4");
    ASSERT_EQ(Prompts.DialogRequests.size(), 1u);
    // The offered name is the document's path without its extension, and "txt" is the default
    // extension.
    EXPECT_EQ(Prompts.DialogRequests[0].FileName, Path("run7"));
    EXPECT_EQ(Prompts.DialogRequests[0].DefaultExt, "txt");
}

TEST_F(ExportDialogWindowTest, WorkbookIsOfferedAndTheFileMatchesItsExtension)
{
    Prompts.QueueSaveFile(Path("book.xlsx"));
    EXPECT_TRUE(Run([&](QWidget& dialog) {
        EXPECT_EQ(Child<QRadioButton>(dialog, "rgFileFormat3").text(), QStringLiteral("Excel workbook (*.xlsx)"));
        Child<QRadioButton>(dialog, "rgFileFormat3").click();
        EXPECT_FALSE(Child<QWidget>(dialog, "rgDelimiter").isEnabled());
        Click(dialog, "btnOK");
    }));
    // An xlsx workbook is a zip archive, and zip files begin with "PK".
    EXPECT_EQ(ReadFile(Path("book.xlsx")).substr(0, 2), "PK");
    EXPECT_EQ(Store.ReadInteger(TExportDataDialog::SettingsSection(), "FileFormat", -1), 3);

    // The old format chosen, the new extension typed: the file is what its name says.
    Prompts.QueueSaveFile(Path("typed.xlsx"));
    EXPECT_TRUE(Run([&](QWidget& dialog) {
        // Format 1 is chosen, but the typed name ends in .xlsx, so a workbook is written anyway.
        Child<QRadioButton>(dialog, "rgFileFormat1").click();
        Click(dialog, "btnOK");
    }));
    EXPECT_EQ(ReadFile(Path("typed.xlsx")).substr(0, 2), "PK");
}

TEST_F(ExportDialogWindowTest, OpenInSpreadsheetProgram)
{
    // With format 2 stored, OK does not ask for a file name. It writes an .xlsx file and passes
    // that name to the opener.
    Store.WriteInteger(TExportDataDialog::SettingsSection(), "FileFormat", 2);
    struct TCase {
        bool Opens;
        bool Result;
    };
    // When the opener succeeds, the result is true and no message is shown. When it fails, the
    // result is false, one error is shown and the file is removed.
    for (const TCase c : {TCase{true, true}, TCase{false, false}}) {
        SCOPED_TRACE(c.Opens);
        Prompts.Messages.clear();
        std::string opened;
        bool existed = false;
        // The fake records the name and whether the file already existed when it was called.
        ui::SetSpreadsheetOpener([&](const std::string& name) {
            opened = name;
            existed = std::filesystem::exists(std::filesystem::u8path(name));
            return c.Opens;
        });
        EXPECT_EQ(Run([&](QWidget& dialog) { Click(dialog, "btnOK"); }), c.Result);
        EXPECT_TRUE(existed);
        EXPECT_EQ(std::filesystem::path(opened).extension(), ".xlsx");
        if (c.Opens) {
            EXPECT_TRUE(Prompts.Messages.empty());
            // On success the file is left for the spreadsheet program, so the test deletes its
            // folder itself.
            std::filesystem::remove_all(std::filesystem::path(opened).parent_path());
        } else {
            ASSERT_EQ(Prompts.Messages.size(), 1u);
            EXPECT_EQ(Prompts.Messages[0].Text, "A spreadsheet program does not seem to be installed on this PC. Cannot export.");
            EXPECT_EQ(Prompts.Messages[0].Kind, TMessageKind::Error);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(opened)));
        }
    }
}

TEST_F(ExportDialogWindowTest, FailingExportClosesAndRaises)
{
    // A file where the folder should be.
    WriteFile(Path("plain"), "x");
    // "plain" is a file, so writing plain/out.txt beneath it fails.
    Prompts.QueueSaveFile(Path("plain/out.txt"));
    OnModal([&](QWidget& dialog) { Click(dialog, "btnOK"); });
    // The export error escapes ExecExportDialog after the dialog has closed, and the busy cursor
    // must already be restored.
    EXPECT_ANY_THROW(ExecExportDialog(Doc, Path("run7.ktd"), Store, nullptr));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The choices were stored all the same.
    EXPECT_TRUE(Store.SectionExists(TExportDataDialog::SettingsSection()));
}

}  // namespace
}  // namespace kelvix::testing
