// The plot subsystem's logic library; its parts arrive one by one.
namespace kelvix::plot_layer {
int LayerMarker() { return 4; }
}  // namespace kelvix::plot_layer
