// The modelling centre in the windowed program: a measurement of a growing
// Voigt film opened through File, Open, Modeling, New Model binding its
// columns by their modelling tags, Fit All under the progress window, the
// document saved with its model through File, Save As, closed, reopened,
// and Ctrl+M bringing back the same model and results. Also the Modeling
// menu's states and the centre's close through the main window.

#include "model/center/ModelingCenter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "app/ui/mainwin/Program.h"
#include "calc/ui/datawin/FormData.h"
#include "core/docset/DataConnection.h"
#include "core/document/GridData.h"
#include "core/stream/TaggedStream.h"
#include "mainwin_ui/MainWindowFixture.h"
#include "model/center/ModelRegistry.h"
#include "model/ui/center/FormModelingCenter.h"
#include "model/ui/dialogs/FitProgress.h"
#include "model/visco/ViscoModel.h"
#include "support_ui/DialogTestSupport.h"

namespace kelvix::ui::testing {
namespace {

using kelvix::testing::Child;

constexpr std::int32_t kRows = 8;
constexpr std::int32_t kOvertones[] = {3, 5, 7, 9, 11};

// Time, F and D of overtones 3..11 of a Voigt film that grows, as the
// viscoelastic model predicts them (a little noise). The columns' names
// mean nothing to the models: only their modelling tags bind them.
void WriteFilm(const std::string& FileName, kelvix::testing::TFakePrompts& Prompts)
{
    TGridData grid;
    TDataColumns& cols = grid.DataColumns();
    cols.SetRowCount(kRows);
    auto add = [&cols](const std::string& Name, const std::string& ID) {
        cols.AddColumn();
        TDataColumn* c = cols.GetColumnByIndex(cols.ColCount());
        c->SetName(Name);
        c->SetModelingID(ID);
        c->SetModelType(kModelTypeIn);
        c->SetXtal(1);
        return c;
    };
    TDataColumn* time = add("Clock", "Time");
    std::vector<std::pair<TDataColumn*, TDataColumn*>> shifts;
    for (std::int32_t n : kOvertones) {
        shifts.emplace_back(add("Ch" + std::to_string(n) + " a", "F" + std::to_string(n)),
                            add("Ch" + std::to_string(n) + " b", "D" + std::to_string(n)));
    }
    TViscoModelForm model;
    model.Create();
    std::mt19937 random(4711);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::int32_t r = 1; r <= kRows; ++r) {
        const double t = static_cast<double>(r - 1) / (kRows - 1);
        model.Param(vpL1Visc).InValue = 2e-3 * (1 + 0.5 * t);
        model.Param(vpL1Shear).InValue = 2e5 * (1 + t);
        model.Param(vpL1Thick).InValue = 8e-8 * (1 + 0.5 * t);
        model.InitializeForFit();
        time->SetValueAsUnscaledDouble(r, 60.0 * r);
        for (std::size_t k = 0; k < shifts.size(); ++k) {
            double df = 0;
            double dd = 0;
            model.CalculateShifts(kOvertones[k], df, dd);
            shifts[k].first->SetValueAsUnscaledDouble(r, df + 0.1 * noise(random));
            shifts[k].second->SetValueAsUnscaledDouble(r, dd + 1e-8 * noise(random));
        }
    }
    Prompts.QueueSaveFile(FileName);
    ASSERT_TRUE(grid.SaveAs(Prompts));
}

// Notes that the fit progress window was shown, modal, however short.
class TShowWatch : public QObject {
public:
    bool Shown = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<TfrmFitProgress*>(Watched); window != nullptr && window->isModal()) Shown = true;
        }
        return false;
    }
};

