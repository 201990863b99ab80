/*
 * Builds an options panel for each kind of model and keeps it in step with the model.
 * CreateModelPanel picks the panel by the model's dynamic type: viscoelastic, kinetic, user, or
 * otherwise a bare parameter table. Each control calls a model setter through Guarded, which shows
 * a thrown error as a prompt. RefreshFromModel then rewrites every control from the model's
 * getters with FUpdating set, so that the signals raised by the rewrite are not taken as edits.
 * Check and cell edits in tables are queued to the next pass of the event loop, because the
 * refresh rewrites the same table that raised the signal.
 */
#include "model/ui/panels/ModelPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/PromptService.h"
#include "model/kinetic/KineticModels.h"
#include "model/kinetic/UserModel.h"
#include "model/ui/panels/ModelPanel.h"
#include "model/ui/panels/ParameterTableWidget.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Runs a model setter from a control; a model error is shown, not thrown
// through Qt's event loop.
template <class F>
void Guarded(F&& Action)
{
    // Only exceptions derived from std::exception are caught. Their message goes to the error
    // prompt, and the control's handler carries on normally.
    try {
        Action();
    } catch (const std::exception& e) {
        Prompts().ShowError(e.what());
    }
}

QTableWidgetItem* TextItem(const QString& Text, bool Editable = false)
{
    auto* item = new QTableWidgetItem(Text);
    // A cell that is not editable is only enabled: it can be neither selected nor edited.
    item->setFlags(Editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* CheckItem()
{
    auto* item = new QTableWidgetItem;
    // Check cells have no text; the user toggles only the check box.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    return item;
}

void SetChecked(QTableWidgetItem* Item, bool Checked, bool Enabled = true)
{
    Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    // A disabled cell keeps only ItemIsUserCheckable and loses ItemIsEnabled. The box still shows
    // its state but cannot be toggled.
    Item->setFlags(Enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable);
}

void FitTableHeight(QTableWidget& Table)
{
    // The table is sized to show every row exactly, with no scroll bar and no empty space. For
    // example, a 20 px header, a 1 px frame and three 22 px rows give 20 + 2 + 66 = 88 px.
    int height = Table.horizontalHeader()->height() + 2 * Table.frameWidth();
    for (int r = 0; r < Table.rowCount(); ++r) height += Table.rowHeight(r);
    Table.setFixedHeight(height);
}

QTableWidget* MakeGrid(const char* Name, const QStringList& Headers, int Rows, QWidget* Parent)
{
    auto* table = new QTableWidget(Rows, static_cast<int>(Headers.size()), Parent);
    table->setObjectName(QString::fromLatin1(Name));
    table->setHorizontalHeaderLabels(Headers);
    table->verticalHeader()->setVisible(false);
    // Rows are six pixels taller than the font.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Nothing can be selected, and editing starts on a double click, the platform edit key or any
    // typed key.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    return table;
}

// ---------------------------------------------------------------------------
// Viscoelastic models

class TViscoPanel : public TModelPanel {
public:
    TViscoPanel(TViscoModelForm& Model, QWidget* Parent);
    void RefreshFromModel() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Row order in the layer table: the fluid is first, and layer 2 sits above layer 1.
    enum TLayerRow { lrFluid = 0, lrLayer2 = 1, lrLayer1 = 2 };
    QWidget* MakeLayerGroup();
    QWidget* MakeFDGroup();
    QWidget* MakeBulkFluidGroup();
    QWidget* MakeSensorGroup();
    QWidget* MakeFreqDependenceGroup();
    void LayerCellChanged(QTableWidgetItem* Item);
    void FDCellChanged(QTableWidgetItem* Item);
    void BulkFluidCellChanged(QTableWidgetItem* Item);
    // The box of FFreqDep[Box].
    void SetFreqDep(int Box, bool On);
    // After a setter: the panel follows the model.
    template <class F>
    void Edit(F&& Action)
    {
        // Signals raised while the refresh writes controls are dropped. After a setter runs, even
        // one that threw, the refresh puts the model's values back into the controls, so a refused
        // entry disappears.
        if (FUpdating) return;
        Guarded(Action);
        RefreshFromModel();
    }

    TViscoModelForm& FVisco;
    // FEx is null unless the model is the extended form. The frequency dependence boxes and radio
    // buttons exist only when it is set, and only their handlers use FEx.
    TViscoModelExForm* FEx = nullptr;
    QTableWidget* FLayers = nullptr;
    // The combos for layers 1 and 2 are stored at index layer - 1.
    QComboBox* FLayerType[2] = {nullptr, nullptr};
    QCheckBox* FUseMass = nullptr;
    QTableWidget* FFDs = nullptr;
    QLabel* FSensorLabel = nullptr;
    QComboBox* FSensorIndex = nullptr;
    QCheckBox* FSubtractFluid = nullptr;
    QTableWidget* FBulkFluid = nullptr;
    QCheckBox* FSyncFluid = nullptr;
    QLineEdit* FFundFreq = nullptr;
    QComboBox* FSensorType = nullptr;
    QCheckBox* FFreqDep[4] = {nullptr, nullptr, nullptr, nullptr};
    QRadioButton* FFreqDepType[2] = {nullptr, nullptr};
};

TViscoPanel::TViscoPanel(TViscoModelForm& Model, QWidget* Parent)
    : TModelPanel(Model, Parent), FVisco(Model), FEx(dynamic_cast<TViscoModelExForm*>(&Model))
{
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(MakeLayerGroup());
    left->addWidget(MakeBulkFluidGroup());
    left->addWidget(MakeSensorGroup());
    if (FEx != nullptr) left->addWidget(MakeFreqDependenceGroup());
    left->addStretch(1);
    columns->addLayout(left);
    columns->addWidget(MakeFDGroup());
    columns->addStretch(1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addLayout(columns);
    auto* caption = new QLabel(QStringLiteral("Included parameters"), this);
    caption->setObjectName(QStringLiteral("Label3"));
    main->addWidget(caption);
    // The units of these parameters are fixed.
    main->addWidget(&MakeParameterTable([](int Col) { return Col == ptcUnit; }));
    main->addStretch(1);
    // Runs after every control has been built, because the refresh dereferences them all.
    RefreshFromModel();
}

QWidget* TViscoPanel::MakeLayerGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Included layers in model"), this);
    group->setObjectName(QStringLiteral("gbIncludedLayers"));
    FLayers = MakeGrid("asgInclLayers", {QStringLiteral("Layer"), QStringLiteral("Include"), QStringLiteral("Type")}, 3, group);
    for (int r = 0; r < 3; ++r) {
        // The captions in kInclLayerRows are taken in row order.
        FLayers->setItem(r, 0, TextItem(QString::fromLatin1(kInclLayerRows[static_cast<std::size_t>(r)])));
        FLayers->setItem(r, 1, CheckItem());
    }
    // The fluid row has no type combo; only the extended model shows "Newtonian" there.
    FLayers->setItem(lrFluid, 2, TextItem(FEx != nullptr ? QStringLiteral("Newtonian") : QString()));
    for (int layer = 1; layer <= 2; ++layer) {
        auto* combo = new QComboBox(FLayers);
        combo->setObjectName(layer == 1 ? QStringLiteral("cbL1Type") : QStringLiteral("cbL2Type"));
        for (const char* choice : kLayerTypeChoices) combo->addItem(QString::fromLatin1(choice));
        // Layer 1 goes in row 2 (lrLayer1) and layer 2 in row 1.
        FLayers->setCellWidget(layer == 1 ? lrLayer1 : lrLayer2, 2, combo);
        FLayerType[layer - 1] = combo;
        // activated fires only on a user's choice, not when the refresh calls setCurrentIndex, so
        // the refresh does not trigger a setter here.
        connect(combo, &QComboBox::activated, this, [this, layer, combo] {
            Edit([&] { FVisco.SetLayerTypeText(layer, combo->currentText().toStdString()); });
        });
    }
    FLayers->resizeColumnsToContents();
    // The Type column is made at least as wide as a layer combo asks for.
    FLayers->setColumnWidth(2, std::max(FLayers->columnWidth(2), FLayerType[0]->sizeHint().width()));
    FitTableHeight(*FLayers);
    // The signal is connected only after all items exist, so filling the table raises no edits.
    connect(FLayers, &QTableWidget::itemChanged, this, &TViscoPanel::LayerCellChanged);

    FUseMass = new QCheckBox(QStringLiteral("Use mass instead of thickness for modeling layer 1 and 2"), group);
    FUseMass->setObjectName(QStringLiteral("chbUseMassInsteadOfThickness"));
    // toggled also fires when the refresh calls setChecked; in that case Edit returns at once.
    connect(FUseMass, &QCheckBox::toggled, this, [this](bool on) { Edit([&] { FVisco.SetUseMassInsteadOfThickness(on); }); });

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(FLayers);
    layout->addWidget(FUseMass);
    return group;
}

void TViscoPanel::LayerCellChanged(QTableWidgetItem* Item)
{
    // Only the Include column is handled. itemChanged also fires on the refresh's setCheckState
    // and setFlags, which FUpdating filters out.
    if (FUpdating || Item->column() != 1) return;
    const bool on = Item->checkState() == Qt::Checked;
    // The row and the state are copied now, because the queued call runs later.
    const int row = Item->row();
    // Queued: the model's change refills this table.
    QTimer::singleShot(0, this, [this, row, on] {
        Edit([&] {
            if (row == lrFluid)
                FVisco.SetIncludeLayerFluid(on);
            else if (row == lrLayer2)
                FVisco.SetIncludeLayer2(on);
            else
                FVisco.SetIncludeLayer1(on);
        });
    });
}

QWidget* TViscoPanel::MakeFDGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Included f and D values"), this);
    group->setObjectName(QStringLiteral("gbInclededFandDs"));
    // Only odd overtones get a row. For example, a maximum overtone of 13 gives (13 + 1) / 2 = 7
    // rows, for 1, 3, …, 13.
    const int rows = (kViscoMaxOvertone + 1) / 2;
    FFDs = MakeGrid("asgIncludedFDs", {QStringLiteral("Harm."), QStringLiteral("F"), QStringLiteral("D")}, rows, group);
    for (int r = 0; r < rows; ++r) {
        FFDs->setItem(r, 0, TextItem(QString::number(2 * r + 1)));
        FFDs->setItem(r, 1, CheckItem());
        FFDs->setItem(r, 2, CheckItem());
    }
    FFDs->resizeColumnsToContents();
    // The minimum width is the header's full length plus both frames plus 20 px.
    FFDs->setMinimumWidth(FFDs->horizontalHeader()->length() + 2 * FFDs->frameWidth() + 20);
    connect(FFDs, &QTableWidget::itemChanged, this, &TViscoPanel::FDCellChanged);

    FSensorLabel = new QLabel(QStringLiteral("Sensor index"), group);
    FSensorLabel->setObjectName(QStringLiteral("lblXtal"));
    FSensorIndex = new QComboBox(group);
    FSensorIndex->setObjectName(QStringLiteral("cbSensorIndex"));
    FSensorLabel->setBuddy(FSensorIndex);
    connect(FSensorIndex, &QComboBox::activated, this, [this](int index) {
        // The sensor number is read from the item text, not from the index, because the list is
        // rebuilt from the model on each refresh.
        const int sensor = FSensorIndex->itemText(index).toInt();
        Edit([&] { FVisco.SetSensorIndex(sensor); });
    });

    auto* layout = new QVBoxLayout(group);
    auto* sensor = new QHBoxLayout;
    sensor->addWidget(FSensorLabel);
    sensor->addWidget(FSensorIndex);
    sensor->addStretch(1);
    layout->addLayout(sensor);
    layout->addWidget(FFDs, 1);
    return group;
}

void TViscoPanel::FDCellChanged(QTableWidgetItem* Item)
{
    if (FUpdating || Item->column() == 0) return;
    // Row r holds overtone 2r + 1; for example, row 2 is overtone 5.
    const int overtone = 2 * Item->row() + 1;
    const bool isF = Item->column() == 1;
    const bool on = Item->checkState() == Qt::Checked;
    QTimer::singleShot(0, this, [this, overtone, isF, on] {
        // Column 1 switches the frequency variable of that overtone and column 2 its dissipation
        // variable.
        Edit([&] { FVisco.SetVariableIncluded(isF ? FVisco.FVar(overtone) : FVisco.DVar(overtone), on); });
    });
}

QWidget* TViscoPanel::MakeBulkFluidGroup()
{
    auto* group = new QWidget(this);
    FSubtractFluid = new QCheckBox(QStringLiteral("f and D shifts are measured relative to these bulk fluid values:"), group);
    FSubtractFluid->setObjectName(QStringLiteral("chbSubtractFluid"));
    connect(FSubtractFluid, &QCheckBox::toggled, this, [this](bool on) {
        Edit([&] {
            FVisco.SetSubtractFluid(on);
            // After the flag changes, the model redoes its bulk fluid table, and the refresh then
            // copies its cells.
            FVisco.DisplayBulkFluidTable();
        });
    });
    // A two-column grid with no header: column 0 holds the model's labels and column 1 its values,
    // and only the values can be edited.
    FBulkFluid = MakeGrid("asgBulkFluid", {QString(), QString()}, 2, group);
    FBulkFluid->horizontalHeader()->setVisible(false);
    for (int r = 0; r < 2; ++r) {
        FBulkFluid->setItem(r, 0, TextItem(QString()));
        FBulkFluid->setItem(r, 1, TextItem(QString(), true));
    }
    connect(FBulkFluid, &QTableWidget::itemChanged, this, &TViscoPanel::BulkFluidCellChanged);
    FSyncFluid = new QCheckBox(QStringLiteral("Set to Parameters tab"), group);
    FSyncFluid->setObjectName(QStringLiteral("chbSyncFluidBulkProp"));
    connect(FSyncFluid, &QCheckBox::toggled, this, [this](bool on) {
        Edit([&] {
            FVisco.SetSyncFluidBulkProp(on);
            FVisco.DisplayBulkFluidTable();
        });
    });
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FSubtractFluid);
    layout->addWidget(FBulkFluid);
    layout->addWidget(FSyncFluid);
    return group;
}

