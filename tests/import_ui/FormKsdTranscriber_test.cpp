// The acquisition file manager window over TKsdTranscriber.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "support_ui/DialogTestSupport.h"
#include "core/base/SectionedStore.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "import/classic/KsdTranscriber.h"
#include "import/ui/FormKsdTranscriber.h"
#include "support/Fakes.h"

namespace kelvix::testing {
namespace {

using ui::TFormKsdTranscriber;

// Column positions in the asgOldCols table, in the order the tests address them.
enum { kDelete, kNewName, kOffset, kScale, kWidth, kFormat, kDigits };

class FormKsdTranscriberTest : public ::testing::Test {
protected:
    // Resets the global column defaults and names the document run7, which appears in the window
    // title. It then adds four columns as an acquisition file would hold them.
    FormKsdTranscriberTest()
    {
        SetColumnDefaults(TColumnDefaults{});
        Doc.SetName("run7");
        Add("AcqTime:1 (s)", {10, 70, 130});
        Add("F:1 (Hz)", {4.95e6, 4.95e6 - 5, 4.95e6 - 10});
        Add("D:1 (1E-6)", {20, 21, 22});
        Add("Actual Temperature (Celsius)", {22.1, 22.2, 22.3});
    }
    // FSavedDefaults is initialised before the constructor body runs, so it holds the defaults
    // from before the reset and restores them here.
    ~FormKsdTranscriberTest() override { SetColumnDefaults(FSavedDefaults); }

    // Grows the row count if needed, then fills the new column. Indexing is 1-based:
    // GetColumnByIndex(ColCount()) is the column just added, and value i goes to row i + 1.
    void Add(const std::string& name, const std::vector<double>& values)
    {
        TDataColumns& cols = Doc.DataColumns();
        if (cols.RowCount() < static_cast<std::int32_t>(values.size())) cols.SetRowCount(static_cast<std::int32_t>(values.size()));
        cols.AddColumn();
        TDataColumn& c = *cols.GetColumnByIndex(cols.ColCount());
        c.SetName(name);
        for (std::size_t i = 0; i < values.size(); ++i) c.SetValueAsDouble(static_cast<std::int32_t>(i + 1), values[i]);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        Doc.DataColumns().GetColumnNames(names);
        return names;
    }