class ModelingCenterProgramTest : public MainWindowTest {
protected:
    ModelingCenterProgramTest()
    {
        // The models' default settings go to the test's folder.
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg != nullptr) SavedXdg = xdg;
        ::setenv("XDG_DATA_HOME", Dir.path().toLocal8Bit().constData(), 1);
        WireWindows(*Form, *Settings);
        Settings->FAutoCalculateFnDStdDev = false;
        Form->StartUp();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    ~ModelingCenterProgramTest() override
    {
        Shift = true;
        Connections().CloseAll(&Prompts, false, false);
        UnwireWindows();
        if (SavedXdg) {
            ::setenv("XDG_DATA_HOME", SavedXdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    void Open(const std::string& FileName)
    {
        Prompts.QueueOpenFiles({FileName});
        Action("mnuFileOpen")->trigger();
        Settle();
        Form->UpdateButtonsAndMenus();
    }
    TfrmModelingCenter* CenterWindow() const
    {
        const auto top = Form->Host().TopChild();
        if (!top || Form->Host().KindOf(*top) != TWindowKind::ModelingCenter) return nullptr;
        return dynamic_cast<TfrmModelingCenter*>(Form->Host().WidgetOf(*top));
    }
    TDataColumn* Column(const std::string& Name) const
    {
        TDataConnection* c = Settings->Connections().GetConnection(1);
        TDataColumns& cols = c->GridData()->DataColumns();
        const std::int32_t index = cols.GetColumnIndex(Name);
        return index > 0 ? cols.GetColumnByIndex(index) : nullptr;
    }

    std::optional<std::string> SavedXdg;
};

TEST_F(ModelingCenterProgramTest, FitSaveReopenShowsTheSameModelAndResults)
{
    const std::string measured = Dir.filePath("film.ktd").toStdString();
    WriteFilm(measured, Prompts);
    Open(measured);
    ASSERT_EQ(Connections().DataCount(), 1);
    EXPECT_FALSE(Action("mnuModelingShow")->isEnabled());  // nothing modelled yet
    ASSERT_TRUE(Action("mnuModelingUseNew0")->isEnabled());
    EXPECT_FALSE(Action("mnuModelingSaveAs")->isEnabled());

    // Modeling, New Model, Viscoelastic.
    Action("mnuModelingUseNew0")->trigger();
    Settle();
    TfrmModelingCenter* window = CenterWindow();
    ASSERT_NE(window, nullptr);
    TModelingCenter& center = window->Center();
    EXPECT_EQ(Form->Host().CaptionOf(*Form->Host().TopChild()), "Modeling center - film");
    EXPECT_TRUE(Action("mnuModelingSaveAs")->isEnabled());
    EXPECT_TRUE(Action("btnModel")->isEnabled());
    EXPECT_FALSE(Action("btnPlot")->isEnabled());
    // Bound by their tags.
    TViscoModelForm* model = dynamic_cast<TViscoModelForm*>(center.Model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->IndepVar()->InCol(), Column("Clock"));
    EXPECT_EQ(model->FVar(3).InCol(), Column("Ch3 a"));
    EXPECT_EQ(model->DVar(11).InCol(), Column("Ch11 b"));

    // The instrument's noise typed as the standard deviations (in the
    // units the table shows), then Fit All under the progress window.
    window->pcSettings->setCurrentWidget(window->findChild<QWidget*>("tbsMeasData"));
    for (TModelVar* v : model->Vars()) {
        auto& vars = Child<TBindingGrid>(*window, "asgVarData");
        int row = -1;
        for (int r = 0; r < vars.rowCount(); ++r) {
            if (vars.item(r, mdcVariable)->text().toStdString() == v->GetCaption(TModelSide::msIn)) row = r;
        }
        ASSERT_GE(row, 0) << v->ID;
        double scale = 1;
        std::string units;
        v->GetScaleAndUnits(TModelSide::msIn, scale, units);
        const double sigma = v->ID[0] == 'F' ? 0.1 : 1e-8;
        vars.setFocus();
        vars.setCurrentCell(row, mdcStdDev);
        QTest::keyClick(vars.viewport(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::number(sigma / scale, 'g', 12));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        EXPECT_NEAR(v->StdDev() / sigma, 1.0, 1e-9) << v->ID;
    }
    Child<QCheckBox>(*window, "chbUseRangeAsFitConstraints").click();
    ASSERT_TRUE(center.UseRangeAsFitConstraints());
    TShowWatch progress;
    qApp->installEventFilter(&progress);
    window->acFit->trigger();
    qApp->removeEventFilter(&progress);
    Settle();
    const bool progressShown = progress.Shown;
    ASSERT_EQ(center.FitResult(), TFitProgressResult::fprOK) << center.LastFitError() << " " << Prompts.Messages.size();
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The fitted columns in the document, their curves in the data plot.
    TDataColumn* thick = model->Param(vpL1Thick).OutCol();
    TDataColumn* fitF3 = model->FVar(3).OutCol();
    ASSERT_NE(thick, nullptr);
    ASSERT_NE(fitF3, nullptr);
    EXPECT_EQ(Column(thick->Name()), thick);
    std::vector<double> thickness;
    for (std::int32_t r = 1; r <= kRows; ++r) {
        ASSERT_TRUE(thick->GetHasValue(r)) << r;
        ASSERT_TRUE(fitF3->GetHasValue(r)) << r;
        thickness.push_back(thick->GetValueAsUnscaledDouble(r));
        // The film the measurement was made from.
        EXPECT_NEAR(thickness.back() / (8e-8 * (1 + 0.5 * (r - 1) / (kRows - 1.0))), 1.0, 1e-2) << "row " << r;
    }
    TKColFastLineSeries* curve = center.DataPlot().GetLineSeriesFromCols(*Column("Clock"), *fitF3);
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->Active());
    EXPECT_EQ(window->pcSettings->currentWidget()->objectName(), "tbsFitAnalysis");
    const std::string thickName = thick->Name();
    const std::string fitF3Name = fitF3->Name();
    const double start = model->Param(vpL1Shear).Start;
    const std::int32_t fitted = model->FitParams().Count();

    // File, Save As with the centre in front: the model goes into the file.
    const std::string modelled = Dir.filePath("film modelled.ktd").toStdString();
    Prompts.QueueSaveFile(modelled);
    Action("mnuFileSaveAs")->trigger();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(modelled));
    // The centre is named after the renamed document.
    EXPECT_EQ(Form->Host().CaptionOf(*Form->Host().TopChild()), "Modeling center - film modelled");
    Shift = true;
    ASSERT_TRUE(Form->CloseAllChildren());
    Shift = false;
    ASSERT_EQ(Connections().DataCount(), 0);

    // Reopened: Show Included Model (Ctrl+M in the data window) brings the
    // same model back over the same results.
    Open(modelled);
    ASSERT_EQ(Connections().DataCount(), 1);
    EXPECT_TRUE(Action("mnuModelingShow")->isEnabled());
    TFormData* data = DataWindowOf(*Connections().GetConnection(1)->GridData());
    ASSERT_NE(data, nullptr);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    data->DataGrid()->setFocus();
    QTest::keyClick(data->DataGrid(), Qt::Key_M, Qt::ControlModifier);
    Settle();
    window = CenterWindow();
    ASSERT_NE(window, nullptr);
    TModelingCenter& reopened = window->Center();
    auto* again = dynamic_cast<TViscoModelForm*>(reopened.Model());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->FitParams().Count(), fitted);
    EXPECT_DOUBLE_EQ(again->Param(vpL1Shear).Start, start);
    EXPECT_EQ(again->IndepVar()->InCol(), Column("Clock"));
    ASSERT_NE(again->Param(vpL1Thick).OutCol(), nullptr);
    EXPECT_EQ(again->Param(vpL1Thick).OutCol()->Name(), thickName);
    for (std::int32_t r = 1; r <= kRows; ++r)
        EXPECT_DOUBLE_EQ(again->Param(vpL1Thick).OutCol()->GetValueAsUnscaledDouble(r), thickness[static_cast<std::size_t>(r - 1)]);
    ASSERT_NE(again->FVar(3).OutCol(), nullptr);
    EXPECT_EQ(again->FVar(3).OutCol()->Name(), fitF3Name);
    EXPECT_FALSE(reopened.Modified());

    // kelvix-cli fit of the saved document with the model it was saved with
    // (its columns carry the standard deviations typed above) gives the same
    // columns.
    const std::string byCli = Dir.filePath("film cli.ktd").toStdString();
    QProcess cli;
    cli.start(QStringLiteral(KELVIX_CLI), {"fit", QString::fromStdString(modelled), "--settings", QString::fromStdString(modelled), "-o",
                                          QString::fromStdString(byCli)});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    TGridData fromCli;
    fromCli.LoadDataFile(byCli, "", false);
    TDataColumns& gui = Connections().GetConnection(1)->GridData()->DataColumns();
    ASSERT_EQ(fromCli.DataColumns().ColCount(), gui.ColCount());
    for (std::int32_t c = 1; c <= gui.ColCount(); ++c) {
        const TDataColumn& g = *gui.GetColumnByIndex(c);
        const TDataColumn& k = *fromCli.DataColumns().GetColumnByIndex(c);
        ASSERT_EQ(k.Name(), g.Name());
        EXPECT_EQ(k.ModelingID(), g.ModelingID()) << g.Name();
        for (std::int32_t r = 1; r <= kRows; ++r)
            EXPECT_NEAR(k.GetValueAsDouble(r), g.GetValueAsDouble(r), 1e-9 * std::max(1.0, std::fabs(g.GetValueAsDouble(r))))
                << g.Name() << " row " << r;
    }
}

// Every command that makes a new centre shows it in front: the window host
// creates windows hidden, and a centre made but not shown left the user with
// a command that seemed to do nothing.
TEST_F(ModelingCenterProgramTest, NewModelAndOpenedModelSettingsShowTheirCentre)
{
    const std::string measured = Dir.filePath("film.ktd").toStdString();
    WriteFilm(measured, Prompts);
    Open(measured);
    auto* area = Form->findChild<QMdiArea*>("mdiArea");
    ASSERT_NE(area, nullptr);
    auto shownInFront = [this, area] {
        if (CenterWindow() == nullptr) return false;
        QMdiSubWindow* sub = Form->Host().SubWindowOf(*Form->Host().TopChild());
        return sub != nullptr && sub->isVisible() && area->activeSubWindow() == sub;
    };
    for (const char* command : {"mnuModelingUseNew0", "mnuModelingUseNew1", "mnuModelingUseNew2", "mnuModelingUseNew3"}) {
        Action(command)->trigger();
        Settle();
        EXPECT_TRUE(shownInFront()) << command;
    }
    const std::string settings = Dir.filePath("user.kms").toStdString();
    Prompts.QueueSaveFile(settings);
    Action("mnuModelingSaveAs")->trigger();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(settings));
    Prompts.QueueOpenFiles({settings});
    Action("mnuModelingSettingsOther")->trigger();
    Settle();
    EXPECT_TRUE(shownInFront()) << "Open Model Settings";
}