void TViscoPanel::BulkFluidCellChanged(QTableWidgetItem* Item)
{
    if (FUpdating || Item->column() != 1) return;
    const int row = Item->row();
    // The typed text is copied now, because the refresh that follows the queued call overwrites
    // the cell.
    const std::string text = Item->text().toStdString();
    QTimer::singleShot(0, this, [this, row, text] {
        // A value outside the parameter's bounds is refused: the refresh
        // shows the reference value again.
        Edit([&] {
            if (FVisco.EditBulkFluidValue(row, text)) FVisco.DisplayBulkFluidTable();
        });
    });
}

QWidget* TViscoPanel::MakeSensorGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Sensor"), this);
    group->setObjectName(QStringLiteral("gbSensor"));
    auto* freqLabel = new QLabel(QStringLiteral("Fundamental frequency (MHz)"), group);
    FFundFreq = new QLineEdit(group);
    FFundFreq->setObjectName(QStringLiteral("edtFundamentalFreq"));
    freqLabel->setBuddy(FFundFreq);
    connect(FFundFreq, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only when the user types, never on the refresh's setText.
        if (FUpdating) return;
        Guarded([&] { FVisco.SetFundamentalFreqText(text.toStdString()); });
        // Each keystroke goes to the model, and the field turns red while the model calls the
        // frequency invalid. No refresh runs here, so typing is not interrupted.
        FFundFreq->setStyleSheet(FVisco.FundamentalFreqValid() ? QString() : QStringLiteral("QLineEdit { background: red; }"));
    });
    // Leaving the edit tells the centre once the focus has moved.
    connect(FFundFreq, &QLineEdit::editingFinished, this, [this] {
        QTimer::singleShot(0, this, [this] { Edit([&] { FVisco.VariableSettingsChanged(); }); });
    });
    auto* typeLabel = new QLabel(QStringLiteral("Sensor type"), group);
    FSensorType = new QComboBox(group);
    FSensorType->setObjectName(QStringLiteral("cbSensorType"));
    typeLabel->setBuddy(FSensorType);
    // Entries follow the order of kViscoSensors, so the combo index is passed to SetSensorType
    // unchanged.
    for (const TViscoSensor& s : kViscoSensors) FSensorType->addItem(QString::fromLatin1(s.Name));
    connect(FSensorType, &QComboBox::activated, this, [this](int index) { Edit([&] { FVisco.SetSensorType(index); }); });
    auto* layout = new QGridLayout(group);
    layout->addWidget(freqLabel, 0, 0);
    layout->addWidget(FFundFreq, 0, 1);
    layout->addWidget(typeLabel, 1, 0);
    layout->addWidget(FSensorType, 1, 1);
    return group;
}

