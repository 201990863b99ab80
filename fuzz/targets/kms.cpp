// Model settings: a ".kms" file (binary or the old text form) loaded into a
// modelling centre (first byte 0), or the model settings a data file
// carries, read from a stream with their x-limits (else).
#include "FuzzSupport.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"

namespace {

// A small measurement for the models to bind to: time, F3 and D3.
kelvix::TGridData& Document()
{
    static kelvix::TGridData doc;
    if (doc.DataColumns().ColCount() == 0) {
        kelvix::TDataColumns& cols = doc.DataColumns();
        cols.SetRowCount(20);
        for (const char* name : {"Time", "F3", "D3"}) {
            cols.AddColumn();
            cols.GetColumnByIndex(cols.ColCount())->SetName(name);
        }
        for (std::int32_t r = 1; r <= 20; ++r)
            for (std::int32_t c = 1; c <= 3; ++c) cols.GetColumnByIndex(c)->SetValueAsDouble(r, r * c);
    }
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    if (size == 0) return 0;
    const bool file = data[0] == 0;
    fuzz::Expect([&] {
        TModelingCenter center(Document(), nullptr);
        center.SetPlotsEnabled(false);
        if (file) {
            const std::string name = fuzz::InputFile(data + 1, size - 1, ".kms");
            (void)GetModelSettingsModelIndex(name);
            center.LoadFromFile(name);
        } else {
            TMemoryStream stream(fuzz::Bytes(data + 1, size - 1));
            center.ReadModelSettingsFromStream(stream, true);
        }
    });
    return 0;
}
