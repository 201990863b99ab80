// Model settings files, the payload of data documents and the modelling
// part of complete-modelling files, written and read back through real
// files in a temporary folder.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/Errors.h"
#include "core/stream/Stream.h"
#include "core/stream/TaggedStream.h"
#include "modelcenter/CenterTestSupport.h"
#include "support/WriteFaults.h"

namespace kelvix::testing {
namespace {

// Fixture over a six-row film, Time 60 to 360 s, shared by every centre a test creates.
class ModelFiles : public CenterTest {
protected:
    ModelFiles() { BuildFilm(Grid, 6); }

    // Each call makes a fresh centre over the same Grid, so one centre can write and another read
    // back.
    std::unique_ptr<TModelingCenter> NewCenter()
    {
        auto center = std::make_unique<TModelingCenter>(Grid, nullptr);
        return center;
    }

    void WriteText(const std::string& File, const std::string& Text)
    {
        // Binary mode writes the texts' '\r\n' line ends unchanged on any platform.
        std::ofstream out(File, std::ios::binary);
        out << Text;
    }

    TGridData Grid;
};

// Parameterised over the four registered model indices 0 to 3.
class ModelFilesPerModel : public ModelFiles, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ModelFilesPerModel, SettingsFileReopensWithTheModelThatWroteIt)
{
    const std::int32_t index = GetParam();
    const std::string file = Path("settings.kms");
    {
        auto center = NewCenter();
        center->CreateNewModel(index);
        ASSERT_EQ(center->ModelIndex(), index);
        center->SetUseRangeAsFitConstraints(true);
        center->SaveToFile(file);
        EXPECT_EQ(center->SettingsFileName(), file);
    }
    // The file alone reports the model index, without any centre.
    EXPECT_EQ(GetModelSettingsModelIndex(file), index);

    // A centre with another model takes the file's.
    auto center = NewCenter();
    // Starts from a different model, 1 when testing 0 and 0 otherwise, so a pass shows the model
    // came from the file.
    center->CreateNewModel(index == 0 ? 1 : 0);
    center->LoadFromFile(file);
    EXPECT_EQ(center->ModelIndex(), index);
    ASSERT_NE(center->Model(), nullptr);
    // The loaded model's stream block id must match the registry entry of the same index.
    EXPECT_EQ(center->Model()->StreamBlockID(), kRegisteredModels[static_cast<std::size_t>(index)].StreamBlockID);
    EXPECT_TRUE(center->UseRangeAsFitConstraints());
    EXPECT_EQ(center->SettingsFileName(), file);
}

INSTANTIATE_TEST_SUITE_P(AllModels, ModelFilesPerModel, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<std::int32_t>& param) {
                             // The test name suffix is the model's short name with spaces as
                             // underscores, for example Extended_viscoelastic.
                             std::string name = ModelShortName(param.param);
                             for (char& c : name) {
                                 if (c == ' ') c = '_';
                             }
                             return name;
                         });

