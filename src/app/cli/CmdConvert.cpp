// kelvix-cli convert: any readable file to a data file of this program.

#include <filesystem>
#include <iostream>

#include "app/cli/CliArgs.h"
#include "app/cli/CliDocuments.h"
#include "app/cli/Commands.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"

namespace kelvix::cli {

const char* const kConvertHelp =
    "Usage: kelvix-cli convert IN OUT.ktd [--text] [--document N] [--no-split]\n"
    "\n"
    "Writes the document that opening IN gives as a data file (binary, or the\n"
    "text form with --text). When IN gives several documents (one per sensor),\n"
    "--document N chooses one (1-based); --no-split keeps all sensors in one.\n"
    "Nothing is written when IN cannot be read.\n";

int RunConvert(const std::vector<std::string>& rawArgs)
{
    const TArgs args(rawArgs, {"--document"}, {"--text", "--no-split", "--help"});
    if (args.Flag("--help")) {
        std::cout << kConvertHelp;
        return 0;
    }
    if (args.Positional().size() != 2) throw EUsage("convert needs an input and an output file");
    const std::string in = args.Positional()[0];
    const std::string out = args.Positional()[1];
    if (!SameText(ExtractFileExt(out), ".ktd")) throw EUsage("the output file must end in .ktd");
    auto docs = OpenDocuments(in, !args.Flag("--no-split"));
    std::size_t index = 0;
    if (const auto choice = args.Value("--document")) {
        const auto n = args.Integer("--document", 1, 1, static_cast<std::int64_t>(docs.size()));
        index = static_cast<std::size_t>(n - 1);
    } else if (docs.size() > 1) {
        throw EUsage("\"" + in + "\" gives " + std::to_string(docs.size()) +
                     " documents, one per sensor: choose one with --document N, or keep them together with --no-split");
    }
    TGridData& doc = *docs[index];
    doc.SetFileName(std::filesystem::absolute(out).string());
    doc.SetFileFormat({TKFileType::kftKelvixData, args.Flag("--text") ? 1 : 2});
    if (!doc.SaveData(nullptr, doc.FileFormat().Version)) throw Exception("Could not save file \"" + out + "\"");
    return 0;
}

}  // namespace kelvix::cli
