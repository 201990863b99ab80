#pragma once
// The common part of the model panels: the parameter table under the
// caption "Included parameters", and a refresh from the model's state that
// the modelling centre calls after the model's change notifications.

#include <QWidget>
#include <functional>

namespace kelvix {
class TCustomModelForm;
}

namespace kelvix::ui {

class TParameterTableWidget;

class TModelPanel : public QWidget {
    Q_OBJECT
public:
    TModelPanel(TCustomModelForm& Model, QWidget* Parent);

    TCustomModelForm& Model() const { return FModel; }
    TParameterTableWidget& ParameterTable() const { return *FTable; }
    // Shows the model's options and its parameter table anew; the panel
    // does this itself after each of its own edits.
    virtual void RefreshFromModel();
    // Made by the panel once it knows which table columns its model sets.
    TParameterTableWidget& MakeParameterTable(std::function<bool(int Col)> ReadOnlyColumn);

protected:
    // Control changes made by the refresh are not edits.
    bool FUpdating = false;

private:
    TCustomModelForm& FModel;
    TParameterTableWidget* FTable = nullptr;
};

}  // namespace kelvix::ui
