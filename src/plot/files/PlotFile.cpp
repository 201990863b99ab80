/*
 * Holds the curves of a plot window together with their source documents, and stores plot files
 * and plot templates. AddCurve and UpdateForm maintain the curve list and the distinct documents
 * it draws from. FillRowsToPlot chooses each curve's rows from the selection, the row masks and
 * the crop ranges. Plot files hold a header, the appearance (window, chart, series) and then the
 * plot data, which is the columns the curves use, the options and each curve with its column IDs;
 * templates stop after the appearance. Every Write method must emit exactly the blocks and field
 * order its Read counterpart expects.
 */
#include "plot/files/PlotFile.h"

#include <algorithm>
#include <filesystem>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/PromptService.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/document/SafeFileWriter.h"
#include "core/stream/TaggedStream.h"
#include "plot/data/XSeriesSets.h"

namespace kelvix {

namespace {

// An empty name counts as missing, and the error_code overload keeps a bad path from throwing.
bool FileExists(const std::string& FileName)
{
    std::error_code ec;
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, ec);
}

// Searches the documents in order and their columns from index 1 to ColCount. It returns the first
// column that matches ID, or null when none does.
TDataColumn* FindStoredColumn(const std::vector<TGridData*>& Documents, const TColumnID& ID)
{
    for (TGridData* doc : Documents) {
        const TDataColumns& columns = doc->DataColumns();
        for (std::int32_t c = 1; c <= columns.ColCount(); ++c) {
            TDataColumn* column = columns.GetColumnByIndex(c);
            if (column->IsIdentical(ID)) return column;
        }
    }
    return nullptr;
}

// A name typed without extension takes the one of the chosen kind.
std::string WithExtension(const std::string& FileName, const char* Ext)
{
    // For example, "run" saved as a template becomes "run.kpt", while "run.txt" is kept unchanged.
    return ExtractFileExt(FileName).empty() ? FileName + "." + Ext : FileName;
}

}  // namespace

std::string SaveTemplateChangesToQuestion(const std::string& TemplateFileName)
{
    // Only the part after the last slash or backslash is shown. For example, "C:\t\Kelvix.kpt"
    // gives "Do you want to save template changes to "Kelvix.kpt"?".
    const std::size_t slash = TemplateFileName.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? TemplateFileName : TemplateFileName.substr(slash + 1);
    return "Do you want to save template changes to \"" + name + "\"?";
}

TPlotFileHooks& PlotFileHooks()
{
    // A single hook set serves the whole program and is created on the first call.
    static TPlotFileHooks hooks;
    return hooks;
}

TPlotExModel::TPlotExModel(TChart& Chart) : FChart(Chart)
{
    FMarkedRowsSeries.SetParentChart(&FChart);
    // The stored appearance starts as a copy of the chart's own, so FChartAppearance matches the
    // chart before anything is read.
    TakeChartAppearance(FChart, FChartAppearance);
}

TPlotExModel::~TPlotExModel()
{
    // Curves are deleted while the chart they are attached to still exists; the marked-rows series
    // is detached last.
    ClearCurves();
    FMarkedRowsSeries.SetParentChart(nullptr);
}

// ---- curves ------------------------------------------------------------------------------

int TPlotExModel::GetColSeriesItemIndexFromCols(const TDataColumn& XCol, const TDataColumn& YCol) const
{
    return FindCurve(FColSeriesList, XCol, YCol);
}

