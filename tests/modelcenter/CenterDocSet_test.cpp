// The centre inside the document set: created through the set's hook, its
// settings written into the document before a save, the document reopened
// with the same model, and complete-modelling files read through the set.

#include <sys/wait.h>

#include <cstdio>

#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/stream/TaggedStream.h"
#include "modelcenter/CenterTestSupport.h"

namespace kelvix::testing {
namespace {

class CenterDocSet : public CenterTest {
protected:
    static constexpr std::int32_t kRows = 6;

    CenterDocSet()
    {
        DocSetHooks() = {};
        DocSetHooks().CreateModelingCenter = [](TDataConnection& Owner) {
            return std::make_unique<TModelingCenter>(*Owner.GridData(), &Owner);
        };
        DocSetHooks().GetModelSettingsModelIndex = [](const std::string& FileName) { return GetModelSettingsModelIndex(FileName); };
    }
    ~CenterDocSet() override
    {
        Set.reset();
        DocSetHooks() = {};
    }

    std::string WriteFilm(const std::string& Name)
    {
        TGridData grid;
        BuildFilm(grid, kRows);
        grid.SetFileName(Path(Name));
        EXPECT_TRUE(grid.SaveData(nullptr, 2));
        return Path(Name);
    }

    TDataConnection& Bundle(std::int32_t Index) { return *Set->GetConnection(Index); }
    TModelingCenter& CenterOf(TDataConnection& Connection)
    {
        auto* center = dynamic_cast<TModelingCenter*>(Connection.ModelingCenter());
        if (center == nullptr) throw std::runtime_error("no modelling centre");
        return *center;
    }

    // Fits the film with the viscoelastic model.
    void Fit(TModelingCenter& Center)
    {
        for (TModelVar* var : Center.Model()->Vars()) Center.SetManualStdDev(*var, var->ID[0] == 'F' ? kSigmaF : kSigmaD);
        Center.SetUseRangeAsFitConstraints(true);
        TDirectFitRunner runner;
        ASSERT_EQ(Center.Fit(&runner), TFitProgressResult::fprOK) << Center.LastFitError();
    }

