// The import dialog of other instruments' exports.

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "support_ui/DialogTestSupport.h"
#include "core/base/SectionedStore.h"
#include "import/foreign/ForeignTable.h"
#include "import/ui/FormForeignImport.h"

namespace kelvix::testing {
namespace {

using ui::ForeignHeaderKey;
using ui::TFormForeignImport;

// A semicolon-delimited export that uses decimal commas. It has one header line and four data rows
// with time, two frequency overtones, two dissipations and temperature, which the detection tests
// expect to recognise.
const char* const kExport =
    "Time [s];F1 [Hz];F3 [Hz];D1 [ppm];D3 [ppm];Temperature [C]\n"
    "0,0;4950000,0;14850000,0;1,50;2,50;25,0\n"
    "1,0;4949999,5;14849998,0;1,52;2,55;25,0\n"
    "2,0;4949999,0;14849996,5;1,54;2,60;25,1\n"
    "3,0;4949998,5;14849995,0;1,56;2,65;25,1\n";

class FormForeignImportTest : public ::testing::Test {
protected:
    // Writes in binary mode so that every byte, NUL included, reaches the file unchanged. The file
    // goes into the fixture's temporary directory, and the full path is returned for the dialog.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = Dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Gathers each column's role combo text in column order, so that a test can compare the whole
    // proposal at once.
    static QStringList Roles(const TFormForeignImport& dialog)
    {
        QStringList roles;
        for (int c = 0; c < dialog.asgPreview->columnCount(); ++c) roles << dialog.RoleCombo(c)->currentText();
        return roles;
    }
    static QString Caption(const TFormForeignImport& dialog, int column)
    {
        return dialog.asgPreview->horizontalHeaderItem(column)->text();
    }