TKColFastLineSeries& TPlotExModel::AddCurve(TDataColumn& XCol, TDataColumn& YCol, TVertAxis VertAxis, const std::string& ATitle)
{
    // Both columns must belong to the same column set. One curve draws one document's rows, and
    // UpdateGridDataList lists each curve by a single document.
    if (!SameColumnSet(XCol, YCol)) throw EAssertionFailed("X and Y columns must come from the same data window (FPlotEx)");
    const int index = GetColSeriesItemIndexFromCols(XCol, YCol);
    TKColFastLineSeries* curve = nullptr;
    // An X/Y pair already plotted reuses its curve, so adding it again only updates its title,
    // axis and style and never duplicates it.
    if (index >= 0) {
        curve = &FColSeriesList.Items(index);
    } else {
        curve = &FColSeriesList.Add(std::make_unique<TKColFastLineSeries>());
        // The counter only grows. The first curve gets 1, and a curve added after a deletion still
        // gets a new number.
        curve->FListIndex = ++FSeriesAddCounter;
        curve->SetParentChart(&FChart);
    }
    curve->SetXYColumns(&XCol, &YCol);
    // With no title given, the curve takes the Y column's name.
    curve->Title = ATitle.empty() ? YCol.Name() : ATitle;
    curve->SetActive(true);
    curve->SetVertAxis(VertAxis);
    curve->SetSameXPixDrawingStyle(FSameXPixDrawingStyle);
    // The document list is rebuilt before recalculation so that it already includes a document new
    // to this curve.
    UpdateGridDataList();
    RecalculateColSeries(*curve);
    FModified = true;
    return *curve;
}

void TPlotExModel::DeleteCurve(int Index)
{
    FColSeriesList.Delete(Index);
    UpdateGridDataList();
}

void TPlotExModel::ClearCurves()
{
    while (FColSeriesList.Count() > 0) FColSeriesList.Delete(FColSeriesList.Count() - 1);
    FGridDataList.clear();
}

void TPlotExModel::UpdateGridDataList()
{
    FGridDataList.clear();
    // Each document is listed once, in the order of the first curve that uses it. Curves without a
    // document are skipped.
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        TGridData* doc = FColSeriesList.Items(i).GridData();
        if (doc != nullptr && std::find(FGridDataList.begin(), FGridDataList.end(), doc) == FGridDataList.end())
            FGridDataList.push_back(doc);
    }
}

std::int32_t TPlotExModel::GetFirstRowToPlot(const TGridData& GridData) const
{
    // Only a live plot follows the selection, and only when the selection spans every column, that
    // is, whole rows. For example, grid rows 5 to 9 across all columns start at grid row 5's data
    // row. A saved plot always starts at row 1.
    if (!FSavedPlot) {
        const TGridRect sel = GridData.GridSelection();
        if (sel.Left == 1 && sel.Right == GridData.ColCount() && sel.Top >= 1) return GridData.GridRowToDataRow(sel.Top);
    }
    return 1;
}

std::int32_t TPlotExModel::GetLastRowToPlot(const TGridData& GridData) const
{
    // Uses the same full-row rule as the first row. Without such a selection, plotting runs to the
    // last data row.
    if (!FSavedPlot) {
        const TGridRect sel = GridData.GridSelection();
        if (sel.Left == 1 && sel.Right == GridData.ColCount() && sel.Bottom >= 1) return GridData.GridRowToDataRow(sel.Bottom);
    }
    return GridData.DataRowCount();
}

bool TPlotExModel::CanPlotRow(const TKColFastLineSeries& Curve, std::int32_t Row) const
{
    const TDataColumn* x = Curve.XCol();
    const TDataColumn* y = Curve.YCol();
    // A row is drawn only when both columns exist and both hold a value in it. Masked rows of the
    // curve's document are never drawn.
    if (x == nullptr || y == nullptr || !x->GetHasValue(Row) || !y->GetHasValue(Row)) return false;
    if (Curve.GridData()->DataColumns().GetMasked(Row)) return false;
    if (!FUseCrop) return true;
    const double xv = x->GetValueAsDouble(Row);
    const double yv = y->GetValueAsDouble(Row);
    // Curves on the right axis are cropped by the Y2 range and all others by Y1. All bounds are
    // inclusive: with X 0..10 and Y1 -1..1, a left-axis point (10, 1) is kept and (10.1, 0) is
    // dropped.
    const bool right = Curve.VertAxis() == TVertAxis::aRightAxis;
    const double yMin = right ? FCropY2Min : FCropY1Min;
    const double yMax = right ? FCropY2Max : FCropY1Max;
    return FCropXMin <= xv && xv <= FCropXMax && yMin <= yv && yv <= yMax;
}

void TPlotExModel::RecalculateColSeries(TKColFastLineSeries& Curve)
{
    if (Curve.XCol() == nullptr || Curve.GridData() == nullptr) return;
    const bool fit = Curve.IsFit();
    // A curve of a disabled kind, fit or normal, returns before FillRowsToPlot, so its row list is
    // not rebuilt.
    if ((fit && !FFitSeriesEnabled) || (!fit && !FNormalSeriesEnabled)) return;
    FillRowsToPlot(Curve);
}