TEST_F(ModelingCenterProgramTest, ClosingTheCentreWindowWritesItsModelIntoTheDocument)
{
    const std::string measured = Dir.filePath("film.ktd").toStdString();
    WriteFilm(measured, Prompts);
    Open(measured);
    Action("mnuModelingUseNew0")->trigger();
    Settle();
    TfrmModelingCenter* window = CenterWindow();
    ASSERT_NE(window, nullptr);
    // An edit makes the model settings changed.
    window->Center().SetUseRangeAsFitConstraints(true);
    TDataConnection* connection = Connections().GetConnection(1);
    ASSERT_TRUE(connection->GridData()->ModelSettings().empty());
    // The frame's close, as the user's click on it.
    QMdiSubWindow* sub = Form->Host().SubWindowOf(*Form->Host().TopChild());
    ASSERT_NE(sub, nullptr);
    sub->close();
    Settle();
    EXPECT_EQ(connection->ModelingCenter(), nullptr);
    EXPECT_EQ(CenterWindow(), nullptr);
    EXPECT_FALSE(connection->GridData()->ModelSettings().empty());
    // A document that holds a model: New Model makes a centre again, Save
    // As needs the centre in front.
    Form->UpdateButtonsAndMenus();
    EXPECT_TRUE(Action("mnuModelingUseNew3")->isEnabled());
    EXPECT_FALSE(Action("mnuModelingSaveAs")->isEnabled());
}

