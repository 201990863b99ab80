/*
 * Exercises the model panels through real key and mouse input. ParameterTableTest builds a
 * two-column document and a user formula model, creates its panel through CreateModelPanel and
 * looks up the parameter grid. Its tests edit cells with TypeIntoCell, which ends each edit by
 * settling the queued calls so the model is up to date before it is checked. The kinetic, visco
 * and extended visco panels are checked the same way; ViscoPanelTest adds time, frequency and
 * dissipation columns for two sensors. Every fixture shows its panel as the active window first,
 * because key clicks need focus.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "model/kinetic/KineticModels.h"
#include "model/kinetic/UserModel.h"
#include "model/ui/panels/ModelPanel.h"
#include "model/ui/panels/ModelPanels.h"
#include "model/ui/panels/ParameterTableWidget.h"
#include "model/visco/ViscoModel.h"
#include "modelpanels_ui/PanelTestSupport.h"

namespace kelvix::testing {
namespace {

using ui::TModelPanel;
using ui::TParameterTableWidget;

// The view commits an edit from a queued call, and the table hands it to
// the model from another.
void Settle()
{
    // The second queued call is posted only while the first runs, so a single pass could leave it
    // pending. Three passes cover both links before the caller checks the model.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Edits a cell with real keys: F2 opens the editor, the text replaces
// what it holds, Return ends the edit.
void TypeIntoCell(QTableWidget& Table, int Row, int Col, const QString& Text)
{
    Table.setFocus();
    Table.setCurrentCell(Row, Col);
    QTest::keyClick(&Table, Qt::Key_F2);
    // F2 moves focus into the opened editor. If focus is still on the table, no editor has opened.
    QWidget* editor = QApplication::focusWidget();
    // A fatal assertion in a void helper returns from the helper only. The calling test is marked
    // failed but keeps running.
    ASSERT_NE(editor, &Table) << "no editor opened";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
}

// Space on a check box cell of a table.
void ToggleCell(QTableWidget& Table, int Row, int Col)
{
    Table.setFocus();
    Table.setCurrentCell(Row, Col);
    // Space on the current cell flips that cell's check box, just as a user toggles it from the
    // keyboard.
    QTest::keyClick(&Table, Qt::Key_Space);
    Settle();
}

class ParameterTableTest : public PanelTest {
protected:
    void SetUp() override
    {
        // The model needs Create and then Initialize against the document before a panel can be
        // made for it. The panel is shown active so that key clicks reach the table.
        AddColumn("X", {1, 2, 3});
        AddColumn("Y", {4, 5, 6});
        Model.Create();
        Model.Initialize(&Doc);
        Panel.reset(ui::CreateModelPanel(Model, nullptr));
        ShowActive(*Panel);
        // If this assertion fails in SetUp, gtest skips the test body, so every test can use Table
        // without checking it for null.
        Table = Panel->findChild<TParameterTableWidget*>(QStringLiteral("asgParameters"));
        ASSERT_NE(Table, nullptr);
    }
    // Destroys the panel before any fixture destructor runs. The panel therefore goes while the
    // model, the document and the global clipboard and store set by PanelTest still exist.
    void TearDown() override { Panel.reset(); }
    QString Text(int Row, int Col) const { return Table->item(Row, Col)->text(); }

    TfrmUserModel Model;
    std::unique_ptr<QWidget> Panel;
    TParameterTableWidget* Table = nullptr;
};

TEST_F(ParameterTableTest, ShowsTheIncludedParametersWithHeadersColoursAndHints)
{
    // "P1 * Exp( -Sqr(X / P0))": P0 and P1.
    ASSERT_EQ(Table->rowCount(), 2);
    EXPECT_EQ(Table->horizontalHeaderItem(ptcGlobalMin)->text(), "Global min.");
    EXPECT_EQ(Table->horizontalHeaderItem(ptcDigits)->text(), "Digits");
    EXPECT_EQ(Text(0, ptcID), "P0");
    EXPECT_EQ(Text(1, ptcID), "P1");
    // ID cells are read-only while name cells can be edited.
    EXPECT_FALSE(Table->item(0, ptcID)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(Table->item(0, ptcName)->flags() & Qt::ItemIsEditable);
    // Parameter rows alternate: the first is odd (info colour), the second white.
    EXPECT_EQ(Table->item(1, ptcName)->background().color(), QColor(Qt::white));
    EXPECT_NE(Table->item(0, ptcName)->background().color(), QColor(Qt::white));
    EXPECT_EQ(Table->horizontalHeaderItem(ptcScale)->toolTip(), "Scale used when displaying the parameter value.");
    // A text cut off by its column comes first in the hint.
    TypeIntoCell(*Table, 0, ptcName, "Width of the distribution at half height");
    EXPECT_EQ(Model.Param(0).name(), "Width of the distribution at half height");
    // CellHint takes the column first and then a row one above the table row, so row 1 here means
    // table row 0. At width 40 the name is cut off and leads the hint; at width 300 it fits, and
    // only the column hint remains.
    Table->setColumnWidth(ptcName, 40);
    EXPECT_EQ(Table->CellHint(ptcName, 1), Text(0, ptcName) + "\n" + QString::fromLatin1(kParamTableHints[ptcName]));
    Table->setColumnWidth(ptcName, 300);
    EXPECT_EQ(Table->CellHint(ptcName, 1), QString::fromLatin1(kParamTableHints[ptcName]));
}

TEST_F(ParameterTableTest, ScaleEditShowsTheBoundsInTheNewScaleAndRefusesZero)
{
    TModelParam& p0 = Model.Param(0);
    const double max = p0.GlobalMax;
    // The stored bound stays the same while the shown bound is divided by the new scale. A bound
    // shown as 10 before, for example, reads 0.01 after Scale becomes 1000.
    const double shownBefore = Text(0, ptcGlobalMax).toDouble();
    TypeIntoCell(*Table, 0, ptcScale, "1000");
    EXPECT_EQ(p0.Scale, 1000);
    EXPECT_EQ(p0.GlobalMax, max);
    EXPECT_DOUBLE_EQ(Text(0, ptcGlobalMax).toDouble(), shownBefore / 1000);
    EXPECT_EQ(Text(0, ptcScale), "1000");

    // A zero scale is refused: the parameter keeps 1000 and the cell shows it again.
    TypeIntoCell(*Table, 0, ptcScale, "0");
    EXPECT_EQ(p0.Scale, 1000);
    EXPECT_EQ(Text(0, ptcScale), "1000");
}

TEST_F(ParameterTableTest, BadNumberGetsARedBorderAndAnError)
{
    // The cell keeps the raw text that failed to parse, so the user still sees what was typed.
    TypeIntoCell(*Table, 1, ptcGlobalMax, "12x");
    EXPECT_EQ(Text(1, ptcGlobalMax), "12x");
    // As with CellHint, the row argument is one above the table row, so 2 marks table row 1. Only
    // the cell with the bad text is marked.
    EXPECT_TRUE(Table->HasRedBorder(ptcGlobalMax, 2));
    EXPECT_FALSE(Table->HasRedBorder(ptcGlobalMin, 2));
    // Exactly one error is recorded, and its text names both the bound and the parameter.
    EXPECT_EQ(Model.Errors().size(), 1u);
    EXPECT_EQ(Model.Errors()[0], "12x is not a valid global maximum for \"P1\"");
    // The border is drawn: the cell's frame is red.
    const QRect cell = Table->visualItemRect(Table->item(1, ptcGlobalMax));
    // visualItemRect gives viewport coordinates, which match the viewport grab. The left edge at
    // the cell's vertical centre therefore lies on the border.
    const QImage image = Table->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(cell.left(), cell.center().y()), QColor(Qt::red));
}

TEST_F(ParameterTableTest, FormatAndDigitsDropDownsReachTheParameter)
{
    Table->setFocus();
    Table->setCurrentCell(0, ptcFormat);
    // F2 on a Format cell opens a combo box editor, which takes the focus.
    QTest::keyClick(Table, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    // Setting the index from code is not a user choice, so the editor stays open. The Up key that
    // follows is the choice, and it lands on the item above Fixed.
    combo->setCurrentIndex(combo->findText("Fixed"));
    QTest::keyClick(combo, Qt::Key_Up);  // "Exponent": a choice ends the edit
    Settle();
    EXPECT_EQ(Model.Param(0).ValueFormat, TValueFormat::vfExponent);
    EXPECT_EQ(Text(0, ptcFormat), "Exponent");

    Table->setCurrentCell(0, ptcDigits);
    QTest::keyClick(Table, Qt::Key_F2);
    combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // All ten Digits entries are visible at once. The last one, chosen with End, stands for 9
    // digits.
    EXPECT_EQ(combo->count(), 10);
    EXPECT_EQ(combo->maxVisibleItems(), 10);
    QTest::keyClick(combo, Qt::Key_End);
    Settle();
    EXPECT_EQ(Model.Param(0).Digits, 9);
}

TEST_F(ParameterTableTest, HeightFollowsTheRowsUpToTheLimit)
{
    const int twoRows = Table->height();
    EXPECT_LT(twoRows, kParamTableMaxHeight);
    auto* equation = Panel->findChild<QPlainTextEdit*>(QStringLiteral("memoEquation"));
    ASSERT_NE(equation, nullptr);
    // No Settle is needed here, because the model already has ten parameters right after the keys.
    // Equation edits therefore reach the model directly.
    equation->setFocus();
    QTest::keyClick(equation, Qt::Key_End);
    // P2 to P9 join P0 and P1, giving ten parameters. The table takes all ten rows, but its height
    // stops at kParamTableMaxHeight.
    QTest::keyClicks(equation, " + P2+P3+P4+P5+P6+P7+P8+P9");
    ASSERT_EQ(Model.Params().Count(), 10);
    EXPECT_EQ(Table->rowCount(), 10);
    EXPECT_EQ(Table->height(), kParamTableMaxHeight);
}

TEST_F(ParameterTableTest, UserPanelShowsTheParserError)
{
    auto* equation = Panel->findChild<QPlainTextEdit*>(QStringLiteral("memoEquation"));
    auto* error = Panel->findChild<QLabel*>(QStringLiteral("lblParserError"));
    ASSERT_TRUE(equation != nullptr && error != nullptr);
    EXPECT_TRUE(error->isHidden());
    equation->setFocus();
    QTest::keyClick(equation, Qt::Key_End);
    // The opened bracket is never closed, so the formula fails to parse and the error label
    // appears.
    QTest::keyClicks(equation, " * (P2");
    EXPECT_FALSE(Model.ValidFormulaExpression());
    EXPECT_FALSE(error->isHidden());
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_NE(std::find(Model.Errors().begin(), Model.Errors().end(), "Invalid formula"), Model.Errors().end());
    // Closing the bracket makes the formula valid and hides the label. P2 is now used, so the
    // table shows P0, P1 and P2 in three rows.
    QTest::keyClick(equation, Qt::Key_ParenRight);
    EXPECT_TRUE(Model.ValidFormulaExpression());
    EXPECT_TRUE(error->isHidden());
    EXPECT_EQ(Table->rowCount(), 3);
}

TEST_F(PanelTest, KineticPanelChoosesTheEquationAndKeepsUnitAndScaleReadOnly)
{
    AddColumn("Time", {0, 1, 2}, "s");
    AddColumn("C", {1, 2, 3});
    TfrmKineticModels model;
    model.Create();
    model.Initialize(&Doc);
    std::unique_ptr<QWidget> panel(ui::CreateModelPanel(model, nullptr));
    ShowActive(*panel);
    auto& equations = Child<QComboBox>(*panel, "cbEquations");
    EXPECT_EQ(equations.toolTip(), "Select which kinetic equation should be used.");
    EXPECT_EQ(equations.count(), kKineticEquationCount);
    auto& table = Child<TParameterTableWidget>(*panel, "asgParameters");
    // The first equation has four parameters; moving down to equation 1 brings six.
    EXPECT_EQ(table.rowCount(), 4);
    equations.setFocus();
    QTest::keyClick(&equations, Qt::Key_Down);
    EXPECT_EQ(model.EquationIndex(), 1);
    EXPECT_EQ(table.rowCount(), 6);
    // Unlike the visco panel, the kinetic table keeps both Unit and Scale read-only, while the
    // bounds stay editable.
    EXPECT_FALSE(table.item(0, ptcUnit)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table.item(0, ptcScale)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table.item(0, ptcGlobalMax)->flags() & Qt::ItemIsEditable);
}

// ---------------------------------------------------------------------------

class ViscoPanelTest : public PanelTest {
protected:
    // For sensors 1 and 2, adds one time column plus F and D columns for indices 3 and 5, ten
    // columns in all. The unit comes from the name's first letter: s for time, Hz for F, none for
    // D. SetXtal tags each column with its sensor.
    void MakeDocument()
    {
        const std::vector<double> v{1, 2, 3};
        for (int sensor = 1; sensor <= 2; ++sensor) {
            const std::string s = std::to_string(sensor);
            for (const std::string& name : {"Time_" + s, "F_" + s + ":3", "D_" + s + ":3", "F_" + s + ":5", "D_" + s + ":5"})
                AddColumn(name, v, name[0] == 'T' ? "s" : name[0] == 'F' ? "Hz" : "")->SetXtal(sensor);
        }
    }
    void SetUp() override
    {
        MakeDocument();
        Model.Create();
        Model.Initialize(&Doc);
        Panel.reset(ui::CreateModelPanel(Model, nullptr));
        ShowActive(*Panel);
    }
    void TearDown() override { Panel.reset(); }

    TViscoModelForm Model;
    std::unique_ptr<QWidget> Panel;
};

TEST_F(ViscoPanelTest, LayerTypeLayerTwoOvertoneAndSensorReachTheModel)
{
    int changes = 0;
    // Counts settings notifications, to show that a layer type change is reported and not only
    // stored.
    Model.OnParameterSettingsChanged = [&](TCustomModelForm&) { ++changes; };
    auto& l1Type = Child<QComboBox>(*Panel, "cbL1Type");
    EXPECT_EQ(l1Type.currentText(), "Voigt");
    l1Type.setFocus();
    // Down moves layer 1 from Voigt to Maxwell.
    QTest::keyClick(&l1Type, Qt::Key_Down);
    EXPECT_EQ(Model.LayerRepresentation(1), kMaxwell);
    EXPECT_GT(changes, 0);

    auto& layers = Child<QTableWidget>(*Panel, "asgInclLayers");
    EXPECT_EQ(layers.item(1, 0)->text(), "Layer 2 (L2)");
    auto& table = Child<TParameterTableWidget>(*Panel, "asgParameters");
    const int rowsBefore = table.rowCount();
    // Row 1, column 1 is the check box of layer 2. Including the layer adds its four parameters to
    // the table.
    ToggleCell(layers, 1, 1);
    EXPECT_TRUE(Model.IncludeLayer2());
    EXPECT_EQ(layers.item(1, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(table.rowCount(), rowsBefore + 4);  // density, viscosity, shear, thickness

    auto& fds = Child<QTableWidget>(*Panel, "asgIncludedFDs");
    // Row 2 holds index 5, and the refresh test finds index 13 on row 6. Column 1 is the F check
    // box and column 2 the D check box, so this toggle drops D for 5 while F stays in.
    ASSERT_EQ(fds.rowCount(), 20);
    EXPECT_EQ(fds.item(2, 0)->text(), "5");
    ASSERT_TRUE(Model.DVar(5).Included());
    ToggleCell(fds, 2, 2);
    EXPECT_FALSE(Model.DVar(5).Included());
    EXPECT_TRUE(Model.FVar(5).Included());

    auto& sensor = Child<QComboBox>(*Panel, "cbSensorIndex");
    EXPECT_FALSE(sensor.isHidden());
    EXPECT_EQ(sensor.count(), 2);
    // The variables read from the columns of the chosen sensor. Switching to sensor 2 moves
    // FVar(3) from F_1:3 to F_2:3.
    ASSERT_EQ(Model.FVar(3).InCol(), Col("F_1:3"));
    sensor.setFocus();
    QTest::keyClick(&sensor, Qt::Key_Down);
    EXPECT_EQ(Model.SensorIndex(), 2);
    EXPECT_EQ(Model.FVar(3).InCol(), Col("F_2:3"));
}

TEST_F(ViscoPanelTest, UnitColumnIsReadOnlyAndFrequencyEditTurnsRed)
{
    auto& table = Child<TParameterTableWidget>(*Panel, "asgParameters");
    EXPECT_FALSE(table.item(0, ptcUnit)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table.item(0, ptcScale)->flags() & Qt::ItemIsEditable);
    auto& freq = Child<QLineEdit>(*Panel, "edtFundamentalFreq");
    EXPECT_EQ(freq.text(), "4.95");
    freq.setFocus();
    // Selecting all makes the typed text replace the default rather than extend it.
    freq.selectAll();
    QTest::keyClicks(&freq, "70.1");
    // Validation runs on every keystroke. 70.1 is refused, and the box is styled red before any
    // commit.
    EXPECT_FALSE(Model.FundamentalFreqValid());
    EXPECT_TRUE(freq.styleSheet().contains("red"));
    freq.selectAll();
    QTest::keyClicks(&freq, "10");
    EXPECT_TRUE(Model.FundamentalFreqValid());
    // The entry is multiplied by 1e6, so 10 gives a nominal frequency of 10e6.
    EXPECT_EQ(Model.NominalF(), 10e6);
}

TEST_F(ViscoPanelTest, BulkFluidValueWithinTheBoundsBecomesTheReference)
{
    auto& fluid = Child<QTableWidget>(*Panel, "asgBulkFluid");
    EXPECT_EQ(fluid.item(0, 1)->text(), "1000");
    // A value within the parameter's bounds becomes the reference density and is also copied into
    // the parameter's value.
    TypeIntoCell(fluid, 0, 1, "1100");
    EXPECT_EQ(Model.ReferenceBulkFluidDens(), 1100);
    EXPECT_EQ(Model.Param(vpFluidDens).InValue, 1100);  // "Set to Parameters tab"
    EXPECT_EQ(fluid.item(0, 1)->text(), "1100");
    // Beyond the parameter's global maximum: refused, the cell shows the reference again.
    TypeIntoCell(fluid, 0, 1, "40000");
    EXPECT_EQ(Model.ReferenceBulkFluidDens(), 1100);
    EXPECT_EQ(fluid.item(0, 1)->text(), "1100");
    // Not measured relative to the fluid: the values are not editable.
    auto& subtract = Child<QCheckBox>(*Panel, "chbSubtractFluid");
    // Clicking at x = 8 hits the box's indicator and turns subtraction off, which shows that it
    // starts on. Turning it off locks the fluid cells and disables the sync box.
    QTest::mouseClick(&subtract, Qt::LeftButton, {}, QPoint(8, subtract.height() / 2));
    EXPECT_FALSE(Model.SubtractFluid());
    EXPECT_FALSE(fluid.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Child<QCheckBox>(*Panel, "chbSyncFluidBulkProp").isEnabled());
}

TEST_F(ViscoPanelTest, RefreshShowsChangesTheCentreMadeToTheModel)
{
    // Changes the model directly, bypassing the panel. Only the refresh call can bring these
    // changes onto the widgets.
    Model.SetIncludeLayer2(true);
    Model.SetLayerRepresentation(2, kMaxwell);
    Model.SetVariableIncluded(Model.FVar(13), true);
    ui::RefreshModelPanel(Panel.get());
    auto& layers = Child<QTableWidget>(*Panel, "asgInclLayers");
    EXPECT_EQ(layers.item(1, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(Child<QComboBox>(*Panel, "cbL2Type").currentText(), "Maxwell");
    // Row 6, column 1 is the F check box of index 13, the variable just included.
    EXPECT_EQ(Child<QTableWidget>(*Panel, "asgIncludedFDs").item(6, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(Child<TParameterTableWidget>(*Panel, "asgParameters").rowCount(), Model.Params().Count());
}

TEST_F(PanelTest, ExtendedPanelEnablesTheLayerTwoBoxesWithTheLayer)
{
    AddColumn("Time_1", {1, 2})->SetXtal(1);
    AddColumn("F_1:3", {1, 2}, "Hz")->SetXtal(1);
    AddColumn("D_1:3", {1, 2})->SetXtal(1);
    TViscoModelExForm model;
    model.Create();
    model.Initialize(&Doc);
    std::unique_ptr<QWidget> panel(ui::CreateModelPanel(model, nullptr));
    ShowActive(*panel);
    auto& l2Visc = Child<QCheckBox>(*panel, "chbIncludeL2ViscFreqDep");
    // Layer 2's frequency dependence box stays disabled until layer 2 is included through its
    // check box below.
    EXPECT_FALSE(l2Visc.isEnabled());
    EXPECT_EQ(Child<QTableWidget>(*panel, "asgInclLayers").item(0, 2)->text(), "Newtonian");
    ToggleCell(Child<QTableWidget>(*panel, "asgInclLayers"), 1, 1);
    EXPECT_TRUE(l2Visc.isEnabled());
    auto& l1Shear = Child<QCheckBox>(*panel, "chbIncludeL1ShearFreqDep");
    // The click turns the box off, which shows that layer 1 shear frequency dependence starts
    // included.
    QTest::mouseClick(&l1Shear, Qt::LeftButton, {}, QPoint(8, l1Shear.height() / 2));
    EXPECT_FALSE(model.IncludeL1ShearFreqDep());
    // One sensor in the document: one entry.
    EXPECT_EQ(Child<QComboBox>(*panel, "cbSensorIndex").count(), 1);
}

TEST_F(ViscoPanelTest, Screenshot)
{
    // Fills a whole 1280 x 800 frame with the panel instead of centring it.
    Screenshot(*Panel, QStringLiteral("visco_panel.png"), true);
}

}  // namespace
}  // namespace kelvix::testing
