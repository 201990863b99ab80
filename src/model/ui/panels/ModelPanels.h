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
// Shows the model's state anew in a panel made by CreateModelPanel (after
// the model's OnParameterSettingsChanged or OnVariableSettingsChanged).
void RefreshModelPanel(QWidget* Panel);

}  // namespace kelvix::ui