QWidget* TViscoPanel::MakeFreqDependenceGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Frequency dependence"), this);
    group->setObjectName(QStringLiteral("gbFrequencyDependence"));
    struct TBox {
        const char* Name;
        const char* Caption;
    };
    // Index i matches case i of SetFreqDep and position i of the checked and layer arrays in the
    // refresh, so these four lists must keep the same order.
    const TBox boxes[4] = {
        {"chbIncludeL1ViscFreqDep", "L1 Viscosity"},
        {"chbIncludeL1ShearFreqDep", "L1 Shear "},
        {"chbIncludeL2ShearFreqDep", "L2 Shear "},
        {"chbIncludeL2ViscFreqDep", "L2 Viscosity"},
    };
    auto* layout = new QGridLayout(group);
    for (int i = 0; i < 4; ++i) {
        FFreqDep[i] = new QCheckBox(QString::fromLatin1(boxes[i].Caption), group);
        FFreqDep[i]->setObjectName(QString::fromLatin1(boxes[i].Name));
        connect(FFreqDep[i], &QCheckBox::toggled, this, [this, i](bool on) { Edit([&] { SetFreqDep(i, on); }); });
        // The boxes fill a two-by-two grid: i / 2 gives the row and i % 2 the column.
        layout->addWidget(FFreqDep[i], i / 2, i % 2);
    }
    auto* type = new QGroupBox(QStringLiteral("Type"), group);
    type->setObjectName(QStringLiteral("rgFreqDependence"));
    auto* typeLayout = new QHBoxLayout(type);
    for (int i = 0; i < 2; ++i) {
        FFreqDepType[i] = new QRadioButton(QString::fromLatin1(kFreqDependenceChoices[static_cast<std::size_t>(i)]), type);
        typeLayout->addWidget(FFreqDepType[i]);
        connect(FFreqDepType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled fires for the button being switched off as well as the one switched on. Only
            // the one switched on calls the setter, so each choice sets the type once.
            if (on) Edit([&] { FEx->SetFreqDependence(i); });
        });
    }
    // The Type group spans both columns under the boxes.
    layout->addWidget(type, 2, 0, 1, 2);
    return group;
}

