// The acquisition readers live in this library; the liquid-handler events
// they share with the data document are in kelvix_lhevents.
namespace kelvix::import_layer {
int LayerMarker() { return 2; }
}  // namespace kelvix::import_layer