void TPlotExModel::FillRowsToPlot(TKColFastLineSeries& Curve) const
{
    // A curve whose rows and columns did not change keeps its drawn points.
    Curve.ResetRowsToPlot();
    const TGridData& doc = *Curve.GridData();
    // The range is clamped to 1..DataRowCount. When the first row lies after the last, the curve
    // gets no rows.
    const std::int32_t last = std::min(GetLastRowToPlot(doc), doc.DataRowCount());
    for (std::int32_t row = std::max(GetFirstRowToPlot(doc), 1); row <= last; ++row) {
        if (CanPlotRow(Curve, row)) Curve.AddRowToPlot(row);
    }
}

void TPlotExModel::RecalculateAllColSeries()
{
    for (int i = 0; i < FColSeriesList.Count(); ++i) RecalculateColSeries(FColSeriesList.Items(i));
}

void TPlotExModel::UpdateForm(bool ForceModified)
{
    // Curves whose columns are no longer valid are removed. The loop runs backwards so that
    // deleting index i does not skip the curve after it.
    for (int i = FColSeriesList.Count(); i-- > 0;) {
        if (!FColSeriesList.Items(i).HasValidXYCols()) FColSeriesList.Delete(i);
    }
    UpdateGridDataList();
    RecalculateAllColSeries();
    if (ForceModified) FModified = true;
}

// ---- appearance ------------------------------------------------------------------------------

void TPlotExModel::WriteFormPropertiesToStream(TStream& AStream) const
{
    const TPlotWindowRect rect = WindowRect();
    // The four integers follow the block header in the order Left, Top, Width, Height, which
    // ReadFormPropertiesFromStream reads back in the same order.
    WriteBlockHeader(PlotFileBlock::Window, PlotFileBlock::WindowVersion, AStream);
    WriteInteger(rect.Left, AStream);
    WriteInteger(rect.Top, AStream);
    WriteInteger(rect.Width, AStream);
    WriteInteger(rect.Height, AStream);
}

void TPlotExModel::ReadFormPropertiesFromStream(TStream& AStream)
{
    ReadBlockHeader(PlotFileBlock::Window, PlotFileBlock::WindowVersion, AStream);
    TPlotWindowRect rect;
    rect.Left = ReadInteger(AStream);
    rect.Top = ReadInteger(AStream);
    rect.Width = ReadInteger(AStream);
    rect.Height = ReadInteger(AStream);
    SetWindowRect(rect);
}

void TPlotExModel::WriteChartPropertiesToStream(TStream& AStream)
{
    // Curves, arrows and event series are not part of the chart's
    // appearance record, and neither are the shades.
    WriteBlockHeader(PlotFileBlock::Chart, PlotFileBlock::ChartVersion, AStream);
    WriteBoolean(FMarkedRowsSeries.GetVisible(), AStream);
    // The appearance is taken from the chart again just before writing, so changes made on the
    // chart since the last read are stored.
    TakeChartAppearance(FChart, FChartAppearance);
    WriteChartAppearance(FChartAppearance, AStream);
}

void TPlotExModel::ReadChartPropertiesFromStream(TStream& AStream)
{
    const std::uint16_t version = ReadBlockHeader(PlotFileBlock::Chart, PlotFileBlock::ChartVersion, AStream);
    // A version 0 record has no visibility flag, so marked rows stay hidden. From version 1 the
    // flag sets both the series and FHideMarkedRows.
    FMarkedRowsSeries.SetVisible(false);
    FHideMarkedRows = true;
    if (version >= 1) {
        const bool visible = ReadBoolean(AStream);
        FMarkedRowsSeries.SetVisible(visible);
        FHideMarkedRows = !visible;
    }
    // A fresh chart takes the stored appearance: what the record does not
    // hold starts from the defaults.
    TChartAppearance appearance;
    ReadChartAppearance(appearance, AStream);
    FChartAppearance = std::move(appearance);
    ApplyChartAppearance(FChartAppearance, FChart);
}