void TViscoPanel::SetFreqDep(int Box, bool On)
{
    switch (Box) {
    case 0:
        FEx->SetIncludeL1ViscFreqDep(On);
        break;
    case 1:
        FEx->SetIncludeL1ShearFreqDep(On);
        break;
    case 2:
        FEx->SetIncludeL2ShearFreqDep(On);
        break;
    // Box 3, the only other index the boxes pass, sets layer 2 viscosity.
    default:
        FEx->SetIncludeL2ViscFreqDep(On);
        break;
    }
}

void TViscoPanel::showEvent(QShowEvent* Event)
{
    TModelPanel::showEvent(Event);
    // Showing the reference table hands its values to the fluid parameters.
    Guarded([&] { FVisco.DisplayBulkFluidTable(); });
    RefreshFromModel();
}

void TViscoPanel::RefreshFromModel()
{
    // FUpdating stays set while every control is written. It is cleared before the base refresh,
    // because the parameter table is not guarded by this flag.
    FUpdating = true;
    // The fluid box turns inert but keeps its check while the model locks it.
    SetChecked(FLayers->item(lrFluid, 1), FVisco.IncludeLayerFluid(), !FVisco.FluidBoxLocked());
    SetChecked(FLayers->item(lrLayer2, 1), FVisco.IncludeLayer2());
    SetChecked(FLayers->item(lrLayer1, 1), FVisco.IncludeLayer1());
    for (int layer = 1; layer <= 2; ++layer)
        FLayerType[layer - 1]->setCurrentIndex(FLayerType[layer - 1]->findText(Q(FVisco.LayerTypeText(layer))));
    FUseMass->setChecked(FVisco.UseMassInsteadOfThickness());

    for (int r = 0; r < FFDs->rowCount(); ++r) {
        const int overtone = 2 * r + 1;
        SetChecked(FFDs->item(r, 1), FVisco.FVar(overtone).Included());
        SetChecked(FFDs->item(r, 2), FVisco.DVar(overtone).Included());
    }
    const auto& sensors = FVisco.SensorIndices();
    // The sensor list is rebuilt on each refresh; clear and addItem do not raise activated.
    FSensorIndex->clear();
    for (std::int32_t s : sensors) FSensorIndex->addItem(QString::number(s));
    FSensorIndex->setCurrentIndex(FSensorIndex->findText(QString::number(FVisco.SensorIndex())));
    // The label and the combo are hidden while the model lists no sensors.
    FSensorIndex->setVisible(!sensors.empty());
    FSensorLabel->setVisible(!sensors.empty());

    FSubtractFluid->setChecked(FVisco.SubtractFluid());
    for (int r = 0; r < 2; ++r) {
        FBulkFluid->item(r, 0)->setText(Q(FVisco.BulkFluidCell(0, r)));
        QTableWidgetItem* value = FBulkFluid->item(r, 1);
        value->setText(Q(FVisco.BulkFluidCell(1, r)));
        // When the model forbids editing, the value cells are selectable but not enabled, so they
        // show greyed and cannot be edited.
        value->setFlags(FVisco.BulkFluidEditable() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                                   : Qt::ItemIsSelectable);
    }
    FBulkFluid->resizeColumnsToContents();
    FitTableHeight(*FBulkFluid);
    FSyncFluid->setChecked(FVisco.SyncFluidBulkProp());
    FSyncFluid->setEnabled(FVisco.SyncBoxEnabled());

    // The text is left alone while the field has focus, so the user's typing is not replaced; the
    // colour is still updated.
    if (!FFundFreq->hasFocus()) FFundFreq->setText(Q(FVisco.FundamentalFreqText()));
    FFundFreq->setStyleSheet(FVisco.FundamentalFreqValid() ? QString() : QStringLiteral("QLineEdit { background: red; }"));
    FSensorType->setCurrentIndex(FVisco.SensorType());

    if (FEx != nullptr) {
        const bool checked[4] = {FEx->IncludeL1ViscFreqDep(), FEx->IncludeL1ShearFreqDep(), FEx->IncludeL2ShearFreqDep(),
                                 FEx->IncludeL2ViscFreqDep()};
        const int layer[4] = {1, 1, 2, 2};
        for (int i = 0; i < 4; ++i) {
            FFreqDep[i]->setChecked(checked[i]);
            FFreqDep[i]->setEnabled(FEx->FreqDepBoxesEnabled(layer[i]));
        }
        // fdLinear checks the first radio button, and any other type checks the second.
        FFreqDepType[FEx->FreqDependence() == fdLinear ? 0 : 1]->setChecked(true);
    }
    FUpdating = false;
    // The parameter table is refreshed last, after the panel's own controls.
    TModelPanel::RefreshFromModel();
}

