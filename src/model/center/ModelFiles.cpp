// The model settings file, the old text settings file, the modelling part
// of a complete-modelling file and the payload of data documents.

#include <fstream>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/document/SafeFileWriter.h"
#include "core/settings/IniStore.h"
#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"
#include "model/visco/ViscoModel.h"

namespace kelvix {

namespace {

constexpr std::uint16_t kModelFileBlockVersion = 1;
// Each row to fit: int32 row, uint8 grid search, three bytes of padding.
constexpr std::int64_t kFitRowRecordSize = 8;

[[noreturn]] void ThrowUnknownFormat(const std::string& FileName)
{
    throw Exception("The file \"" + FileName + "\" has an unknown file format");
}

// A trailing CR is dropped, so CRLF and LF files read alike; a file that cannot be opened counts
// as an unknown format.
std::vector<std::string> ReadTextLines(const std::string& FileName)
{
    std::ifstream in(FileName, std::ios::binary);
    if (!in) ThrowUnknownFormat(FileName);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// ---- files ------------------------------------------------------------------------------------

void TModelingCenter::LoadFromFile(const std::string& FileName)
{
    // The name is kept only after a successful read, so a failing file leaves the previous name.
    ReadSettingsFile(FileName);
    FSettingsFileName = FileName;
    RefreshAll();
}

void TModelingCenter::SaveToFile(const std::string& FileName)
{
    WriteSettingsFile(FileName);
    FSettingsFileName = FileName;
}

void TModelingCenter::WriteSettingsFile(const std::string& FileName)
{
    KX_ASSERT(FModel != nullptr, "Modeling center has no model");
    // The old file stays until the new one is completely on disk.
    TSafeFileWriter file(FileName);
    WriteFileHeader(file.Stream());
    // WriteToStream writes this block header again, so the file holds it twice; ReadSettingsFile
    // reads both, in the same order.
    WriteBlockHeader(kModelFileBlockID, kModelFileBlockVersion, file.Stream());
    WriteToStream(file.Stream());
    file.Commit();
}

void TModelingCenter::ReadSettingsFile(const std::string& FileName)
{
    // Version 1 is the old text format and version 2 the tagged binary one.
    switch (GetModelSettingsFileVersion(FileName)) {
        case 1:
            ReadLegacyTextFile(FileName);
            break;
        case 2: {
            const std::unique_ptr<TFileStream> file = OpenTaggedFile(FileName);
            ReadBlockHeader(kModelFileBlockID, kModelFileBlockVersion, *file);
            // A settings file never carries fit data.
            ReadFromStream(*file, false);
            break;
        }
        default:
            ThrowUnknownFormat(FileName);
    }
}

void TModelingCenter::ReadLegacyTextFile(const std::string& FileName)
{
    const TOwnModelChange own(*this);
    std::vector<std::string> lines = ReadTextLines(FileName);
    // Old text files have no section header; one is put in front so their key=value lines read as
    // section "Settings".
    lines.insert(lines.begin(), "[Settings]");
    const TIniStore ini(lines);
    // Model index 0 must be the viscoelastic model, as the assert below checks.
    AssignNewModel(0);
    auto* visco = dynamic_cast<TViscoModelForm*>(FModel.get());
    KX_ASSERT(visco != nullptr, "The viscoelastic model is not registered first");
    visco->ReadSettingsFromVersion1(ini, "Settings");
    FFitOnlyMarkedRows = ini.ReadBool("Settings", "UseOnlySelectedData", false);
    // The model is tied to the document only after its settings were read.
    FModel->Initialize(&FGridData);
}

// ---- streams -----------------------------------------------------------------------------------

void TModelingCenter::WriteToStream(TStream& Stream)
{
    WriteBlockHeader(kModelFileBlockID, kModelFileBlockVersion, Stream);
    WriteModelSettingsToStream(Stream);
}

void TModelingCenter::ReadFromStream(TStream& Stream, bool IncludeFitData)
{
    ReadBlockHeader(kModelFileBlockID, kModelFileBlockVersion, Stream);
    ReadModelSettingsFromStream(Stream, false);
    if (IncludeFitData) ReadModelFitDataFromStream(Stream);
}

// The field order must match ReadModelSettingsFromStream: settings, model, x limits,
// range-constraint flag, chi-squared flag, plot x column ID, then chart properties.
void TModelingCenter::WriteModelSettingsToStream(TStream& Stream)
{
    KX_ASSERT(FModel != nullptr, "Modeling center has no model");
    WriteBlockHeader(kModelSettingsBlockID, kModelSettingsBlockVersion, Stream);
    FSettings->WriteSettingsToStream(Stream);
    FModel->SaveToStream(Stream);
    WriteBoolean(FLimitXValues, Stream);
    WriteDouble(FLeftXLimit, Stream);
    WriteDouble(FRightXLimit, Stream);
    WriteBoolean(FUseRangeAsFitConstraints, Stream);
    WriteBoolean(StoreChiSqr(), Stream);
    ForgetStalePlotXCol();
    if (FPlotXCol != nullptr) {
        WriteColumnID(FPlotXCol->CreationID(), Stream);
    } else {
        // Written when there is no plot x column, so the reader always finds an ID in this place.
        WriteColumnID(TColumnID{0.0, -1}, Stream);
    }
    FPlot->WriteChartPropertiesToStream(Stream);
}

void TModelingCenter::ReadModelSettingsFromStream(TStream& Stream, bool IncludeXLimits)
{
    const TOwnModelChange own(*this);
    const std::uint16_t version = ReadBlockHeader(kModelSettingsBlockID, kModelSettingsBlockVersion, Stream);
    FSettings->ReadSettingsFromStream(Stream);
    // Options are clamped right after reading, before any model is built from them.
    ClampOptions();
    const std::uint16_t blockID = ReadWord(Stream);
    const std::int32_t index = ModelIndexOfBlockID(blockID);
    // An unknown model block ID aborts the read before any model is replaced.
    if (index < 0) throw EFileParserException("Unknown model block id " + std::to_string(blockID));
    AssignNewModel(index);
    FModel->ReadFromStream(Stream);
    // The settings read anew rebuild the model's lists: bind the columns
    // for what is included now.
    FModel->Initialize(&FGridData);
    if (version >= 2) {
        const bool limit = ReadBoolean(Stream);
        const double left = ReadDouble(Stream);
        const double right = ReadDouble(Stream);
        // The limits are always read so the stream stays aligned; IncludeXLimits only decides
        // whether they are used.
        if (IncludeXLimits) {
            FLimitXValues = limit;
            FLeftXLimit = left;
            FRightXLimit = right;
        }
    }
    if (version >= 3) {
        FUseRangeAsFitConstraints = ReadBoolean(Stream);
        FStoreChiSqr = ReadBoolean(Stream);
        FModel->SetStoreVectorChiSqr(FStoreChiSqr);
    }
    if (version >= 4) {
        const TColumnID id = ReadColumnID(Stream);
        // Only a column found in the current document replaces the plot x column; otherwise the
        // previous one stays.
        if (TDataColumn* col = FGridData.DataColumns().GetColumnByID(id, true)) FPlotXCol = col;
        FPlot->ReadChartPropertiesFromStream(Stream);
    }
    ApplyXLimitsToPlot();
    RefreshAll();
}

void TModelingCenter::WriteModelFitDataToStream(TStream& Stream)
{
    WriteBlockHeader(kModelFitDataBlockID, kModelFitDataBlockVersion, Stream);
    // A count, then one 8-byte record per row, the fit result, the plot flag, and the x limits
    // only while limits are on.
    WriteInteger(static_cast<std::int32_t>(FRowsToFit.size()), Stream);
    for (const TParamFitRow& row : FRowsToFit) {
        WriteInteger(row.DataRow, Stream);
        WriteBoolean(row.DoGridSearch, Stream);
        const std::uint8_t padding[3] = {0, 0, 0};
        Stream.Write(padding, sizeof padding);
    }
    WriteInteger(static_cast<std::int32_t>(FFitResult), Stream);
    WriteBoolean(FPlotValid, Stream);
    WriteBoolean(FLimitXValues, Stream);
    if (FLimitXValues) {
        WriteDouble(FLeftXLimit, Stream);
        WriteDouble(FRightXLimit, Stream);
    }
    WriteBoolean(FOptions.HideStdDevIfMoreThanOne, Stream);
}

void TModelingCenter::ReadModelFitDataFromStream(TStream& Stream)
{
    const TOwnModelChange own(*this);
    KX_ASSERT(FModel != nullptr, "Modeling center has no model");
    const std::uint16_t version = ReadBlockHeader(kModelFitDataBlockID, kModelFitDataBlockVersion, Stream);
    const std::int32_t rowCount = FGridData.DataColumns().RowCount();
    const std::int32_t n = ReadInteger(Stream);
    // The count must lie between 0 and the document's row count.
    KX_ASSERT(n >= 0 && n <= rowCount, "More rows to fit than the data has");
    // 100 rows need 800 bytes; a count larger than the stream holds fails here, before any row is
    // read.
    Stream.RequireAvailable(static_cast<std::int64_t>(n) * kFitRowRecordSize);
    TParamFitRows rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        TParamFitRow row;
        row.DataRow = ReadInteger(Stream);
        row.DoGridSearch = ReadByte(Stream) != 0;
        Stream.Skip(3);
        // A row outside the document would be read by the fit analysis.
        KX_ASSERT(row.DataRow >= 1 && row.DataRow <= rowCount, "A row to fit is outside the data");
        rows.push_back(row);
    }
    const std::int32_t result = ReadInteger(Stream);
    // A result outside the known range becomes fprNone: a stored 99 reads as no result.
    FFitResult = result >= 0 && result <= static_cast<std::int32_t>(TFitProgressResult::fprCancel) ? static_cast<TFitProgressResult>(result)
                                                                                                   : TFitProgressResult::fprNone;
    FPlotValid = ReadBoolean(Stream);
    FLimitXValues = ReadBoolean(Stream);
    if (FLimitXValues) {
        FLeftXLimit = ReadDouble(Stream);
        FRightXLimit = ReadDouble(Stream);
    }
    // Blocks of version 1 lack the flag, so the current option stays.
    if (version >= 2) FOptions.HideStdDevIfMoreThanOne = ReadBoolean(Stream);
    // The rows are kept only after the whole block was read.
    FRowsToFit = std::move(rows);
    FModel->FindInAndOutCols();
    ApplyXLimitsToPlot();
    // Fit curves are shown only when the stored plot was valid.
    FFitSeriesVisible = FPlotValid;
    RefreshAll();
    RebuildVectorPlot();
    // Without rows the analysis keeps its previous state.
    if (!FRowsToFit.empty()) FAnalysis.Rebuild(*FModel, FRowsToFit, FPlotXCol, StdDevHidden());
}

void TModelingCenter::WriteModelSettingsToGridData()
{
    TMemoryStream stream;
    // The settings are serialised into memory and handed to the document as bytes.
    WriteModelSettingsToStream(stream);
    FGridData.SetModelSettings(stream.TakeBytes());
    // The document carries them now and tracks the change itself.
    SetNotModifiedModelSettings();
}

}  // namespace kelvix