void TPlotExModel::WriteSeriesPropertiesToStream(TStream& AStream) const
{
    FColSeriesSettings.SaveToStream(AStream);
}

void TPlotExModel::ReadSeriesPropertiesFromStream(TStream& AStream)
{
    FColSeriesSettings.ReadFromStream(AStream, false);
    // The series settings read from the stream are applied to the series already on the chart.
    FColSeriesSettings.ApplySettingsToPlottedSeries(FChart);
}

void TPlotExModel::WriteAllPropertiesToStream(TStream& AStream)
{
    // A single Appearance block wraps window, chart and series in this order. Templates consist of
    // exactly this block after the file header.
    WriteBlockHeader(PlotFileBlock::Appearance, PlotFileBlock::AppearanceVersion, AStream);
    WriteFormPropertiesToStream(AStream);
    WriteChartPropertiesToStream(AStream);
    WriteSeriesPropertiesToStream(AStream);
}

void TPlotExModel::ReadAllPropertiesFromStream(TStream& AStream)
{
    ReadBlockHeader(PlotFileBlock::Appearance, PlotFileBlock::AppearanceVersion, AStream);
    ReadFormPropertiesFromStream(AStream);
    ReadChartPropertiesFromStream(AStream);
    ReadSeriesPropertiesFromStream(AStream);
}

// ---- plot data -------------------------------------------------------------------------------

void TPlotExModel::WritePlotDataToStream(TStream& AStream)
{
    // The document list is rebuilt first, so the stored count and documents match the current
    // curves.
    UpdateGridDataList();
    WriteBlockHeader(PlotFileBlock::PlotData, PlotFileBlock::PlotDataVersion, AStream);
    WriteInteger(static_cast<std::int32_t>(FGridDataList.size()), AStream);
    for (const TGridData* doc : FGridDataList) {
        const TDataColumns& columns = doc->DataColumns();
        std::vector<std::int32_t> used;
        // Each document stores only the columns that some curve uses as X or Y, listed by their
        // 1-based index.
        for (std::int32_t c = 1; c <= columns.ColCount(); ++c) {
            const TDataColumn* column = columns.GetColumnByIndex(c);
            for (int i = 0; i < FColSeriesList.Count(); ++i) {
                const TKColFastLineSeries& curve = FColSeriesList.Items(i);
                if (curve.XCol() == column || curve.YCol() == column) {
                    used.push_back(c);
                    break;
                }
            }
        }
        columns.WriteSelectedColumnsToStream(AStream, used, {});
    }
    WriteBoolean(FUseCrop, AStream);
    // The six crop values are stored in the order XMax, XMin, Y1Max, Y1Min, Y2Max, Y2Min. The
    // reader maps crop[0] to crop[5] back in that same order.
    for (const double v : {FCropXMax, FCropXMin, FCropY1Max, FCropY1Min, FCropY2Max, FCropY2Min}) WriteDouble(v, AStream);
    WriteBoolean(FFitSeriesEnabled, AStream);
    WriteBoolean(FNormalSeriesEnabled, AStream);
    WriteInteger(DrawingStyleToCode(FSameXPixDrawingStyle), AStream);
    WriteBoolean(FUseTimeFormatForXAxis, AStream);
    WriteBoolean(FAutoSortSeriesOrder, AStream);
    WriteInteger(FCopyPlotStyle, AStream);
    WriteInteger(FColSeriesList.Count(), AStream);
    for (int i = 0; i < FColSeriesList.Count(); ++i) {
        const TKColFastLineSeries& curve = FColSeriesList.Items(i);
        curve.SaveToStream(AStream);
        // Each curve is followed by a CurveColumns block with the time and index of its X and Y
        // column IDs. The reader uses these to find the columns among the stored documents.
        WriteBlockHeader(PlotFileBlock::CurveColumns, PlotFileBlock::CurveColumnsVersion, AStream);
        const TColumnID x = curve.XColID();
        const TColumnID y = curve.YColID();
        WriteDouble(x.Time, AStream);
        WriteInteger(x.Index, AStream);
        WriteDouble(y.Time, AStream);
        WriteInteger(y.Index, AStream);
    }
}

