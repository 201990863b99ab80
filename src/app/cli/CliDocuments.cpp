#include "app/cli/CliDocuments.h"

#include <filesystem>
#include <functional>
#include <map>

#include "app/cli/HeadlessWindowHost.h"
#include "core/base/Errors.h"
#include "core/base/PromptService.h"
#include "core/docset/DataConnection.h"
#include "core/docset/DataConnections.h"
#include "core/docset/DocSetSeams.h"
#include "core/document/DocumentServices.h"
#include "import/classic/AcquisitionReaders.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"
#include "plot/data/LegacyPlot.h"
#include "plot/data/LegacyPlotForm.h"
#include "plot/data/PlotContainer.h"
#include "plot/data/PlotData.h"

namespace kelvix::cli {

namespace {

// Messages the readers show become the command's error; the split question
// takes the command's answer, other questions their default answers.
class TCollectingPrompts : public IPromptService {
public:
    explicit TCollectingPrompts(bool split) : FSplit(split) { SetPrompts(this); }
    ~TCollectingPrompts() override { SetPrompts(nullptr); }
    TCollectingPrompts(const TCollectingPrompts&) = delete;
    TCollectingPrompts& operator=(const TCollectingPrompts&) = delete;

    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override
    {
        if (kind == TMessageKind::Error) Errors.push_back(text);
        if (kind == TMessageKind::Information) Information.push_back(text);
        if (text == kSplitKavelFileQuestion) return FSplit ? TModalResult::Yes : TModalResult::No;
        switch (buttons) {
            case TMessageButtons::Ok:
                return TModalResult::Ok;
            case TMessageButtons::YesNo:
            case TMessageButtons::YesNoCancel:
                return TModalResult::Yes;
            case TMessageButtons::OkCancel:
                return TModalResult::Ok;
        }
        return TModalResult::Cancel;
    }
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}

    std::vector<std::string> Errors;
    std::vector<std::string> Information;

private:
    bool FSplit;
};

// Puts the document preferences and the binary reader back when it ends.
class TScopedOpenSettings {
public:
    TScopedOpenSettings() : FPreferences(DocumentPreferences()), FReader(DocumentHooks().LoadAcquisitionBinary) {}
    ~TScopedOpenSettings()
    {
        DocumentPreferences() = FPreferences;
        DocumentHooks().LoadAcquisitionBinary = FReader;
    }
    TScopedOpenSettings(const TScopedOpenSettings&) = delete;
    TScopedOpenSettings& operator=(const TScopedOpenSettings&) = delete;

    const std::function<bool(TGridData&, const std::string&, IProgress*, std::string&)>& Reader() const { return FReader; }

private:
    TDocumentPreferences FPreferences;
    std::function<bool(TGridData&, const std::string&, IProgress*, std::string&)> FReader;
};

// The window of an older plot without a screen: the legacy plot logic
// builds and fills its chart with the built-in default look (no template
// file is read or written), so that it can be drawn.
class THeadlessLegacyPlotForm : public ILegacyPlotForm {
public:
    bool Initialize(TPlotData& Plot, TDataConnection&) override
    {
        FLogic = std::make_unique<TLegacyPlot>(Plot);
        FLogic->InitForm("");
        return true;
    }
    void Update() override
    {
        if (FLogic) FLogic->UpdateForm();
    }
    void UpdateName() override {}
    bool SaveChartToFile(const std::string& FileName) override { return FLogic && FLogic->SaveChartToFile(FileName); }
    bool SaveChartToStream(TStream& Stream) override { return FLogic && FLogic->SaveChartToStream(Stream); }
    TLegacyPlot* Logic() const { return FLogic.get(); }

private:
    std::unique_ptr<TLegacyPlot> FLogic;
};

// Per host and window: every opened file has a host of its own.
std::map<std::pair<const IWindowHost*, TWindowId>, std::unique_ptr<THeadlessLegacyPlotForm>>& HeadlessLegacyForms()
{
    static std::map<std::pair<const IWindowHost*, TWindowId>, std::unique_ptr<THeadlessLegacyPlotForm>> forms;
    return forms;
}

// Plot files open through the document set as in the program.
void RegisterPlotLayer()
{
    RegisterPlotContainers();
    RegisterLegacyPlots();
    LegacyPlotHooks().FormOf = [](IWindowHost& Host, TWindowId Form) -> ILegacyPlotForm* {
        auto& form = HeadlessLegacyForms()[{&Host, Form}];
        if (!form) form = std::make_unique<THeadlessLegacyPlotForm>();
        return form.get();
    };
}

// Complete-modelling files (".kmd") open with their model, as in the
// program; the centre has no window here, so it keeps its plots empty.
void RegisterModelLayer()
{
    TDocSetHooks& seams = DocSetHooks();
    seams.CreateModelingCenter = [](TDataConnection& Owner) -> std::unique_ptr<IModelingCenter> {
        KX_ASSERT(Owner.GridData() != nullptr, "Data document is not assigned");
        auto center = std::make_unique<TModelingCenter>(*Owner.GridData(), &Owner);
        center->SetPlotsEnabled(false);
        return center;
    };
    seams.GetModelSettingsModelIndex = [](const std::string& FileName) { return GetModelSettingsModelIndex(FileName); };
}

}  // namespace

