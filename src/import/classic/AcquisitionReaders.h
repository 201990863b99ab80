#pragma once
// Hands the data document the readers of the acquisition program's files
// and of other instruments' exports; called once at program start (and by
// tests that load through the document).

namespace kelvix {

void RegisterAcquisitionReaders();

}  // namespace kelvix