// ---------------------------------------------------------------------------
// Kinetic models

class TKineticPanel : public TModelPanel {
public:
    TKineticPanel(TfrmKineticModels& Model, QWidget* Parent) : TModelPanel(Model, Parent), FKinetic(Model)
    {
        auto* choose = new QLabel(QStringLiteral("Choose a kinetic model:"), this);
        auto* ct = new QLabel(QStringLiteral("C(t) = "), this);
        FEquations = new QComboBox(this);
        FEquations->setObjectName(QStringLiteral("cbEquations"));
        FEquations->setToolTip(QString::fromLatin1(TfrmKineticModels::EquationHint()));
        // Equations are added in index order, so the combo index equals the model's equation
        // index.
        for (std::int32_t i = 0; i < kKineticEquationCount; ++i) FEquations->addItem(QString::fromLatin1(TfrmKineticModels::EquationText(i)));
        connect(FEquations, &QComboBox::activated, this, [this](int index) {
            if (FUpdating) return;
            // This follows the pattern of Edit: ignored during a refresh, error shown, then the
            // panel refreshed.
            Guarded([&] { FKinetic.SetEquationIndex(index); });
            RefreshFromModel();
        });
        auto* memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("memoExplanation"));
        memo->setReadOnly(true);
        memo->setPlainText(QStringLiteral(
            "C(t) is the measured quantity, for instance coverage or mass, against time t. Before the start time T_0 the "
            "exponential terms stay at their values at T_0. Units and scales of the parameters follow the measured and the "
            "time column."));
        memo->setMaximumHeight(70);