// A model settings file cut short by a full disk could not be opened again;
// the previous file, and the centre's file name, stay as they were.
TEST_F(ModelFiles, AFailedSettingsSaveKeepsThePreviousFile)
{
    const auto readAll = [](const std::string& File) {
        // Reads the whole file as bytes; a missing file reads as an empty string.
        std::ifstream in(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto filesInDir = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir)) names.push_back(entry.path().filename().string());
        // Sorted, so the comparison does not depend on directory order and any extra file left by
        // a failed save shows up.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string file = Path("settings.kms");
    auto center = NewCenter();
    center->CreateNewModel(1);
    center->SaveToFile(file);
    const std::string before = readAll(file);
    // Changed after the first save, so a save that went through would differ from before.
    center->SetXLimits(true, 120, 300);
    std::int64_t writes = 0;
    std::int64_t bytes = 0;
    {
        const TWriteFaults counting;
        center->SaveToFile(Path("counted.kms"));
        // The TWriteFaults object's write and byte counts for one whole save set the range
        // ForEachWriteFault works through.
        writes = counting.Writes();
        bytes = counting.Bytes();
    }
    ASSERT_GT(writes, 3);
    std::filesystem::remove(Path("counted.kms"));
    // After this save the centre's file name is earlier.kms. A failing save to settings.kms must
    // leave the name there rather than switch it.
    center->SaveToFile(Path("earlier.kms"));
    // Taken after counted.kms is removed: every failed save must leave exactly these files.
    const std::vector<std::string> files = filesInDir();
    ForEachWriteFault(writes, bytes, [&] {
        EXPECT_THROW_TEXT(center->SaveToFile(file), EWriteError, kInjectedWriteError);
        EXPECT_EQ(readAll(file), before);
        EXPECT_EQ(filesInDir(), files);
        EXPECT_EQ(center->SettingsFileName(), Path("earlier.kms"));
    });
    // A fresh centre shows the file still holds the first save: model 1 and no x-limits, since
    // SetXLimits came after that save.
    auto reopened = NewCenter();
    reopened->LoadFromFile(file);
    EXPECT_EQ(reopened->ModelIndex(), 1);
    EXPECT_FALSE(reopened->LimitXValues());
}

TEST_F(ModelFiles, RegistryNamesIndicesAndDefaultFiles)
{
    ASSERT_EQ(ModelRegistryCount(), 4);
    EXPECT_EQ(ModelShortName(0), "Viscoelastic");
    EXPECT_EQ(ModelShortName(1), "Extended viscoelastic");
    EXPECT_EQ(ModelShortName(2), "Kinetics");
    EXPECT_EQ(ModelShortName(3), "User");
    // Block ids 1000, 1001, 1010 and 1020 map to indices 0 to 3; an id that no model has gives -1.
    EXPECT_EQ(ModelIndexOfBlockID(1000), 0);
    EXPECT_EQ(ModelIndexOfBlockID(1001), 1);
    EXPECT_EQ(ModelIndexOfBlockID(1010), 2);
    EXPECT_EQ(ModelIndexOfBlockID(1020), 3);
    EXPECT_EQ(ModelIndexOfBlockID(999), -1);
    for (std::int32_t i = 0; i < ModelRegistryCount(); ++i) {
        const auto model = CreateRegisteredModel(i);
        EXPECT_EQ(ModelIndexOf(*model), i);
    }
    // Built from the defaults folder the fixture set and the model's short name.
    EXPECT_EQ(DefaultModelSettingsFileName(0), (Dir / "defaults" / "Default Viscoelastic model settings.kms").string());
    // Index 4 equals the registry count, one past the last model.
    EXPECT_THROW(CreateRegisteredModel(4), Exception);
}

TEST_F(ModelFiles, UnknownFileFormats)
{
    const std::string wrongExt = Path("settings.txt");
    WriteText(wrongExt, "Created by Kelvix\r\n");
    const std::string garbage = Path("garbage.kms");
    WriteText(garbage, "no settings here\r\n");
    const std::string missing = Path("missing.kms");
    const std::string truncated = Path("truncated.kms");
    WriteText(truncated, "Created by Kelvix\r\n");
    // The probe gives the same message for the wrong extension, for text without the expected
    // content, for a missing file and for a file holding only its first line.
    for (const std::string& file : {wrongExt, garbage, missing, truncated}) {
        EXPECT_THROW_TEXT(GetModelSettingsModelIndex(file), Exception, "The file \"" + file + "\" has an unknown file format");
    }
    // truncated.kms is left out here because loading it raises a different error, checked below.
    for (const std::string& file : {wrongExt, garbage, missing}) {
        auto center = NewCenter();
        EXPECT_THROW_TEXT(center->LoadFromFile(file), Exception, "The file \"" + file + "\" has an unknown file format");
    }
    // A binary file cut short raises the stream's own error.
    auto center = NewCenter();
    EXPECT_THROW(center->LoadFromFile(truncated), Exception);
}

