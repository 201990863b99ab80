#pragma once
// The settings panel of each registered model: its parameter table and its
// own options, presenting the headless model. The modelling centre embeds
// the panel without border on its "Model settings" tab.

class QWidget;

namespace kelvix {
class TCustomModelForm;
}

namespace kelvix::ui {

// The panel of the model's class (viscoelastic, extended viscoelastic,
// kinetic, user). The model must outlive the panel.
QWidget* CreateModelPanel(TCustomModelForm& Model, QWidget* Parent);

}  // namespace kelvix::ui