TOpenedDocuments::TOpenedDocuments() = default;
TOpenedDocuments::TOpenedDocuments(TOpenedDocuments&&) noexcept = default;
TOpenedDocuments& TOpenedDocuments::operator=(TOpenedDocuments&&) noexcept = default;
TOpenedDocuments::~TOpenedDocuments()
{
    // The set goes before the host its bundles release their windows on.
    FDocuments.clear();
    FPlots.clear();
    FLegacyPlots.clear();
    FConnections.reset();
    if (FHost) {
        auto& forms = HeadlessLegacyForms();
        for (auto it = forms.begin(); it != forms.end();) {
            it = it->first.first == FHost.get() ? forms.erase(it) : std::next(it);
        }
    }
    FHost.reset();
}

std::string FileTypeName(TKFileType type)
{
    switch (type) {
        case TKFileType::kftKelvixData:
            return "kelvix_data";
        case TKFileType::kftKelvixTempData:
            return "kelvix_temp_data";
        case TKFileType::kftKelvixPlot:
            return "kelvix_plot";
        case TKFileType::kftKelvixModelSettings:
            return "kelvix_model_settings";
        case TKFileType::kftKelvixModelData:
            return "kelvix_model_data";
        case TKFileType::kftKavelData:
            return "kavel_data";
        case TKFileType::kftForeignTable:
            return "foreign_table";
        case TKFileType::kftUnknown:
            return "unknown";
    }
    return "unknown";
}

TOpenedDocuments OpenDocuments(const std::string& fileName, bool split)
{
    TOpenedDocuments opened = OpenFile(fileName, split);
    if (opened.size() == 0) throw Exception("\"" + fileName + "\" is a plot file, not a data document");
    return opened;
}

TOpenedDocuments OpenFile(const std::string& fileName, bool split)
{
    RegisterAcquisitionReaders();
    RegisterPlotLayer();
    RegisterModelLayer();
    if (!std::filesystem::exists(fileName)) throw Exception("File \"" + fileName + "\" does not exist");
    TScopedOpenSettings scope;
    TCollectingPrompts prompts(split);
    TDocumentPreferences& preferences = DocumentPreferences();
    preferences.SplitKavel401Files = true;
    preferences.AskBeforeSplitKavel401File = true;
    // The binary acquisition reader keeps what it could read of a damaged
    // file without a message; a batch tool must not pass that off as the file.
    bool complete = true;
    DocumentHooks().LoadAcquisitionBinary = [&scope, &complete](TGridData& doc, const std::string& name, IProgress* progress,
                                                                std::string& error) {
        const bool read = scope.Reader()(doc, name, progress, error);
        complete = complete && read;
        return read;
    };

    TOpenedDocuments opened;
    opened.FHost = std::make_unique<THeadlessWindowHost>();
    opened.FConnections = std::make_unique<TDataConnections>(*opened.FHost);
    bool loaded = false;
    try {
        loaded = opened.FConnections->LoadFile(fileName, "", false);
    } catch (const std::exception& e) {
        // Several files may be given: say which one an error is about.
        const std::string text = e.what();
        if (text.find(fileName) != std::string::npos) throw;
        throw Exception(text + "\nFile: " + fileName);
    }
    if (!prompts.Errors.empty()) throw Exception(prompts.Errors.front());
    if (!loaded || !complete) throw Exception("\"" + fileName + "\" is damaged: only part of it could be read");
    // The set puts each document it opens in front of the ones before.
    for (std::int32_t i = opened.FConnections->DataCount(); i >= 1; --i) {
        TGridData* doc = opened.FConnections->GetConnection(i)->GridData();
        doc->SetNotChanged();
        opened.FDocuments.push_back(doc);
    }
    for (TGridData* doc : opened.FDocuments) {
        for (std::int32_t i = opened.FConnections->DataCount(); i >= 1; --i) {
            TDataConnection* connection = opened.FConnections->GetConnection(i);
            if (connection->GridData() != doc) continue;
            for (std::int32_t p = 1; p <= connection->GetNoOfPlotData(); ++p) {
                auto* plot = dynamic_cast<TPlotData*>(connection->GetPlotData(p));
                auto* form = plot != nullptr ? dynamic_cast<THeadlessLegacyPlotForm*>(plot->LegacyForm()) : nullptr;
                if (form != nullptr && form->Logic() != nullptr) opened.FLegacyPlots.push_back(form->Logic());
            }
        }
    }
    for (std::int32_t i = 1; i <= opened.FConnections->PlotExCount(); ++i) {
        if (auto* plot = dynamic_cast<TPlotContainer*>(opened.FConnections->GetPlotEx(i))) opened.FPlots.push_back(plot);
    }
    if (opened.FDocuments.empty() && opened.FPlots.empty()) {
        throw Exception(prompts.Information.empty() ? "\"" + fileName + "\" holds no documents" : prompts.Information.front());
    }
    return opened;
}

}  // namespace kelvix::cli