TEST_F(ModelFiles, BinaryFileOfAnUnknownModelIsNoTextFile)
{
    // The model block id 999 belongs to no registered model: the file must
    // not be taken for an old text file (index -1).
    TMemoryStream block;
    // Hand-built file: two file block headers and a version 4 settings block with default
    // settings, then 999 where the model's block id goes.
    WriteBlockHeader(kModelFileBlockID, 1, block);
    WriteBlockHeader(kModelFileBlockID, 1, block);
    WriteBlockHeader(kModelSettingsBlockID, 4, block);
    TSettings settings;
    settings.WriteSettingsToStream(block);
    WriteWord(999, block);
    const std::string file = Path("alien.kms");
    {
        // The tagged file comes first, then the raw block bytes.
        auto out = CreateTaggedFile(file);
        const auto bytes = block.TakeBytes();
        out->Write(bytes.data(), bytes.size());
        out->Close();
    }
    EXPECT_THROW_TEXT(GetModelSettingsModelIndex(file), Exception, "The file \"" + file + "\" has an unknown file format");
}

TEST_F(ModelFiles, TooNewSettingsBlockVersion)
{
    auto center = NewCenter();
    center->CreateNewModel(0);
    TMemoryStream stream;
    center->WriteModelSettingsToStream(stream);
    std::vector<std::uint8_t> bytes = stream.TakeBytes();
    // The block's version word follows its id.
    bytes[2] = 5;
    TMemoryStream tooNew(bytes);
    EXPECT_THROW_TEXT(center->ReadModelSettingsFromStream(tooNew, true), EFileParserException, "Unimplemented version");

    const std::string file = Path("new.kms");
    {
        auto out = CreateTaggedFile(file);
        // The same altered bytes wrapped in two file block headers, so the refusal is also checked
        // on the file load path.
        WriteBlockHeader(kModelFileBlockID, 1, *out);
        WriteBlockHeader(kModelFileBlockID, 1, *out);
        out->Write(bytes.data(), bytes.size());
        out->Close();
    }
    EXPECT_THROW_TEXT(center->LoadFromFile(file), EFileParserException, "Unimplemented version");
}

TEST_F(ModelFiles, LegacyTextFileGivesTheViscoelasticModelAndMarkedRows)
{
    const std::string file = Path("old.kms");
    // Plain key=value text is read as the legacy format. The probe gives -1, loading switches the
    // centre from model 2 to model 0, and UseOnlySelectedData=1 turns on fitting only marked rows.
    WriteText(file, "UseOnlySelectedData=1\r\nSomething=2\r\n");
    EXPECT_EQ(GetModelSettingsModelIndex(file), -1);
    auto center = NewCenter();
    center->CreateNewModel(2);
    center->LoadFromFile(file);
    EXPECT_EQ(center->ModelIndex(), 0);
    EXPECT_TRUE(center->FitOnlyMarkedRows());
}

TEST_F(ModelFiles, PayloadCarriesModelXLimitsAndPlotColumn)
{
    {
        auto center = NewCenter();
        center->CreateNewModel(1);
        center->SetPlotXCol(Col(Grid, "F3"));
        center->SetXLimits(true, 120, 300);
        center->SetStoreChiSqr(true);
        ASSERT_TRUE(center->ModelSettingsModified());
        // Writing into the grid clears the centre's modified flag and sets the grid's
        // ModelSettingsChanged.
        center->WriteModelSettingsToGridData();
        EXPECT_FALSE(center->ModelSettingsModified());
    }
    ASSERT_FALSE(Grid.ModelSettings().empty());
    EXPECT_TRUE(Grid.ModelSettingsChanged());
    auto center = NewCenter();
    // -1 makes the new centre take its model from the grid's payload. The payload brings model 1,
    // F3 as plot x, limits 120 to 300 and the chi-square flag, and leaves the centre unmodified.
    center->CreateNewModel(-1);
    EXPECT_EQ(center->ModelIndex(), 1);
    EXPECT_EQ(center->PlotXCol(), Col(Grid, "F3"));
    EXPECT_TRUE(center->LimitXValues());
    EXPECT_EQ(center->LeftXLimit(), 120);
    EXPECT_EQ(center->RightXLimit(), 300);
    EXPECT_TRUE(center->StoreChiSqr());
    EXPECT_FALSE(center->Modified());
}