TEST_F(ModelingCenterProgramTest, ModelSettingsSavedAndOpenedThroughTheModelingMenu)
{
    const std::string measured = Dir.filePath("film.ktd").toStdString();
    WriteFilm(measured, Prompts);
    Open(measured);
    Action("mnuModelingUseNew2")->trigger();  // Kinetics
    Settle();
    ASSERT_NE(CenterWindow(), nullptr);
    const std::string settings = Dir.filePath("kinetics.kms").toStdString();
    Prompts.QueueSaveFile(settings);
    Action("mnuModelingSaveAs")->trigger();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(settings));
    EXPECT_EQ(GetModelSettingsModelIndex(settings), 2);

    // The viscoelastic model replaces it, then the file brings Kinetics back.
    Action("mnuModelingUseNew0")->trigger();
    Settle();
    ASSERT_NE(CenterWindow(), nullptr);
    EXPECT_EQ(CenterWindow()->Center().ModelIndex(), 0);
    Prompts.QueueOpenFiles({settings});
    Action("mnuModelingSettingsOther")->trigger();
    Settle();
    ASSERT_NE(CenterWindow(), nullptr);
    EXPECT_EQ(CenterWindow()->Center().ModelIndex(), 2);
    EXPECT_EQ(Settings->GetModelSetting(1), settings);
    // The recent file is listed and enabled.
    Form->UpdateModelingMenu();
    QMenu* recent = Form->findChild<QMenu*>("mnuModelingSettings");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->actions().front()->text(), "&1 kinetics.kms");
    EXPECT_TRUE(recent->actions().front()->isEnabled());
}

