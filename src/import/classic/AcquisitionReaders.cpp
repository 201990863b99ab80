/*
 * Installs the acquisition readers into the document hooks: the binary loader adapts
 * LoadOvoKavelFile's error pointer to the hook's reference, and foreign imports register
 * themselves.
 */
#include "import/classic/AcquisitionReaders.h"

#include "core/document/DocumentServices.h"
#include "import/classic/KavelFileReader.h"
#include "import/foreign/ForeignTable.h"
#include "import/multisensor/KavelNordaReader.h"

namespace kelvix {

void RegisterAcquisitionReaders()
{
    DocumentHooks().LoadAcquisitionBinary = [](TGridData& document, const std::string& fileName, IProgress* progress, std::string& error) {
        return LoadOvoKavelFile(document, fileName, progress, &error);
    };
    DocumentHooks().LoadKavelNordaDataFile = LoadKavelNordaDataFile;
    RegisterForeignImport();
}

}  // namespace kelvix
