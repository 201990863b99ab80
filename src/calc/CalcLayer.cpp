// The calc subsystem's logic library; its parts arrive one by one.
namespace kelvix::calc_layer {
int LayerMarker() { return 3; }
}  // namespace kelvix::calc_layer
