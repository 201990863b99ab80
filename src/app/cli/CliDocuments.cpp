#include "app/cli/CliDocuments.h"

#include <filesystem>

#include "core/base/Errors.h"
#include "core/base/PromptService.h"
#include "core/document/DocumentServices.h"
#include "import/classic/AcquisitionReaders.h"

namespace kelvix::cli {

namespace {

// Messages the readers show become the command's error; questions take
// their default answers.
class TCollectingPrompts : public IPromptService {
public:
    TCollectingPrompts() { SetPrompts(this); }
    ~TCollectingPrompts() override { SetPrompts(nullptr); }
    TCollectingPrompts(const TCollectingPrompts&) = delete;
    TCollectingPrompts& operator=(const TCollectingPrompts&) = delete;

    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override
    {
        if (kind == TMessageKind::Error) Errors.push_back(text);
        switch (buttons) {
            case TMessageButtons::Ok: return TModalResult::Ok;
            case TMessageButtons::YesNo:
            case TMessageButtons::YesNoCancel: return TModalResult::Yes;
            case TMessageButtons::OkCancel: return TModalResult::Ok;
        }
        return TModalResult::Cancel;
    }
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}

    std::vector<std::string> Errors;
};

std::unique_ptr<TGridData> LoadOne(const std::string& fileName)
{
    TCollectingPrompts prompts;
    // The binary acquisition reader keeps what it could read of a damaged
    // file without a message; a batch tool must not pass that off as the file.
    auto& hook = DocumentHooks().LoadAcquisitionBinary;
    const auto reader = hook;
    bool complete = true;
    hook = [&reader, &complete](TGridData& doc, const std::string& name) {
        complete = reader(doc, name);
        return complete;
    };
    auto doc = std::make_unique<TGridData>();
    try {
        doc->LoadDataFile(fileName, "", false);
    } catch (...) {
        hook = reader;
        throw;
    }
    hook = reader;
    if (!prompts.Errors.empty()) throw Exception(prompts.Errors.front());
    if (!complete) throw Exception("\"" + fileName + "\" is damaged: only part of it could be read");
    return doc;
}

}  // namespace

std::string FileTypeName(TKFileType type)
{
    switch (type) {
        case TKFileType::kftKelvixData: return "kelvix_data";
        case TKFileType::kftKelvixTempData: return "kelvix_temp_data";
        case TKFileType::kftKelvixPlot: return "kelvix_plot";
        case TKFileType::kftKelvixModelSettings: return "kelvix_model_settings";
        case TKFileType::kftKelvixModelData: return "kelvix_model_data";
        case TKFileType::kftKavelData: return "kavel_data";
        case TKFileType::kftUnknown: return "unknown";
    }
    return "unknown";
}

std::vector<std::unique_ptr<TGridData>> OpenDocuments(const std::string& fileName, bool split)
{
    RegisterAcquisitionReaders();
    if (!std::filesystem::exists(fileName)) throw Exception("File \"" + fileName + "\" does not exist");
    std::vector<std::unique_ptr<TGridData>> docs;
    docs.push_back(LoadOne(fileName));
    const std::int32_t sensors = docs.front()->GetXtalCount();
    if (!split || sensors < 2 || docs.front()->FileFormat().FileType != TKFileType::kftKavelData) return docs;
    // As the document set does: the file is read once per sensor and each
    // copy keeps one sensor.
    docs.front()->RemoveOtherXtals(1);
    for (std::int32_t k = 2; k <= sensors; ++k) {
        docs.push_back(LoadOne(fileName));
        docs.back()->RemoveOtherXtals(k);
    }
    for (auto& d : docs) d->SetNotChanged();
    return docs;
}

}  // namespace kelvix::cli
