// Writes seeds for the block readers from a data file: the program's own
// column set, notes, settings store, grid clipboard payload and an empty
// plot file, the model settings of every model. Usage: kelvix_fuzz_seeds DATA.ktd CORPUSDIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FilerVariables.h"
#include "core/base/Clipboard.h"
#include "core/base/Errors.h"
#include "core/document/GridData.h"
#include "core/stream/TaggedStream.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"
#include "plot/chart/Chart.h"
#include "plot/data/PlotDefaults.h"
#include "plot/files/LegacyChartFile.h"
#include "plot/files/PlotFile.h"

namespace {

// Writes one seed file, creating the corpus subdirectory first; the subdirectory names match the
// names of the targets that read them.
void Put(const std::filesystem::path& dir, const std::vector<std::uint8_t>& bytes, const std::string& name = "written")
{
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace kelvix;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA.ktd CORPUSDIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[2];
    try {
        TGridData document;
        // Read with the same format descriptor that the ktd_binary target passes, so every seed
        // below comes from a document that reader accepts.
        document.ReadDataFile(argv[1], TKFileFormat{TKFileType::kftKelvixData, 2});
        {
            TMemoryStream s;
            document.DataColumns().WriteToStream(s);
            Put(corpus / "columns", s.Bytes());
        }
        {
            TMemoryStream s;
            document.Notes().WriteToStream(s);
            Put(corpus / "notes", s.Bytes());
        }
        {
            TMemoryStream s;
            // A store of one section holding a string, a float and a boolean value, so that the
            // settings target's ReadInteger, ReadFloat and ReadBool calls start from values that
            // parse.
            WriteSettingsToStream({"[Plot]", "Title=Film", "Width=3.5", "Visible=1"}, s);
            Put(corpus / "settings", s.Bytes());
        }
        {
            TMemoryStream s;
            TVariablesFiler filer;
            fuzz::TFilerVariables variables;
            // Registered exactly as the filer target does, so the seed's block matches the
            // variables the target reads.
            variables.AddTo(filer);
            filer.WriteToStream(s);
            Put(corpus / "filer", s.Bytes());
        }
        {
            TMemoryClipboard clipboard;
            // Copies go to an in-memory clipboard, from which the grid format is taken back as
            // bytes.
            SetClipboard(&clipboard);
            document.SelectAllGridData();
            document.CopySelectedGridValuesToClipboard();
            // The leading 0 makes the clipboard target treat the rest as the private grid payload
            // rather than pasted text.
            std::vector<std::uint8_t> payload{0};
            const std::vector<std::uint8_t> grid = clipboard.GetFormat(kGridClipboardFormat);
            payload.insert(payload.end(), grid.begin(), grid.end());
            Put(corpus / "clipboard", payload);
        }
        for (std::int32_t kind = 0; kind < 4; ++kind) {
            const std::string text = LegacyChartText(TFormPlotDefaults::BuildChart(kind));
            // The first byte is the template kind; the chart target reads an even first byte as a
            // template and an odd one as settings, so kinds 0 to 3 seed both sources.
            std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(kind)};
            bytes.insert(bytes.end(), text.begin(), text.end());
            Put(corpus / "chart", bytes, "template" + std::to_string(kind));
        }
        {
            TChart chart;
            TPlotExModel model(chart);
            const std::filesystem::path file = corpus / "plot.ktp";
            model.SaveToFile(file.string());
            std::ifstream in(file, std::ios::binary);
            // The leading 0 selects the .ktp branch of the ktp target; the file is read back whole
            // and removed, so only the prefixed copy stays in the corpus.
            std::vector<std::uint8_t> bytes{0};
            bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
            std::filesystem::remove(file);
            Put(corpus / "ktp", bytes);
        }
        // Model settings of every registered model, as a file (first byte 0)
        // and as the block a data file carries (1).
        for (std::int32_t index = 0; index < ModelRegistryCount(); ++index) {
            // A fresh centre per model, bound to the document read above, with plots disabled.
            TModelingCenter center(document, nullptr);
            center.SetPlotsEnabled(false);
            center.AssignNewModel(index);
            const std::filesystem::path file = corpus / "model.kms";
            center.SaveToFile(file.string());
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes{0};
            bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
            in.close();
            std::filesystem::remove(file);
            Put(corpus / "kms", bytes, "file-" + std::to_string(index));
            TMemoryStream block;
            center.WriteModelSettingsToStream(block);
            std::vector<std::uint8_t> payload{1};
            payload.insert(payload.end(), block.Bytes().begin(), block.Bytes().end());
            Put(corpus / "kms", payload, "block-" + std::to_string(index));
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