    TFakePrompts Prompts;
    TMemoryUserStore Store;
    TGridData Doc;

private:
    TColumnDefaults FSavedDefaults = ColumnDefaults();
};

TEST_F(FormKsdTranscriberTest, ShowsTheBuiltInTableAndTranscribesOnOk)
{
    TKsdTranscriber transcriber(Doc, Store);
    TFormKsdTranscriber form(transcriber);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("KSD File Transcriber  - run7"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QTableWidget& old = *form.asgOldCols;
    // The built-in table always lists its own 14 known columns, however few the document has.
    ASSERT_EQ(old.rowCount(), 14);
    EXPECT_EQ(old.verticalHeaderItem(0)->text(), QStringLiteral("AcqTime:1 (s)"));
    EXPECT_EQ(old.verticalHeaderItem(13)->text(), QStringLiteral("Setpoint Temperature (Celsius)"));
    EXPECT_EQ(old.item(0, kNewName)->text(), QStringLiteral("Time (min)"));
    // A scale of 60 turns the seconds of AcqTime into the minutes that the new name Time (min)
    // promises.
    EXPECT_EQ(old.item(0, kScale)->text(), QStringLiteral("60"));
    EXPECT_EQ(old.item(3, kDelete)->checkState(), Qt::Checked);
    EXPECT_EQ(old.item(12, kOffset)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.cbSettings->count(), TKsdTranscriber::kSettingCount);
    EXPECT_EQ(form.cbSettings->itemText(0), QStringLiteral("Default"));
    // Rename stays off on setting 0, the built-in Default. It turns on once setting 2 is chosen
    // below.
    EXPECT_FALSE(form.btnRename->isEnabled());
    EXPECT_TRUE(form.chbChangeKsdColumns->isChecked());

    old.item(1, kNewName)->setText(QStringLiteral("Freq 1"));
    old.item(1, kScale)->setText(QStringLiteral("1"));
    // The frequency-dependence option follows the change-columns box and is enabled only while
    // that box is checked.
    form.chbChangeKsdColumns->setChecked(false);
    EXPECT_FALSE(form.chbForceFrequencyDependence->isEnabled());
    form.chbChangeKsdColumns->setChecked(true);
    EXPECT_TRUE(form.chbForceFrequencyDependence->isEnabled());
    form.btnOK->click();

    EXPECT_EQ(form.result(), QDialog::Accepted);
    // OK renames the document's columns. Row 1 takes the edited name and the other rows take their
    // built-in names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Time (min)", "Freq 1", "D1 (1E-6)", "Temperature (C)"}));
    TKsdTranscriberSettings stored;
    // Accepting also stores the edited table as setting 0 in the store.
    ASSERT_TRUE(ReadKsdTranscriberSettings(Store, 0, stored));
    EXPECT_EQ(stored.OldColumns[1].NewName, "Freq 1");
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(FormKsdTranscriberTest, CancelLeavesDocumentAndStoreAlone)
{
    // The callback edits a name and then cancels. Nothing may reach the document or the store.
    OnModal([](QWidget& dialog) {
        Child<QTableWidget>(dialog, "asgOldCols").item(1, kNewName)->setText(QStringLiteral("X"));
        Click(dialog, "btnCancel");
    });
    EXPECT_FALSE(ui::ExecKsdTranscriberDialog(Doc, Store, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"AcqTime:1 (s)", "F:1 (Hz)", "D:1 (1E-6)", "Actual Temperature (Celsius)"}));
    EXPECT_TRUE(Store.ReadSections().empty());
}

TEST_F(FormKsdTranscriberTest, NamedSettingsAreSavedRenamedAndAskedAbout)
{
    TKsdTranscriber transcriber(Doc, Store);
    TFormKsdTranscriber form(transcriber);
    form.cbSettings->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the test
    // emits it to make the form switch settings.
    emit form.cbSettings->activated(2);
    EXPECT_EQ(transcriber.SettingIndex(), 2);
    EXPECT_TRUE(form.btnRename->isEnabled());
    // AskSettingName stands in for the name prompt. It receives the current name, and its returned
    // name becomes the new one.
    form.AskSettingName = [](const std::string& current) -> std::optional<std::string> {
        EXPECT_EQ(current, "Setting 2");
        return std::string("Gold sensors");
    };
    form.btnRename->click();
    EXPECT_EQ(form.cbSettings->itemText(2), QStringLiteral("Gold sensors"));
    // A fresh transcriber over the same store sees the new name, which shows that renaming is
    // stored at once.
    EXPECT_EQ(TKsdTranscriber(Doc, Store).SettingNames()[2], "Gold sensors");

    form.chbCreateNewColumns->setChecked(true);
    form.btnAdd->click();
    form.btnAdd->click();
    ASSERT_EQ(form.asgNewCols->rowCount(), 2);
    // New rows are numbered from 1 in column 0.
    EXPECT_EQ(form.asgNewCols->item(1, 0)->text(), QStringLiteral("2"));
    form.asgNewCols->item(0, 1)->setText(QStringLiteral("Mass"));
    form.asgNewCols->item(1, 1)->setText(QStringLiteral("Thickness"));
    // The current cell picks the row that Delete removes, so Mass goes and Thickness remains.
    form.asgNewCols->setCurrentCell(0, 1);
    form.btnDelete->click();
    ASSERT_EQ(form.asgNewCols->rowCount(), 1);
    EXPECT_EQ(form.asgNewCols->item(0, 1)->text(), QStringLiteral("Thickness"));

    // Leaving the changed setting asks; Yes stores it.
    Prompts.QueueAnswer(TModalResult::Yes);
    form.cbSettings->setCurrentIndex(0);
    emit form.cbSettings->activated(0);
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Do you want to save current settings?");
    // Setting 0 brings back the built-in table, which creates no new columns.
    EXPECT_FALSE(form.chbCreateNewColumns->isChecked());  // setting 0: the built-in table
    TKsdTranscriberSettings stored;
    ASSERT_TRUE(ReadKsdTranscriberSettings(Store, 2, stored));
    EXPECT_TRUE(stored.CreateNewColumns);
    ASSERT_EQ(stored.NewColumns.size(), 1u);
    EXPECT_EQ(stored.NewColumns[0].Name, "Thickness");

    // Coming back shows it again, without a question.
    emit form.cbSettings->activated(2);
    EXPECT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_TRUE(form.chbCreateNewColumns->isChecked());
    EXPECT_EQ(form.asgNewCols->rowCount(), 1);
}

TEST_F(FormKsdTranscriberTest, BadResonanceFrequencyIsToldAndKept)
{
    TKsdTranscriber transcriber(Doc, Store);
    TFormKsdTranscriber form(transcriber);
    EXPECT_EQ(form.ledtResFreq->text(), QStringLiteral("5"));
    form.ledtResFreq->setText(QStringLiteral("5 MHz"));
    // Leaving the edit validates it. Bad text is reported and the last good value is shown again.
    emit form.ledtResFreq->editingFinished();
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "5 MHz is not a valid number!");
    EXPECT_EQ(form.ledtResFreq->text(), QStringLiteral("5"));
    form.ledtResFreq->setText(QStringLiteral("10"));
    emit form.ledtResFreq->editingFinished();
    // Valid text goes straight into the transcriber's ResFreq.
    EXPECT_EQ(transcriber.Settings().ResFreq, 10);

    // Return in the box presses OK: the bad text is told once and nothing runs.
    const std::vector<std::string> before = Names();
    form.show();
    form.activateWindow();
    // The window must be active so that the key click reaches the focused edit and the default OK
    // button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.ledtResFreq->setFocus();
    form.ledtResFreq->setText(QStringLiteral("ten"));
    // Return validates and presses OK. The bad value is reported once, the form stays open, the
    // columns are not transcribed and the text reverts to 10.
    QTest::keyClick(form.ledtResFreq, Qt::Key_Return);
    ASSERT_EQ(Prompts.Messages.size(), 2u);
    EXPECT_EQ(Prompts.Messages[1].Text, "ten is not a valid number!");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(form.ledtResFreq->text(), QStringLiteral("10"));
}

}  // namespace
}  // namespace kelvix::testing