    TFakeWindowHost Host;
    std::unique_ptr<TDataConnections> Set = std::make_unique<TDataConnections>(Host);
};

TEST_F(CenterDocSet, SavedDocumentReopensWithModelXLimitsPlotColumnAndResults)
{
    const std::string file = WriteFilm("film.ktd");
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection& bundle = Bundle(1);
    ASSERT_TRUE(bundle.NewModelingCenter(nullptr, 1));
    TModelingCenter& center = CenterOf(bundle);
    EXPECT_EQ(center.ModelIndex(), 1);
    EXPECT_EQ(center.Connection(), &bundle);
    EXPECT_EQ(center.Caption(), "Modeling center - film");
    // The window is a child of the host, bound to the centre.
    ASSERT_TRUE(center.Form().has_value());
    EXPECT_EQ(Host.KindOf(*center.Form()), TWindowKind::ModelingCenter);

    // Another model, fitted; then limits and plot column that differ from
    // the defaults.
    bundle.NewModelingCenter(nullptr, 0);
    TModelingCenter& fitted = CenterOf(bundle);
    Fit(fitted);
    fitted.SetXLimits(true, 90, 330);
    fitted.SetPlotXCol(Col(*bundle.GridData(), "F5"));
    ASSERT_TRUE(fitted.ModelSettingsModified());
    ASSERT_TRUE(bundle.Save(nullptr));
    EXPECT_FALSE(fitted.ModelSettingsModified());

    Set = std::make_unique<TDataConnections>(Host);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection& reopened = Bundle(1);
    ASSERT_TRUE(reopened.GridData()->HasSavedModelSettings());
    reopened.ShowModelingCenter();
    TModelingCenter& again = CenterOf(reopened);
    EXPECT_EQ(again.ModelIndex(), 0);
    EXPECT_TRUE(again.LimitXValues());
    EXPECT_EQ(again.LeftXLimit(), 90);
    EXPECT_EQ(again.RightXLimit(), 330);
    ASSERT_NE(again.PlotXCol(), nullptr);
    EXPECT_EQ(again.PlotXCol()->Name(), "F5");
    EXPECT_TRUE(again.UseRangeAsFitConstraints());
    EXPECT_FALSE(again.Modified());
    // The fitted columns are in the document, bound again to the model.
    TGridData& grid = *reopened.GridData();
    const auto& visco = dynamic_cast<TViscoModelForm&>(*again.Model());
    ASSERT_NE(visco.Param(vpL1Thick).OutCol(), nullptr);
    EXPECT_EQ(visco.Param(vpL1Thick).OutCol()->Name(), "Fit L1 thick");
    for (std::int32_t r = 1; r <= kRows; ++r) {
        const TFilmTruth t = Truth(r, kRows);
        EXPECT_NEAR(Col(grid, "Fit L1 thick")->GetValueAsUnscaledDouble(r) / t.Thick, 1.0, 1e-2) << "row " << r;
        EXPECT_NEAR(Col(grid, "Fit L1 shear")->GetValueAsUnscaledDouble(r) / t.Shear, 1.0, 1e-2) << "row " << r;
    }
    // The x-limits lie on the plot's x axis; against time they take the
    // rows at 120..300 s.
    again.SetPlotXCol(Col(grid, "Time"));
    again.Options().DescendingIncrFit = false;
    const TParamFitRows rows = again.BuildRowsToFit();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front().DataRow, 2);
}

TEST_F(CenterDocSet, FittedModelIsSavedWithTheDocument)
{
    // A new model starts unmodified; fitting with it and saving must still
    // store it with the document.
    const std::string file = WriteFilm("film.ktd");
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection& bundle = Bundle(1);
    bundle.NewModelingCenter(nullptr, 1);
    TModelingCenter& center = CenterOf(bundle);
    for (TModelVar* var : center.Model()->Vars()) center.SetManualStdDev(*var, var->ID[0] == 'F' ? kSigmaF : kSigmaD);
    ASSERT_FALSE(center.ModelSettingsModified());
    TDirectFitRunner runner;
    ASSERT_EQ(center.Fit(&runner), TFitProgressResult::fprOK) << center.LastFitError();
    ASSERT_TRUE(bundle.Save(nullptr));

    Set = std::make_unique<TDataConnections>(Host);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    Bundle(1).ShowModelingCenter();
    EXPECT_EQ(CenterOf(Bundle(1)).ModelIndex(), 1);
}

TEST_F(CenterDocSet, ModelPanelChangesAreSavedWithTheDocument)
{
    // The model's own options (its panel) are model settings too: the
    // document's save must carry them.
    const std::string file = WriteFilm("film.ktd");
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection& bundle = Bundle(1);
    bundle.NewModelingCenter(nullptr, 0);
    TModelingCenter& center = CenterOf(bundle);
    ASSERT_FALSE(center.ModelSettingsModified());
    auto& visco = dynamic_cast<TViscoModelForm&>(*center.Model());
    // A notification that changed nothing (a panel showing its values) is
    // no change.
    visco.VariableSettingsChanged();
    visco.ParameterSettingsChanged();
    EXPECT_FALSE(center.ModelSettingsModified());
    ASSERT_FALSE(visco.IncludeLayer2());
    visco.SetIncludeLayer2(true);
    EXPECT_TRUE(center.ModelSettingsModified());
    ASSERT_TRUE(bundle.Save(nullptr));

    Set = std::make_unique<TDataConnections>(Host);
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    Bundle(1).ShowModelingCenter();
    EXPECT_TRUE(dynamic_cast<TViscoModelForm&>(*CenterOf(Bundle(1)).Model()).IncludeLayer2());
    EXPECT_FALSE(CenterOf(Bundle(1)).ModelSettingsModified());
}

TEST_F(CenterDocSet, ModelSettingsFileThroughTheBundle)
{
    const std::string file = WriteFilm("film.ktd");
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection& bundle = Bundle(1);
    bundle.NewModelingCenter(nullptr, 2);
    const std::string kms = Path("kinetics.kms");
    ASSERT_TRUE(bundle.SaveModelingCenterToFile(kms));
    bundle.NewModelingCenter(nullptr, 0);
    ASSERT_EQ(CenterOf(bundle).ModelIndex(), 0);
    ASSERT_TRUE(bundle.OpenModelSettings(kms, nullptr, nullptr));
    EXPECT_EQ(CenterOf(bundle).ModelIndex(), 2);
    EXPECT_EQ(CenterOf(bundle).SettingsFileName(), kms);
}

TEST_F(CenterDocSet, CompleteModellingFileReadsRowsAndLimits)
{
    const std::string file = WriteFilm("film.ktd");
    ASSERT_TRUE(Set->LoadFile(file, "", false));
    TDataConnection& bundle = Bundle(1);
    bundle.NewModelingCenter(nullptr, 0);
    TModelingCenter& center = CenterOf(bundle);
    center.Options().GridIncrOption = gioAllRows;
    Fit(center);
    center.SetXLimits(true, 50, 250);

    const std::string kmd = Path("film.kmd");
    {
        auto out = CreateTaggedFile(kmd);
        WriteBlockHeader(70, 1, *out);
        ASSERT_TRUE(bundle.SaveToBinaryStream(*out));
        WriteBoolean(false, *out);
        center.WriteToStream(*out);
        center.WriteModelFitDataToStream(*out);
        out->Close();
    }
    Set = std::make_unique<TDataConnections>(Host);
    ASSERT_TRUE(Set->LoadFile(kmd, "", false));
    TModelingCenter& read = CenterOf(Bundle(1));
    EXPECT_EQ(read.FitDataFileName(), kmd);
    EXPECT_EQ(read.ModelIndex(), 0);
    ASSERT_EQ(read.RowsToFit().size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(read.RowsToFit().front().DataRow, kRows);
    EXPECT_TRUE(read.RowsToFit().back().DoGridSearch);
    EXPECT_EQ(read.FitResult(), TFitProgressResult::fprOK);
    EXPECT_TRUE(read.LimitXValues());
    EXPECT_EQ(read.RightXLimit(), 250);
    EXPECT_EQ(read.Analysis().CurrentDataRow(), kRows);
    // The fit curves of a valid plot are shown again.
    EXPECT_TRUE(read.FitSeriesVisible());
    EXPECT_EQ(read.VectorPlot().GetCount(), 3);

    // kelvix-cli opens the file as the program does, and fits with its model.
    const auto run = [](const std::string& Args) {
        std::string out;
        std::FILE* p = ::popen((std::string(KELVIX_CLI) + " " + Args + " 2>&1").c_str(), "r");
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        return std::make_pair(WEXITSTATUS(::pclose(p)), out);
    };
    const auto info = run("info '" + kmd + "'");
    ASSERT_EQ(info.first, 0) << info.second;
    EXPECT_NE(info.second.find("\"rows\": " + std::to_string(kRows)), std::string::npos) << info.second;
    // The measurement alone has too few rows to estimate its noise: the
    // standard deviations are given.
    const auto fit = run("fit '" + file + "' --settings '" + kmd + "' --stddev F=0.1 --stddev D=1e-8 -o '" + Path("cli.ktd") + "'");
    ASSERT_EQ(fit.first, 0) << fit.second;
    EXPECT_NE(fit.second.find("\"rows_fitted\""), std::string::npos) << fit.second;

    // A file that claims more rows to fit than its document has.
    const std::string bad = Path("bad.kmd");
    {
        auto out = CreateTaggedFile(bad);
        WriteBlockHeader(70, 1, *out);
        ASSERT_TRUE(Bundle(1).SaveToBinaryStream(*out));
        WriteBoolean(false, *out);
        read.WriteToStream(*out);
        WriteBlockHeader(kModelFitDataBlockID, kModelFitDataBlockVersion, *out);
        WriteInteger(kRows + 1, *out);
        for (std::int32_t r = 1; r <= kRows + 1; ++r) {
            WriteInteger(1, *out);
            WriteInteger(0, *out);
        }
        WriteInteger(1, *out);
        WriteBoolean(true, *out);
        WriteBoolean(false, *out);
        WriteBoolean(true, *out);
        out->Close();
    }
    Set = std::make_unique<TDataConnections>(Host);
    EXPECT_THROW(Set->LoadFile(bad, "", false), EAssertionFailed);
    EXPECT_EQ(Set->DataCount(), 0);
}

}  // namespace
}  // namespace kelvix::testing
