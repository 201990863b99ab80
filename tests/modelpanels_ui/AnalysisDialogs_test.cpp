/*
 * GUI tests that drive the Sauerbrey and affinity analysis dialogs, and the data window shortcuts
 * that open them, through real widget clicks and keystrokes. Each test fills the PanelTest
 * document with columns, opens a dialog and checks its hints, button states, written columns, undo
 * entries or fit series. Modal prompts are answered from the Prompts queue, which also records
 * their text. The data window hooks are process-wide, so tests that change them save a copy first
 * and write it back afterwards.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "calc/ui/datawin/FormData.h"
#include "core/docset/DataConnection.h"
#include "core/undo/Undo.h"
#include "model/ui/dialogs/AnalysisDialogs.h"
#include "modelpanels_ui/PanelTestSupport.h"
#include "plot/chart/ChartSeries.h"

namespace kelvix::testing {
namespace {

using ui::TfrmAffinityAnalysis;
using ui::TfrmSauerbrey;

// Fundamental resonance in Hz; the overtone-3 column gets 3 * kF0 = 14.85e6 Hz as its offset.
constexpr double kF0 = 4.95e6;

class SauerbreyDialogTest : public PanelTest {
protected:
    // Time and the overtone-3 frequency column of an acquisition file:
    // shifts stored divided by 3, the resonance as offset.
    void AddAcquisitionColumns(const std::vector<double>& Shifts)
    {
        std::vector<double> stored, time;
        for (std::size_t i = 0; i < Shifts.size(); ++i) {
            // Missing (NaN) entries are copied as they are; time is just the row index in seconds.
            stored.push_back(std::isnan(Shifts[i]) ? Shifts[i] : Shifts[i] / 3);
            time.push_back(static_cast<double>(i));
        }
        AddColumn("Time_1", time, "s");
        AddColumn("F_1:3", stored, "Hz", 3, 3 * kF0);
    }
};

TEST_F(SauerbreyDialogTest, ProposesTheHarmonicAndFrequencyOfTheColumnAndWritesMassAndThickness)
{
    // Row 2 is missing, so the outputs must skip it; rows are 1-based in the checks below.
    AddAcquisitionColumns({-10, kNoValue, -20});
    TfrmSauerbrey dialog(Doc, nullptr);
    ShowActive(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Sauerbrey");
    EXPECT_EQ(Child<QComboBox>(dialog, "cbFreqCol").currentText(), "F_1:3");
    EXPECT_EQ(Child<QComboBox>(dialog, "cbOvertone").currentText(), "3");
    // The fundamental is the column offset divided by the overtone, 14.85e6 / 3, shown in MHz.
    EXPECT_EQ(Child<QLineEdit>(dialog, "ledtFreq").text(), "4.95");
    // Nothing checked yet: the calculate action says why it is disabled.
    auto& calculate = Child<QPushButton>(dialog, "acCalculate");
    EXPECT_FALSE(calculate.isEnabled());
    EXPECT_EQ(dialog.CalculateHint(), "Nothing to calculate");
    EXPECT_EQ(Child<QWidget>(dialog, "pnlCalculate").toolTip(), "Nothing to calculate");
    EXPECT_FALSE(Child<QLineEdit>(dialog, "ledtDensity").isEnabled());

    QTest::mouseClick(&Child<QCheckBox>(dialog, "chbInclArealMass"), Qt::LeftButton);
    QTest::mouseClick(&Child<QCheckBox>(dialog, "chbInclThickness"), Qt::LeftButton);
    // Density only becomes editable once the outputs are checked, and the areal mass output
    // proposes its default name.
    EXPECT_TRUE(Child<QLineEdit>(dialog, "ledtDensity").isEnabled());
    EXPECT_EQ(Child<QComboBox>(dialog, "cbArealMassOutputCol").currentText(), "Sauerbrey mass");
    EXPECT_TRUE(calculate.isEnabled());
    EXPECT_EQ(dialog.CalculateHint(), "");

    // The same name twice is refused with its reason.
    auto& thickness = Child<QComboBox>(dialog, "cbThicknessOutputCol");
    // Selecting all before typing replaces the editable combo's text instead of appending to it.
    thickness.lineEdit()->selectAll();
    QTest::keyClicks(thickness.lineEdit(), "Sauerbrey mass");
    EXPECT_EQ(dialog.CalculateHint(), "Error: Thickness and areal mass columns cannot be the same");
    EXPECT_FALSE(calculate.isEnabled());
    thickness.lineEdit()->selectAll();
    QTest::keyClicks(thickness.lineEdit(), "Film");
    auto& freq = Child<QLineEdit>(dialog, "ledtFreq");
    freq.selectAll();
    // A non-numeric frequency gives a generic hint; the valid value is typed back before
    // calculating.
    QTest::keyClicks(&freq, "x");
    EXPECT_EQ(dialog.CalculateHint(), "Invalid input");
    freq.selectAll();
    QTest::keyClicks(&freq, "4.95");

    QTest::mouseClick(&calculate, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TDataColumn* mass = Col("Sauerbrey mass");
    TDataColumn* film = Col("Film");
    ASSERT_TRUE(mass != nullptr && film != nullptr);
    // A -10 Hz shift gives 59.65 ng/cm2, and the -20 Hz row gives exactly double, so the result is
    // linear in the shift. The thickness of 0.5965 nm equals the mass spread over 1 g/cm3.
    EXPECT_NEAR(mass->GetValueAsUnscaledDouble(1), 59.65, 0.005);
    EXPECT_NEAR(film->GetValueAsUnscaledDouble(1), 0.5965, 0.00005);
    EXPECT_NEAR(mass->GetValueAsUnscaledDouble(3), 2 * 59.65, 0.01);
    // A missing input row stays missing in both outputs rather than becoming zero.
    EXPECT_FALSE(mass->GetHasValue(2));
    EXPECT_FALSE(film->GetHasValue(2));
    EXPECT_EQ(mass->Units(), "ng/cm2");
    EXPECT_EQ(film->Units(), "nm");
    EXPECT_TRUE(Doc.IsChanged());
}

TEST_F(SauerbreyDialogTest, OverwriteWarningCancelLeavesTheColumnAndSettingsComeBack)
{
    AddAcquisitionColumns({-10, -20});
    AddColumn("Sauerbrey mass", {1, 2});
    {
        TfrmSauerbrey dialog(Doc, nullptr);
        ShowActive(dialog);
        QTest::mouseClick(&Child<QCheckBox>(dialog, "chbInclArealMass"), Qt::LeftButton);
        // The overwrite prompt is modal, so its answer must be queued before the click that raises
        // it.
        Prompts.QueueAnswer(TModalResult::Cancel);
        QTest::mouseClick(&Child<QPushButton>(dialog, "acCalculate"), Qt::LeftButton);
        EXPECT_EQ(LastMessage(), "All data in column \"Sauerbrey mass\" will be overwritten. This operation cannot be undone!");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Col("Sauerbrey mass")->GetValueAsUnscaledDouble(1), 1);
        auto& density = Child<QLineEdit>(dialog, "ledtDensity");
        // These edits come after the cancel; the second dialog shows they persist once this one
        // goes out of scope.
        QTest::mouseClick(&Child<QCheckBox>(dialog, "chbInclThickness"), Qt::LeftButton);
        density.selectAll();
        QTest::keyClicks(&density, "1100");
    }
    // The next dialog starts from the per-user store.
    TfrmSauerbrey again(Doc, nullptr);
    EXPECT_TRUE(Child<QCheckBox>(again, "chbInclArealMass").isChecked());
    EXPECT_EQ(Child<QLineEdit>(again, "ledtDensity").text(), "1100");
}

TEST_F(SauerbreyDialogTest, Screenshot)
{
    AddAcquisitionColumns({-10, -20});
    TfrmSauerbrey dialog(Doc, nullptr);
    QTest::mouseClick(&Child<QCheckBox>(dialog, "chbInclArealMass"), Qt::LeftButton);
    Screenshot(dialog, QStringLiteral("sauerbrey_dialog.png"), false);
}

TEST_F(SauerbreyDialogTest, NewColumnIsAppendedThroughTheUndoStackOfTheDocument)
{
    // A copy of the global hooks, written back at the end, so ConnectionOf does not leak into
    // other tests.
    ui::TDataWindowHooks saved = ui::DataWindowHooks();
    TFakeWindowHost host;
    TDataConnection connection(host);
    connection.New(1);
    TGridData& data = *connection.GridData();
    // In the new blank sheet, column 2 stands in as the frequency column, with one value in row 1.
    data.DataColumns().GetColumnByIndex(2)->SetName("F_1:3");
    data.DataColumns().GetColumnByIndex(2)->SetUnits("Hz");
    data.DataColumns().SetValueAsDouble(2, 1, -10);
    const std::int32_t columns = data.ColCount();
    // Routes the dialog's new column through this connection, so it becomes one undoable step.
    ui::DataWindowHooks().ConnectionOf = [&](TGridData&) { return &connection; };
    {
        TfrmSauerbrey dialog(data, nullptr);
        ShowActive(dialog);
        QTest::mouseClick(&Child<QCheckBox>(dialog, "chbInclArealMass"), Qt::LeftButton);
        QTest::mouseClick(&Child<QPushButton>(dialog, "acCalculate"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The mass column is appended after the last existing one, at 1-based index columns + 1.
    ASSERT_EQ(data.ColCount(), columns + 1);
    EXPECT_EQ(data.GetColName(columns + 1), "Sauerbrey mass");
    EXPECT_EQ(connection.Undo().UndoCount(), 1);
    ASSERT_TRUE(connection.Undo().UndoLastOperation());
    EXPECT_EQ(data.ColCount(), columns);
    // Redo brings the column back with its values.
    ASSERT_TRUE(connection.Undo().RedoLastOperation());
    EXPECT_TRUE(data.DataColumns().GetColumnByIndex(columns + 1)->GetHasValue(1));
    ui::DataWindowHooks() = saved;
}

// ---------------------------------------------------------------------------

class AffinityDialogTest : public PanelTest {
protected:
    // Langmuir isotherm with Rmax 10 and Ka 0.5: Langmuir(1) = 5 / 1.5 and Langmuir(4) = 20 / 3.
    static double Langmuir(double c) { return 10 * 0.5 * c / (1 + 0.5 * c); }
    void Choose(TfrmAffinityAnalysis& Dialog, const char* Box, int Index)
    {
        auto& combo = Child<QComboBox>(Dialog, Box);
        combo.setFocus();
        // From no choice, Down selects the first column.
        for (int i = 0; i <= Index; ++i) QTest::keyClick(&combo, Qt::Key_Down);
        ASSERT_EQ(combo.currentIndex(), Index);
    }
};

TEST_F(AffinityDialogTest, TwoPointsFitTheIsothermThroughThemAndOthersAreIgnored)
{
    // Only the rows with concentration 1 and 4 become points; zero, negative and missing
    // concentrations are dropped, whatever their response.
    AddColumn("Conc", {0, -1, 1, 4, kNoValue});
    AddColumn("Resp", {5, 3, Langmuir(1), Langmuir(4), 7});
    TfrmAffinityAnalysis dialog(Doc, nullptr);
    ShowActive(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Affinity calculation");
    auto& calculate = Child<QPushButton>(dialog, "btnCalculate");
    EXPECT_FALSE(calculate.isEnabled());
    // Columns are listed in document order: index 1 is Resp, index 0 is Conc.
    Choose(dialog, "cbResponseCol", 1);
    Choose(dialog, "cbConcCol", 0);
    EXPECT_TRUE(calculate.isEnabled());
    EXPECT_EQ(dialog.PointSeries().Count(), 2);
    EXPECT_EQ(dialog.Analysis().BottomAxisTitle(), "Conc");
    QTest::mouseClick(&calculate, Qt::LeftButton);
    EXPECT_TRUE(Prompts.Messages.empty()) << LastMessage();
    // Two points on an exact Langmuir curve are enough to recover Ka 0.5 and Rmax 10.
    EXPECT_NEAR(Child<QLineEdit>(dialog, "ledtKa").text().toDouble(), 0.5, 1e-4);
    EXPECT_NEAR(Child<QLineEdit>(dialog, "ledtRmax").text().toDouble(), 10, 1e-3);
    ASSERT_EQ(dialog.FitSeries().Count(), kAffinityFitLinePoints);
    EXPECT_EQ(dialog.FitSeries().XValue(0), 0);
    // The fit line starts at 0, and point 300 falls on 4, the largest included concentration.
    EXPECT_NEAR(dialog.FitSeries().XValue(300), 4, 1e-12);
    Screenshot(dialog, QStringLiteral("affinity_dialog.png"), false);

    // "Plot" draws the line of the typed values; a text that is no number is refused.
    auto& ka = Child<QLineEdit>(dialog, "ledtKa");
    ka.selectAll();
    QTest::keyClicks(&ka, "1");
    QTest::mouseClick(&Child<QPushButton>(dialog, "btnPlot"), Qt::LeftButton);
    // With Ka typed as 1 and Rmax still 10, the line at c = 4 is 10 * 4 / (1 + 4) = 8.
    EXPECT_NEAR(dialog.FitSeries().YValue(300), 10 * 4.0 / 5.0, 1e-3);
    ka.selectAll();
    QTest::keyClicks(&ka, "one");
    QTest::mouseClick(&Child<QPushButton>(dialog, "btnPlot"), Qt::LeftButton);
    // The refused text raises exactly one message, the first one in this test.
    ASSERT_EQ(Prompts.Messages.size(), 1u);
}

TEST_F(AffinityDialogTest, MessagesForMissingSameColumnsAndTooFewPoints)
{
    AddColumn("Conc", {0, 2, -1});
    AddColumn("Resp", {1, 3, 4});
    TfrmAffinityAnalysis dialog(Doc, nullptr);
    ShowActive(dialog);
    // Calling Calculate directly reaches its own checks even though the button is disabled.
    dialog.Calculate();
    EXPECT_EQ(LastMessage(), "Please choose a concentration and a response column.");
    Choose(dialog, "cbResponseCol", 1);
    // Both boxes on Resp: the button disables, but a direct call still gives the reason.
    Choose(dialog, "cbConcCol", 1);
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnCalculate").isEnabled());
    dialog.Calculate();
    EXPECT_EQ(LastMessage(), "Concentration and response columns must be different");
    auto& conc = Child<QComboBox>(dialog, "cbConcCol");
    // Up moves the concentration box to Conc; of {0, 2, -1}, only 2 is positive, leaving a single
    // point.
    QTest::keyClick(&conc, Qt::Key_Up);
    QTest::mouseClick(&Child<QPushButton>(dialog, "btnCalculate"), Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "Need at least two points to make a fit");
    // A failed fit leaves both result fields empty.
    EXPECT_EQ(Child<QLineEdit>(dialog, "ledtKa").text(), "");
    EXPECT_EQ(Child<QLineEdit>(dialog, "ledtRmax").text(), "");
}

// ---------------------------------------------------------------------------
// The data window's keys open the dialogs through the hooks the program sets.

class DataWindowKeysTest : public PanelTest {
protected:
    // Copying the hooks here and restoring them in the destructor undoes any wiring a test does,
    // even when an assertion ends it early.
    DataWindowKeysTest() : FSaved(ui::DataWindowHooks()) {}
    ~DataWindowKeysTest() override { ui::DataWindowHooks() = FSaved; }

private:
    ui::TDataWindowHooks FSaved;
};

TEST_F(DataWindowKeysTest, CtrlAltSAndCtrlAltAOpenTheDialogs)
{
    AddColumn("Time_1", {0, 1});
    AddColumn("F_1:3", {-1, -2}, "Hz", 3, 3 * kF0);
    ui::TFormData form(Doc);
    // Installs the hooks that let the data window's Ctrl+Alt shortcuts open the two dialogs.
    ui::WireAnalysisDialogs(&form);
    ShowActive(form);
    form.DataGrid()->setFocus();

    QString opened;
    // The modal callback records which dialog opened, by object name and title, and lets it close.
    OnModal([&](QWidget& Dialog) { opened = Dialog.objectName() + "|" + Dialog.windowTitle(); });
    QTest::keyClick(form.DataGrid(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened, "frmSauerbrey|Sauerbrey");

    // The closed dialog hands the activation back.
    ShowActive(form);
    form.DataGrid()->setFocus();
    opened.clear();
    OnModal([&](QWidget& Dialog) { opened = Dialog.objectName() + "|" + Dialog.windowTitle(); });
    QTest::keyClick(form.DataGrid(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened, "frmAffinityAnalysis|Affinity calculation");

    // Passing nullptr unwires the hooks, which leaves ShowSauerbrey empty.
    ui::WireAnalysisDialogs(nullptr);
    EXPECT_FALSE(ui::DataWindowHooks().ShowSauerbrey);
}

}  // namespace
}  // namespace kelvix::testing