void TPlotExModel::ReadPlotDataFromStream(TStream& AStream)
{
    // Reading adds the file's documents to the plot. The plot must therefore have no curves and no
    // documents yet.
    if (!FGridDataList.empty()) throw EAssertionFailed("The plot must not hold any data yet (FPlotEx)");
    const std::uint16_t version = ReadBlockHeader(PlotFileBlock::PlotData, PlotFileBlock::PlotDataVersion, AStream);
    const std::int32_t documents = ReadInteger(AStream);
    if (documents < 0) throw EReadError("Stream read error: negative document count " + std::to_string(documents));
    std::vector<std::unique_ptr<TGridData>> stored;
    std::vector<TGridData*> storedList;
    for (std::int32_t d = 0; d < documents; ++d) {
        // Each document is read into its own new grid data, and its row mapping is rebuilt from
        // the columns that were read.
        auto doc = std::make_unique<TGridData>();
        doc->DataColumns().ReadFromStream(AStream, true, true);
        doc->RebuildRowMapping();
        storedList.push_back(doc.get());
        stored.push_back(std::move(doc));
    }
    const bool useCrop = ReadBoolean(AStream);
    double crop[6];
    for (double& v : crop) v = ReadDouble(AStream);
    const bool fitEnabled = ReadBoolean(AStream);
    const bool normalEnabled = ReadBoolean(AStream);
    const TSameXPixDrawingStyle style = DrawingStyleFromCode(ReadInteger(AStream));
    // Fields added in later versions keep the model's current values when the file's version
    // predates them. Version 0 has none of the three, and version 2 has the time format and
    // auto-sort only.
    bool timeFormat = FUseTimeFormatForXAxis;
    bool autoSort = FAutoSortSeriesOrder;
    std::int32_t copyFormat = FCopyPlotStyle;
    if (version >= 1) timeFormat = ReadBoolean(AStream);
    if (version >= 2) autoSort = ReadBoolean(AStream);
    if (version >= 3) {
        copyFormat = ReadInteger(AStream);
        // The format picks a copy command; one this program does not have is not used.
        if (copyFormat < 0 || copyFormat > kMaxCopyPlotStyle) copyFormat = kDefaultCopyPlotStyle;
    }

    const std::int32_t count = ReadInteger(AStream);
    if (count < 0) throw EReadError("Stream read error: negative curve count " + std::to_string(count));
    std::vector<std::unique_ptr<TKColFastLineSeries>> curves;
    for (std::int32_t i = 0; i < count; ++i) {
        auto curve = std::make_unique<TKColFastLineSeries>();
        curve->ReadFromStream(AStream, false);
        ReadBlockHeader(PlotFileBlock::CurveColumns, PlotFileBlock::CurveColumnsVersion, AStream);
        TColumnID x;
        TColumnID y;
        x.Time = ReadDouble(AStream);
        x.Index = ReadInteger(AStream);
        y.Time = ReadDouble(AStream);
        y.Index = ReadInteger(AStream);
        // Columns are looked up only among the documents just read, never among open documents.
        TDataColumn* xCol = FindStoredColumn(storedList, x);
        TDataColumn* yCol = FindStoredColumn(storedList, y);
        // Files of this program store every column their curves use.
        if (xCol == nullptr || yCol == nullptr)
            throw EFileParserException("A curve of the plot refers to a column that is not in the file");
        curve->SetXYColumns(xCol, yCol);
        curves.push_back(std::move(curve));
    }

    // Everything read: the plot takes it.
    FStoredGridData = std::move(stored);
    FGridDataList = storedList;
    FUseCrop = useCrop;
    FCropXMax = crop[0];
    FCropXMin = crop[1];
    FCropY1Max = crop[2];
    FCropY1Min = crop[3];
    FCropY2Max = crop[4];
    FCropY2Min = crop[5];
    FFitSeriesEnabled = fitEnabled;
    FNormalSeriesEnabled = normalEnabled;
    FSameXPixDrawingStyle = style;
    FUseTimeFormatForXAxis = timeFormat;
    FAutoSortSeriesOrder = autoSort;
    FCopyPlotStyle = copyFormat;
    for (auto& curve : curves) {
        // Read curves get fresh list indexes from the counter, like curves added by AddCurve.
        curve->FListIndex = ++FSeriesAddCounter;
        curve->SetParentChart(&FChart);
        FColSeriesList.Add(std::move(curve));
    }
    FModified = true;
}

