/*
 * Provides the base of the model panels: it names the panel after the model's registered name,
 * keeps the parameter table that a subclass makes, and refreshes that table.
 */
#include "model/ui/panels/ModelPanel.h"

#include "model/framework/CustomModel.h"
#include "model/ui/panels/ModelPanels.h"
#include "model/ui/panels/ParameterTableWidget.h"

namespace kelvix::ui {

TModelPanel::TModelPanel(TCustomModelForm& Model, QWidget* Parent) : QWidget(Parent), FModel(Model)
{
    setObjectName(QString::fromStdString(Model.RegName()));
}

TParameterTableWidget& TModelPanel::MakeParameterTable(std::function<bool(int Col)> ReadOnlyColumn)
{
    FTable = new TParameterTableWidget(FModel, std::move(ReadOnlyColumn), this);
    // Each table edit goes through the virtual refresh, so a subclass's own controls also follow
    // the model.
    FTable->OnEdited = [this] { RefreshFromModel(); };
    return *FTable;
}

void TModelPanel::RefreshFromModel()
{
    if (FTable != nullptr) FTable->Refresh();
}

void RefreshModelPanel(QWidget* Panel)
{
    // qobject_cast gives null for any widget that is not a model panel, so such widgets are
    // ignored.
    if (auto* panel = qobject_cast<TModelPanel*>(Panel)) panel->RefreshFromModel();
}

}  // namespace kelvix::ui
