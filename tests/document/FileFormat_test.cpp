/*
 * Checks how the kind and version of a file are found. GetFileFormat uses the bytes the file
 * starts with together with its extension; GetPlotFileVersion and GetModelSettingsFileVersion do
 * the same for plot and model-settings files. Each case is written to the test folder and checked,
 * and the format cases are removed again. Missing files and a folder give version -1.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "core/stream/TaggedStream.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

class FileFormatTest : public DocumentTest {};

// The binary header of this program with a chosen identifier, then filler bytes.
std::string KelvixBinaryStart(std::int32_t id)
{
    TBytes b;
    b.Raw("Created by Kelvix\r\n").I32(id).Raw("rest");
    return std::string(b.Data().begin(), b.Data().end());
}

// The same layout with the acquisition header text.
std::string AcquisitionBinaryStart(std::int32_t id)
{
    TBytes b;
    b.Raw("Created by Kavel\r\n").I32(id).Raw("rest");
    return std::string(b.Data().begin(), b.Data().end());
}

TEST_F(FileFormatTest, DetectionByContentAndExtension)
{
    const std::string ourText = "Created by Kelvix\r\nTime : x\r\n \r\nChanged by Kelvix at now\r\n--Data--\r\n";
    const std::string acqTextChanged = "Kavel data file 1.0\r\nStart\r\n \r\nChanged by Kelvix at now\r\n";
    const std::string acqText = "Kavel data file 1.0\r\nStart time: 2020\r\n--Data--\r\nF:1 (Hz)\r\n";
    // The marker starts 541 bytes in, after the 21-byte first line and 520 fillers, and a .ktd
    // file of this kind is still reported unknown.
    const std::string farChanged = "Kavel data file 1.0\r\n" + std::string(520, 'x') + "Changed by Kelvix at ";
    // Version -1 means no format was recognised. The extension also decides the type: .~td and no
    // extension count as temporary data, .ktp is unknown even with our header, and .txt, .csv,
    // .tsv and .xlsx are foreign tables whatever they hold.
    struct TCase {
        const char* File;
        std::string Bytes;
        TKFileType Type;
        std::int32_t Version;
    } cases[] = {
        {"a.ktd", KelvixBinaryStart(kKelvixFileID), TKFileType::kftKelvixData, 2},
        {"a.KTD", KelvixBinaryStart(kKelvixFileID), TKFileType::kftKelvixData, 2},
        {"a.~td", KelvixBinaryStart(kKelvixFileID), TKFileType::kftKelvixTempData, 2},
        {"noext", KelvixBinaryStart(kKelvixFileID), TKFileType::kftKelvixTempData, 2},
        {"a.ktp", KelvixBinaryStart(kKelvixFileID), TKFileType::kftUnknown, 2},
        // The header with another identifier is a text file of ours.
        {"b.ktd", KelvixBinaryStart(kKelvixFileID + 1), TKFileType::kftKelvixData, 1},
        {"c.ktd", ourText, TKFileType::kftKelvixData, 1},
        // An acquisition text file saved by this program.
        {"d.ksd", acqTextChanged, TKFileType::kftUnknown, 1},
        {"d.ktd", acqTextChanged, TKFileType::kftKelvixData, 1},
        {"e.ktd", farChanged, TKFileType::kftUnknown, -1},
        {"f.ksd", AcquisitionBinaryStart(kAcquisitionFileID), TKFileType::kftKavelData, 2},
        {"f.KSOD", AcquisitionBinaryStart(kAcquisitionFileID), TKFileType::kftKavelData, 2},
        {"g.ksd", AcquisitionBinaryStart(kAcquisitionFileID + 1), TKFileType::kftUnknown, -1},
        {"h.ksd", acqText, TKFileType::kftKavelData, 1},
        // Other instruments' exports go by their extension, whatever they hold.
        {"h.txt", acqText, TKFileType::kftForeignTable, 1},
        {"m.CSV", "", TKFileType::kftForeignTable, 1},
        {"m.tsv", KelvixBinaryStart(kKelvixFileID), TKFileType::kftForeignTable, 1},
        {"m.Xlsx", "PK", TKFileType::kftForeignTable, 2},
        {"i.ksd", " Kavel data file 1.0\r\n", TKFileType::kftKavelData, 1},
        {"j.ksd", "    Kavel data file 1.0\r\n", TKFileType::kftUnknown, -1},  // beyond the first 18 bytes
        {"k.ktd", "Created by Kelvix\r\n", TKFileType::kftUnknown, -1},       // too short for the identifier
        {"l.ksd", "", TKFileType::kftUnknown, -1},
    };
    // Each file is removed after its check, so only one case file is on disk at a time.
    for (const TCase& c : cases) {
        WriteFile(Path(c.File), c.Bytes);
        const TKFileFormat f = GetFileFormat(Path(c.File));
        EXPECT_EQ(f.FileType, c.Type) << c.File;
        EXPECT_EQ(f.Version, c.Version) << c.File;
        std::filesystem::remove(Path(c.File));
    }
    const TKFileFormat missing = GetFileFormat(Path("missing.ktd"));
    EXPECT_EQ(missing.FileType, TKFileType::kftUnknown);
    EXPECT_EQ(missing.Version, -1);
    // A folder gives version -1; its type is not checked.
    const TKFileFormat folder = GetFileFormat(Dir.string());
    EXPECT_EQ(folder.Version, -1);
}

TEST_F(FileFormatTest, PlotAndModelSettingsChecks)
{
    // Plot version is 2 with our binary header, 1 with another identifier or with the marker
    // starting at 480, and -1 when it starts at 490. Model version is 2 with our header text, 1
    // with a Model= line, and -1 without the '=' or with a .kmd extension.
    struct TCase {
        const char* File;
        std::string Bytes;
        std::int32_t Plot;
        std::int32_t Model;
    } cases[] = {
        {"a.ktp", KelvixBinaryStart(kKelvixFileID), 2, -1},
        {"b.ktp", KelvixBinaryStart(7), 1, -1},
        {"c.ktp", std::string(480, ' ') + "Created by Kelvix", 1, -1},
        {"d.ktp", std::string(490, ' ') + "Created by Kelvix", -1, -1},
        {"e.kms", "Created by Kelvix\r\nA=1\r\n", 1, 2},
        {"f.KMS", "Model=Voigt\r\n", -1, 1},
        {"g.kms", "Model\r\nA=1\r\n", -1, -1},
        {"h.kmd", "Model=Voigt\r\n", -1, -1},
    };
    for (const TCase& c : cases) {
        WriteFile(Path(c.File), c.Bytes);
        EXPECT_EQ(GetPlotFileVersion(Path(c.File)), c.Plot) << c.File;
        EXPECT_EQ(GetModelSettingsFileVersion(Path(c.File)), c.Model) << c.File;
    }
    EXPECT_EQ(GetPlotFileVersion(Path("none.ktp")), -1);
    EXPECT_EQ(GetModelSettingsFileVersion(Path("none.kms")), -1);
}

}  // namespace
}  // namespace kelvix::testing