// ---- files -----------------------------------------------------------------------------------

void TPlotExModel::InitForm(bool AskForFileNameWhenSavingPlotTemplate, const std::string& APlotTemplate)
{
    FAskForFileNameWhenSavingPlotTemplate = AskForFileNameWhenSavingPlotTemplate;
    FPlotTemplate = APlotTemplate;
    // Curves are cleared before a template is applied. An empty or missing template name simply
    // leaves the plot empty.
    ClearCurves();
    if (FileExists(APlotTemplate)) LoadPlotTemplateEx(APlotTemplate);
    // The plot counts as modified whether or not a template was loaded.
    FModified = true;
    FInitialized = true;
}

void TPlotExModel::SaveToFile(const std::string& AFileName)
{
    // The old file stays until the new one is completely on disk.
    TSafeFileWriter file(AFileName);
    WriteFileHeader(file.Stream());
    WriteAllPropertiesToStream(file.Stream());
    WritePlotDataToStream(file.Stream());
    file.Commit();
    // The name and the unmodified state change only after Commit, so a failed write keeps the
    // previous name.
    FFileName = AFileName;
    FModified = false;
}

void TPlotExModel::LoadFromFile(const std::string& AFileName)
{
    // The order matches SaveToFile: appearance first, then plot data, both following the header
    // that OpenTaggedFile reads.
    auto stream = OpenTaggedFile(AFileName);
    ReadAllPropertiesFromStream(*stream);
    ReadPlotDataFromStream(*stream);
    // Setting FSavedPlot before recalculating makes every curve use the full row range instead of
    // the selection.
    FSavedPlot = true;
    RecalculateAllColSeries();
    FModified = false;
}

void TPlotExModel::SavePlotTemplateEx(const std::string& AFileName)
{
    // A template holds only the appearance, and saving it leaves the plot's modified state and
    // file name unchanged.
    TSafeFileWriter file(AFileName);
    WriteFileHeader(file.Stream());
    WriteAllPropertiesToStream(file.Stream());
    file.Commit();
    FPlotTemplate = AFileName;
}

void TPlotExModel::LoadPlotTemplateEx(const std::string& AFileName)
{
    auto stream = OpenTaggedFile(AFileName);
    ReadAllPropertiesFromStream(*stream);
    FPlotTemplate = AFileName;
    RecalculateAllColSeries();
    // A template applied to a plot leaves the plot unsaved, so it counts as modified.
    FModified = true;
}

TSavedAs TPlotExModel::SaveAsWithDialog(IPromptService& Dialogs)
{
    TFileDialogOptions options;
    options.Filter = kPlotAndTemplateFilter;
    options.FilterIndex = 1;
    options.DefaultExt = "ktp";
    options.Title = kSavePlotTitle;
    options.FileName = FFileName;
    options.OverwritePrompt = true;
    TFileDialogResult result;
    if (!Dialogs.SaveFileDialog(options, result) || result.FileNames.empty()) return TSavedAs::Nothing;
    // The second filter entry saves a template with ".kpt". Any other choice saves a plot with
    // ".ktp".
    if (result.FilterIndex == 2) {
        SavePlotTemplateEx(WithExtension(result.FileNames.front(), "kpt"));
        return TSavedAs::Template;
    }
    SaveToFile(WithExtension(result.FileNames.front(), "ktp"));
    return TSavedAs::Plot;
}

bool TPlotExModel::AskToSavePlotTemplate(IPromptService& Dialogs)
{
    TFileDialogOptions options;
    options.Filter = kPlotTemplateFilter;
    options.DefaultExt = "kpt";
    options.Title = kSavePlotTemplateTitle;
    options.FileName = FPlotTemplate;
    options.OverwritePrompt = true;
    TFileDialogResult result;
    // Cancelling the dialog, or choosing no name, returns false without writing anything.
    if (!Dialogs.SaveFileDialog(options, result) || result.FileNames.empty()) return false;
    SavePlotTemplateEx(WithExtension(result.FileNames.front(), "kpt"));
    return true;
}

}  // namespace kelvix