        auto* main = new QVBoxLayout(this);
        main->setContentsMargins(4, 4, 4, 4);
        main->addWidget(choose);
        auto* row = new QHBoxLayout;
        row->addWidget(ct);
        row->addWidget(FEquations, 1);
        main->addLayout(row);
        main->addWidget(memo);
        auto* caption = new QLabel(QStringLiteral("Included parameters"), this);
        caption->setObjectName(QStringLiteral("Label3"));
        main->addWidget(caption);
        main->addWidget(&MakeParameterTable([](int Col) { return TfrmKineticModels::IsReadOnlyColumn(Col); }));
        main->addStretch(1);
        RefreshFromModel();
    }

    void RefreshFromModel() override
    {
        FUpdating = true;
        FEquations->setCurrentIndex(FKinetic.EquationIndex());
        FUpdating = false;
        TModelPanel::RefreshFromModel();
    }

private:
    TfrmKineticModels& FKinetic;
    QComboBox* FEquations = nullptr;
};

// ---------------------------------------------------------------------------
// User model

class TUserPanel : public TModelPanel {
public:
    TUserPanel(TfrmUserModel& Model, QWidget* Parent) : TModelPanel(Model, Parent), FUser(Model)
    {
        auto* enter = new QLabel(QStringLiteral("Enter equation to model"), this);
        auto* yx = new QLabel(QStringLiteral("Y(X) ="), this);
        FEquation = new QPlainTextEdit(this);
        FEquation->setObjectName(QStringLiteral("memoEquation"));
        FEquation->setMaximumHeight(FEquation->fontMetrics().height() * 3 + 12);
        FEquation->setPlainText(Q(FUser.Equation()));
        connect(FEquation, &QPlainTextEdit::textChanged, this, [this] {
            if (FUpdating) return;
            // Only the first line is the formula; for example, "P0*X" followed by a second line
            // "note" gives "P0*X". When it matches the model, the handler stops, so edits beyond
            // the first line do not reach the setter.
            const std::string formula = FEquation->toPlainText().section(QLatin1Char('\n'), 0, 0).toStdString();
            if (formula == FUser.Equation()) return;
            Guarded([&] { FUser.SetEquation(formula); });
            RefreshFromModel();
        });
        FError = new QLabel(this);
        FError->setObjectName(QStringLiteral("lblParserError"));
        FError->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        FError->setWordWrap(true);
        auto* memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("memoExplanation"));
        memo->setReadOnly(true);
        memo->setPlainText(QStringLiteral(
            "Y is the measured variable and X the independent variable; P0 to P9 are the parameters, and a parameter takes "
            "part in the model when the formula uses it. Functions of one argument: Sin, Cos, Tan, Cotan, Sinh, Cosh, ArcTan, "
            "ArcSin, ArcCos, Exp, Ln, Log10, Log2, Sqr, Sqrt, Abs, Trunc, Ceil, Floor, Heav, Sign, Zero, Ph, Rnd, Random; of "
            "two: Arg, Max, Min, Power, IntPower, LogN; operators + - * / ^ Div Mod and brackets."));
        memo->setMaximumHeight(80);