TEST_F(ModelFiles, FitDataBlockRoundTripAndRowCountCheck)
{
    auto center = NewCenter();
    center->CreateNewModel(0);
    // gioAllRows with limits 100 to 400 s: rows at 120, 180, 240, 300 and 360 s lie inside, while
    // row 1 at 60 s does not.
    center->Options().GridIncrOption = gioAllRows;
    center->SetXLimits(true, 100, 400);
    // Rows 2..6 lie at 120..360 s.
    EXPECT_EQ(center->BuildRowsToFit().size(), 5u);

    TMemoryStream fitData;
    center->WriteModelFitDataToStream(fitData);
    // Rewound before reading; the reader is a separate centre with its own model 0.
    fitData.Seek(0);
    auto reader = NewCenter();
    reader->CreateNewModel(0);
    reader->ReadModelFitDataFromStream(fitData);
    EXPECT_TRUE(reader->LimitXValues());
    EXPECT_EQ(reader->LeftXLimit(), 100);
    EXPECT_EQ(reader->RightXLimit(), 400);

    // A block that claims more rows than the document has.
    TMemoryStream tooMany;
    // A version 2 block whose count of 7 rows, each followed by two integers, is more than the
    // grid's six rows.
    WriteBlockHeader(kModelFitDataBlockID, 2, tooMany);
    WriteInteger(7, tooMany);
    for (std::int32_t i = 1; i <= 7; ++i) {
        WriteInteger(1, tooMany);
        WriteInteger(0, tooMany);
    }
    tooMany.Seek(0);
    EXPECT_THROW(reader->ReadModelFitDataFromStream(tooMany), EAssertionFailed);

    // A count the bytes left cannot hold.
    TMemoryStream truncated;
    // Claims 5 rows but ends right after the count, so reading runs out of bytes.
    WriteBlockHeader(kModelFitDataBlockID, 2, truncated);
    WriteInteger(5, truncated);
    truncated.Seek(0);
    EXPECT_THROW(reader->ReadModelFitDataFromStream(truncated), EReadError);
}

TEST_F(ModelFiles, FitDataRowOutsideTheDocumentIsRefused)
{
    // The fit analysis reads the rows to fit from the document.
    auto reader = NewCenter();
    reader->CreateNewModel(0);
    // A row outside the document.
    TMemoryStream outside;
    // Count 1, then data row 99, two integers and three booleans, far beyond the grid's six rows.
    WriteBlockHeader(kModelFitDataBlockID, 2, outside);
    WriteInteger(1, outside);
    WriteInteger(99, outside);
    WriteInteger(0, outside);
    WriteInteger(1, outside);
    WriteBoolean(true, outside);
    WriteBoolean(false, outside);
    WriteBoolean(true, outside);
    outside.Seek(0);
    EXPECT_THROW(reader->ReadModelFitDataFromStream(outside), EAssertionFailed);
}

TEST_F(ModelFiles, SaveChiSqrFlagSurvivesWithoutParameterColumns)
{
    // No parameter has an out-column yet, so the model itself reports no
    // chi-square column wanted; the user's choice must still be kept.
    {
        auto center = NewCenter();
        center->CreateNewModel(0);
        center->SetStoreChiSqr(true);
        center->WriteModelSettingsToGridData();
    }
    auto center = NewCenter();
    center->CreateNewModel(-1);
    EXPECT_TRUE(center->StoreChiSqr());
}