TEST_F(ModelingCenterProgramTest, EditCommandsWorkOnTheCentresTables)
{
    const std::string measured = Dir.filePath("film.ktd").toStdString();
    WriteFilm(measured, Prompts);
    Open(measured);
    Action("mnuModelingUseNew0")->trigger();
    Settle();
    TfrmModelingCenter* window = CenterWindow();
    ASSERT_NE(window, nullptr);
    auto* model = dynamic_cast<TViscoModelForm*>(window->Center().Model());
    ASSERT_NE(model, nullptr);
    window->pcSettings->setCurrentWidget(window->findChild<QWidget*>("tbsMeasData"));
    auto cell = [window, model] {
        auto& vars = Child<TBindingGrid>(*window, "asgVarData");
        for (int r = 0; r < vars.rowCount(); ++r) {
            if (vars.item(r, mdcVariable)->text().toStdString() == model->FVar(3).GetCaption(TModelSide::msIn)) {
                vars.setFocus();
                vars.setCurrentCell(r, mdcMeasValue);
                return;
            }
        }
        ADD_FAILURE() << "no F3 row";
    };
    Form->UpdateButtonsAndMenus();
    ASSERT_TRUE(Action("mnuEditCopy")->isEnabled());
    // Copy, Delete and Paste of the F3 measured column, as the Edit menu does them.
    cell();
    Action("mnuEditCopy")->trigger();
    EXPECT_EQ(MemoryClipboard.GetText(), "Ch3 a");
    cell();
    Action("mnuEditDelete")->trigger();
    Settle();
    EXPECT_EQ(model->FVar(3).InCol(), nullptr);
    cell();
    Action("mnuEditPaste")->trigger();
    Settle();
    EXPECT_EQ(model->FVar(3).InCol(), Column("Ch3 a"));
}

TEST_F(ModelingCenterProgramTest, OpenFitDataBringsTheDocumentItsWindowAndItsModel)
{
    const std::string measured = Dir.filePath("film.ktd").toStdString();
    WriteFilm(measured, Prompts);
    Open(measured);
    Action("mnuModelingUseNew0")->trigger();
    Settle();
    ASSERT_NE(CenterWindow(), nullptr);
    TModelingCenter& center = CenterWindow()->Center();
    center.SetXLimits(true, 100, 400);
    // A complete-modelling file as the older program wrote it: the data,
    // the data window's place and selection, the model and its fit data.
    const std::string kmd = Dir.filePath("film.kmd").toStdString();
    {
        auto out = CreateTaggedFile(kmd);
        WriteBlockHeader(70, 1, *out);
        ASSERT_TRUE(Connections().GetConnection(1)->SaveToBinaryStream(*out));
        WriteBoolean(true, *out);
        WriteBlockHeader(kDataWindowSettingsBlockID, 1, *out);
        for (std::int32_t v : {300, 10, 20, 400, 2, 3, 2, 3}) WriteInteger(v, *out);
        center.WriteToStream(*out);
        center.WriteModelFitDataToStream(*out);
        out->Close();
    }
    Shift = true;
    ASSERT_TRUE(Form->CloseAllChildren());
    Shift = false;

    Prompts.QueueOpenFiles({kmd});
    Action("mnuModelingFitDataOther")->trigger();
    Settle();
    ASSERT_EQ(Connections().DataCount(), 1);
    TDataConnection* bundle = Connections().GetConnection(1);
    ASSERT_NE(bundle->ModelingCenter(), nullptr);
    EXPECT_EQ(bundle->GetModelingCenterFitDataFileName(), kmd);
    auto& read = dynamic_cast<TModelingCenter&>(*bundle->ModelingCenter());
    EXPECT_EQ(read.ModelIndex(), 0);
    EXPECT_TRUE(read.LimitXValues());
    EXPECT_DOUBLE_EQ(read.RightXLimit(), 400);
    // The data window where the file put it.
    QMdiSubWindow* data = Form->Host().SubWindowOf(*bundle->DataForm());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->geometry(), QRect(10, 20, 400, 300));
    // The file is listed among the recent fit data.
    EXPECT_EQ(Settings->GetModelFitData(1), kmd);
}

}  // namespace
}  // namespace kelvix::ui::testing