        auto* main = new QVBoxLayout(this);
        main->setContentsMargins(4, 4, 4, 4);
        main->addWidget(enter);
        auto* row = new QHBoxLayout;
        row->addWidget(yx, 0, Qt::AlignTop);
        row->addWidget(FEquation, 1);
        main->addLayout(row);
        main->addWidget(FError);
        main->addWidget(memo);
        auto* caption = new QLabel(QStringLiteral("Included parameters"), this);
        caption->setObjectName(QStringLiteral("Label3"));
        main->addWidget(caption);
        main->addWidget(&MakeParameterTable({}));
        main->addStretch(1);
        RefreshFromModel();
    }

    void RefreshFromModel() override
    {
        FUpdating = true;
        const QString shown = FEquation->toPlainText().section(QLatin1Char('\n'), 0, 0);
        // The text is replaced only when its first line differs from the model's equation, so the
        // cursor and any extra lines survive while the user types.
        if (shown.toStdString() != FUser.Equation()) FEquation->setPlainText(Q(FUser.Equation()));
        const bool valid = FUser.ValidFormulaExpression();
        // When the parser gives no message, "Invalid formula" is shown instead.
        FError->setText(valid ? QString() : Q(FUser.ParserErrorMsg().empty() ? std::string("Invalid formula") : FUser.ParserErrorMsg()));
        FError->setVisible(!valid);
        FUpdating = false;
        TModelPanel::RefreshFromModel();
    }

private:
    TfrmUserModel& FUser;
    QPlainTextEdit* FEquation = nullptr;
    QLabel* FError = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------

QWidget* CreateModelPanel(TCustomModelForm& Model, QWidget* Parent)
{
    // Types are tried in order and the first match wins; a model of any other type gets the plain
    // panel below.
    if (auto* visco = dynamic_cast<TViscoModelForm*>(&Model)) return new TViscoPanel(*visco, Parent);
    if (auto* kinetic = dynamic_cast<TfrmKineticModels*>(&Model)) return new TKineticPanel(*kinetic, Parent);
    if (auto* user = dynamic_cast<TfrmUserModel*>(&Model)) return new TUserPanel(*user, Parent);
    // A model without options of its own: its parameter table alone.
    auto* panel = new TModelPanel(Model, Parent);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Included parameters"), panel));
    // An empty function is passed here, as in the user panel, for the read-only column rule.
    layout->addWidget(&panel->MakeParameterTable({}));
    layout->addStretch(1);
    return panel;
}

}  // namespace kelvix::ui