    QTemporaryDir Dir;
    // One in-memory store is shared by every dialog in a test, so a mapping accepted by one dialog
    // is proposed by the next.
    TMemoryUserStore Store;
};

TEST_F(FormForeignImportTest, ShowsWhatWasDetectedAndProposesTheRecognisedRoles)
{
    TFormForeignImport dialog(Write("run.csv", kExport), {}, Store);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import measurement - run.csv"));
    // Each automatic entry names in parentheses what detection found, while the choice itself
    // stays automatic.
    EXPECT_EQ(dialog.cbDelimiter->currentText(), QStringLiteral("Automatic (semicolon)"));
    EXPECT_EQ(dialog.cbDecimal->currentText(), QStringLiteral("Automatic (comma)"));
    EXPECT_EQ(dialog.seHeaderLine->text(), QStringLiteral("Automatic (1)"));
    // The sheet choice applies only to workbooks, so it is hidden for a text file.
    EXPECT_FALSE(dialog.cbSheet->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.lblError->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    ASSERT_EQ(dialog.asgPreview->columnCount(), 6);
    EXPECT_EQ(dialog.asgPreview->rowCount(), 5);  // the roles and four rows
    EXPECT_EQ(Caption(dialog, 2), QStringLiteral("F3 [Hz]"));
    EXPECT_EQ(Roles(dialog), (QStringList{"Time", "F1", "F3", "D1", "D3", "Temperature"}));
    // Every overtone up to 13, the time units, Other and Skip are offered.
    const QComboBox* role = dialog.RoleCombo(0);
    for (const char* text : {"Time [min]", "Time [h]", "Date", "Time of day", "F13", "D13", "Other", "Skip"}) {
        EXPECT_GE(role->findText(QString::fromLatin1(text)), 0) << text;
    }
}

TEST_F(FormForeignImportTest, ChangedReadingOptionsReadThePreviewAgain)
{
    TFormForeignImport dialog(Write("run.csv", kExport), {}, Store);
    dialog.seHeaderLine->setValue(0);  // no header: the captions become a row
    ASSERT_EQ(dialog.asgPreview->columnCount(), 6);
    EXPECT_EQ(dialog.asgPreview->rowCount(), 6);
    EXPECT_EQ(dialog.asgPreview->item(1, 2)->text(), QStringLiteral("F3 [Hz]"));

    dialog.seHeaderLine->setValue(-1);
    // Setting -1 returns the header line to automatic. The export has no tabs, so a tab delimiter
    // leaves each line in one column.
    dialog.cbDelimiter->setCurrentText(QStringLiteral("Tab"));  // one column holding whole lines
    EXPECT_NE(dialog.asgPreview->columnCount(), 6);

    // An unreadable file names its fault in red and cannot be accepted.
    std::string binary("\x00\x01\x02\xff\xfe", 5);
    // The extra bytes make the content unreadable as a table. The dialog must still open and show
    // the fault rather than throw.
    for (int i = 0; i < 200; ++i) binary += static_cast<char>((i * 53) & 0xff);
    TFormForeignImport broken(Write("broken.csv", binary), {}, Store);
    EXPECT_TRUE(broken.lblError->isVisibleTo(&broken));
    EXPECT_FALSE(broken.lblError->text().isEmpty());
    EXPECT_FALSE(broken.btnOK->isEnabled());
    // When nothing could be read, the preview has no columns at all.
    EXPECT_EQ(broken.asgPreview->columnCount(), 0);
}

TEST_F(FormForeignImportTest, ContradictoryRolesKeepTheDialogOpenUntilMended)
{
    TFormForeignImport dialog(Write("run.csv", kExport), {}, Store);
    dialog.show();
    // Column 1 (F1) is now also set to F3, so two columns claim the same role and OK must not
    // close the dialog.
    dialog.RoleCombo(1)->setCurrentText(QStringLiteral("F3"));  // two columns for F3
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.lblError->isVisibleTo(&dialog));
    // OK stays disabled only while the conflict lasts. Setting the column to Skip removes the
    // conflict and enables OK again.
    EXPECT_FALSE(dialog.btnOK->isEnabled());

    dialog.RoleCombo(1)->setCurrentText(QStringLiteral("Skip"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TForeignImportOptions& chosen = dialog.Options();
    ASSERT_EQ(chosen.Mapping.size(), 6U);
    EXPECT_EQ(chosen.Mapping[1].Role, TForeignRole::Skip);
    // The second and third values are the sensor and the overtone. The two-sensor test below
    // confirms this with sensor 2 and overtone 3 for the S2:F3 column.
    EXPECT_EQ(chosen.Mapping[2], (TForeignColumnMap{TForeignRole::Frequency, 1, 3, 1.0}));
    // The options record what the user chose, Auto, not the semicolon that detection found.
    EXPECT_EQ(chosen.Read.Delimiter, TForeignDelimiter::Auto);
}

TEST_F(FormForeignImportTest, TheLastMappingIsProposedForTheSameHeaderOnly)
{
    {
        TFormForeignImport dialog(Write("first.csv", kExport), {}, Store);
        dialog.RoleCombo(5)->setCurrentText(QStringLiteral("Other"));
        dialog.cbDecimal->setCurrentText(QStringLiteral("Comma"));
        dialog.btnOK->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The same captions in another case: the same header.
    std::string same = kExport;
    // Only the case of the first caption changes. The header key ignores case, so the stored roles
    // and the Comma decimal are proposed again.
    same.replace(0, 4, "TIME");
    TFormForeignImport again(Write("second.csv", same), {}, Store);
    EXPECT_EQ(again.RoleCombo(5)->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(again.cbDecimal->currentText(), QStringLiteral("Comma"));

    std::string other = kExport;
    // Renaming one caption gives a different header key. The role then comes from recognition
    // again, and the decimal choice goes back to the first entry instead of the stored Comma.
    other.replace(other.find("Temperature [C]"), 15, "Temp [C]");
    TFormForeignImport different(Write("third.csv", other), {}, Store);
    EXPECT_EQ(different.RoleCombo(5)->currentText(), QStringLiteral("Temperature"));
    EXPECT_EQ(different.cbDecimal->currentIndex(), 0);
}

TEST_F(FormForeignImportTest, SeveralSensorsOfferTheirRolesAndAreShown)
{
    const char* const twoSensors =
        "Ch1 Time [s];Ch1 F1 [Hz];Ch1 F3 [Hz];Ch1 D3 [ppm];Ch1 Temp [C];Ch2 Time [s];Ch2 F1 [Hz];Ch2 F3 [Hz];Ch2 D3 [ppm]\n"
        "0,0;4950000,0;14850000,0;2,50;24,98;0,0;4960000,0;14880000,0;2,40\n"
        "1,0;4949999,5;14849998,0;2,55;24,99;1,0;4959999,0;14879997,0;2,46\n"
        "2,0;4949999,0;14849996,5;2,60;25,01;2,0;4959998,0;14879994,0;2,52\n"
        "3,0;4949998,5;14849995,0;2,65;25,02;3,0;4959997,0;14879991,0;2,58\n";
    TFormForeignImport dialog(Write("two sensors.csv", twoSensors), {}, Store);
    // Captions prefixed Ch1 and Ch2 become two sensors. The first sensor's roles carry no prefix
    // and the second sensor's roles carry S2:.
    EXPECT_EQ(Roles(dialog), (QStringList{"Time", "F1", "F3", "D3", "Temperature", "S2:Time", "S2:F1", "S2:F3", "S2:D3"}));
    EXPECT_GE(dialog.RoleCombo(0)->findText(QStringLiteral("S2:Temperature")), 0);
    // Roles are offered only for the sensors found, so S2 appears and S3 does not.
    EXPECT_LT(dialog.RoleCombo(0)->findText(QStringLiteral("S3:F3")), 0);
    dialog.resize(1280, 800);
    dialog.show();
    // Pending events are processed before grabbing, so the screenshot shows the laid-out, painted
    // dialog.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(ScreenshotPath(QStringLiteral("foreign_import_dialog.png"))));
    // Column 8 is moved from S2:D3 to S2:D5, and the mapping below reports sensor 2 and overtone 5
    // for it.
    dialog.RoleCombo(8)->setCurrentText(QStringLiteral("S2:D5"));
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().Mapping[7], (TForeignColumnMap{TForeignRole::Frequency, 2, 3, 1.0}));
    EXPECT_EQ(dialog.Options().Mapping[8], (TForeignColumnMap{TForeignRole::Dissipation, 2, 5, 1.0}));
}

TEST_F(FormForeignImportTest, WorkbooksChooseTheirSheetInsteadOfDelimiters)
{
    const std::string file = Dir.filePath(QStringLiteral("plate.xlsx")).toStdString();
    lxw_workbook* book = workbook_new(file.c_str());
    // The two sheets differ in their time unit and overtone, so switching sheets must read the
    // captions and roles again.
    const char* const captions[2][3] = {{"Time [s]", "F3 [Hz]", "D3 [ppm]"}, {"Time [min]", "F5 [Hz]", "D5 [ppm]"}};
    for (int s = 0; s < 2; ++s) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, s == 0 ? "Run 1" : "Run 2");
        for (lxw_col_t c = 0; c < 3; ++c) worksheet_write_string(sheet, 0, c, captions[s][c], nullptr);
        for (lxw_row_t r = 1; r <= 3; ++r) {
            // Row r holds time r, frequency 14850000 - r and dissipation 2.5 + 0.1 * r; for
            // example, row 2 is 2, 14849998 and 2.7.
            worksheet_write_number(sheet, r, 0, r, nullptr);
            worksheet_write_number(sheet, r, 1, 14850000.0 - r, nullptr);
            worksheet_write_number(sheet, r, 2, 2.5 + 0.1 * r, nullptr);
        }
    }
    // The workbook is written only on close, so the test stops here if closing fails.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    TFormForeignImport dialog(file, {}, Store);
    EXPECT_TRUE(dialog.cbSheet->isVisibleTo(&dialog));
    // Workbook cells need no delimiter or decimal choice, so both controls are hidden.
    EXPECT_FALSE(dialog.cbDelimiter->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.cbDecimal->isVisibleTo(&dialog));
    ASSERT_EQ(dialog.cbSheet->count(), 2);
    EXPECT_EQ(dialog.cbSheet->currentText(), QStringLiteral("Run 1"));
    EXPECT_EQ(Roles(dialog), (QStringList{"Time", "F3", "D3"}));

    dialog.cbSheet->setCurrentText(QStringLiteral("Run 2"));
    EXPECT_EQ(Caption(dialog, 1), QStringLiteral("F5 [Hz]"));
    // Switching the sheet reads the preview again and proposes roles from the new captions,
    // including minutes as the time unit.
    EXPECT_EQ(Roles(dialog), (QStringList{"Time [min]", "F5", "D5"}));
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().Read.Sheet, "Run 2");
}

TEST_F(FormForeignImportTest, TheDialogShowsAnArrowOverTheOpeningsWaitCursor)
{
    const std::string file = Write("run.csv", kExport);
    // The override cursor set here plays the caller's wait cursor during opening. The dialog must
    // show an arrow while it is modal and then leave the wait cursor in place.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape during = Qt::WaitCursor;
    // OnModal runs the callback once the modal dialog is up. It records the cursor at that moment
    // and accepts the dialog with Enter.
    OnModal([&](QWidget& dialog) {
        during = QGuiApplication::overrideCursor()->shape();
        QTest::keyClick(&dialog, Qt::Key_Enter);
    });
    TForeignImportOptions options;
    EXPECT_TRUE(ui::ExecForeignImportDialog(file, options, Store, nullptr));
    EXPECT_EQ(during, Qt::ArrowCursor);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    // On acceptance the caller's options receive the mapping, with one entry for each of the six
    // columns.
    EXPECT_EQ(options.Mapping.size(), 6U);

    // Escape cancels the dialog. ExecForeignImportDialog then returns false and leaves the
    // caller's options empty.
    OnModal([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    TForeignImportOptions cancelled;
    EXPECT_FALSE(ui::ExecForeignImportDialog(file, cancelled, Store, nullptr));
    EXPECT_TRUE(cancelled.Mapping.empty());
}

TEST(ForeignHeaderKey, SameCaptionsInAnyCaseGiveTheSameKey)
{
    // The key ignores case but keeps caption order and caption boundaries. So ab|c differs from
    // a|bc, and a trailing empty caption still counts.
    EXPECT_EQ(ForeignHeaderKey({"Time [s]", "F3"}), ForeignHeaderKey({"TIME [S]", "f3"}));
    EXPECT_NE(ForeignHeaderKey({"Time [s]", "F3"}), ForeignHeaderKey({"F3", "Time [s]"}));
    EXPECT_NE(ForeignHeaderKey({"ab", "c"}), ForeignHeaderKey({"a", "bc"}));
    EXPECT_NE(ForeignHeaderKey({"Time"}), ForeignHeaderKey({"Time", ""}));
}

}  // namespace
}  // namespace kelvix::testing