TEST_F(ModelFiles, OlderSettingsBlockVersionsRead)
{
    auto writer = NewCenter();
    writer->CreateNewModel(2);
    // Each block is built in the layout of its version. Version 1 ends after the model, 2 adds the
    // x-limit flag and two limits, and 3 adds the range-as-constraints and chi-square flags.
    for (std::uint16_t version = 1; version <= 3; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        TMemoryStream block;
        WriteBlockHeader(kModelSettingsBlockID, version, block);
        writer->Settings().WriteSettingsToStream(block);
        writer->Model()->SaveToStream(block);
        if (version >= 2) {
            WriteBoolean(true, block);
            WriteDouble(10, block);
            WriteDouble(20, block);
        }
        if (version >= 3) {
            WriteBoolean(true, block);
            WriteBoolean(true, block);
        }
        block.Seek(0);
        auto reader = NewCenter();
        reader->CreateNewModel(0);
        reader->ReadModelSettingsFromStream(block, true);
        // Nothing left over shows the reader took exactly the fields of that version.
        EXPECT_EQ(block.Remaining(), 0);
        EXPECT_EQ(reader->ModelIndex(), 2);
        EXPECT_EQ(reader->LimitXValues(), version >= 2);
        EXPECT_EQ(reader->RightXLimit(), version >= 2 ? 20 : 0);
        EXPECT_EQ(reader->UseRangeAsFitConstraints(), version >= 3);
        EXPECT_EQ(reader->StoreChiSqr(), version >= 3);
        // No x column before version 4: the independent variable's.
        EXPECT_EQ(reader->PlotXCol(), Col(Grid, "Time"));
    }
    // Fit data of version 1 ends before the standard-deviation flag.
    auto reader = NewCenter();
    reader->CreateNewModel(0);
    reader->Options().HideStdDevIfMoreThanOne = false;
    TMemoryStream fitData;
    // Version 1 fit data: count 1, data row 2, two integers and two booleans.
    // HideStdDevIfMoreThanOne was set false first and must stay so.
    WriteBlockHeader(kModelFitDataBlockID, 1, fitData);
    WriteInteger(1, fitData);
    WriteInteger(2, fitData);
    WriteInteger(1, fitData);
    WriteInteger(1, fitData);
    WriteBoolean(true, fitData);
    WriteBoolean(false, fitData);
    fitData.Seek(0);
    reader->ReadModelFitDataFromStream(fitData);
    EXPECT_EQ(fitData.Remaining(), 0);
    ASSERT_EQ(reader->RowsToFit().size(), 1u);
    EXPECT_EQ(reader->RowsToFit().front().DataRow, 2);
    EXPECT_TRUE(reader->RowsToFit().front().DoGridSearch);
    EXPECT_FALSE(reader->Options().HideStdDevIfMoreThanOne);
}

TEST_F(ModelFiles, DefaultParametersAndSaveAsDefault)
{
    auto center = NewCenter();
    center->CreateNewModel(2);
    // The first model of a kind writes its default file.
    const std::string defaults = DefaultModelSettingsFileName(2);
    EXPECT_TRUE(std::filesystem::exists(defaults));
    std::filesystem::remove(defaults);
    // With the file gone, loading defaults fails and names the expected path.
    EXPECT_THROW_TEXT(center->LoadDefaultParameters(), Exception, "Could not find the default file \"" + defaults + "\"");
    center->SetUseRangeAsFitConstraints(true);
    // Rewrites the default file. A new centre of model 2 then takes the flag at creation, before
    // any explicit load.
    center->SaveCurrentSettingsAsDefault();
    auto other = NewCenter();
    other->CreateNewModel(2);
    EXPECT_TRUE(other->UseRangeAsFitConstraints());
    other->SetUseRangeAsFitConstraints(false);
    // Loading defaults brings back the saved flag and counts as a change to the model settings.
    other->LoadDefaultParameters();
    EXPECT_TRUE(other->UseRangeAsFitConstraints());
    EXPECT_TRUE(other->ModelSettingsModified());
}

}  // namespace
}  // namespace kelvix::testing
