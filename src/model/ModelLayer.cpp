// The model subsystem's logic library; its parts arrive one by one.
namespace kelvix::model_layer {
int LayerMarker() { return 5; }
}  // namespace kelvix::model_layer
