#pragma once
// Widgets seen as the settings stores' controls, so a dialog binds its
// placement and its choices to a TSettings like any variable:
//   TQtFormControl form(*this); settings.Add(form, "Form", "Placement");
// The adaptors only refer to their widgets; keep them alive as long as the
// bindings are used.

#include <QList>
#include <string>

#include "core/settings/SettingsControls.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace kelvix::ui {

// A window's geometry (for a child window its sub-window frame) and state.
class TQtFormControl : public IFormControl {
public:
    explicit TQtFormControl(QWidget& widget) : FWidget(widget) {}
    TWindowRect Placement() const override;
    void SetPlacement(const TWindowRect& rect) override;
    TWindowState WindowState() const override;
    void SetWindowState(TWindowState state) override;

private:
    QWidget& Frame() const;
    QWidget& FWidget;
};

class TQtCheckBoxControl : public ICheckBoxControl {
public:
    explicit TQtCheckBoxControl(QAbstractButton& button) : FButton(button) {}
    bool Checked() const override;
    void SetChecked(bool checked) override;

private:
    QAbstractButton& FButton;
};

class TQtEditControl : public IEditControl {
public:
    explicit TQtEditControl(QLineEdit& edit) : FEdit(edit) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;

private:
    QLineEdit& FEdit;
};

// A combo box as a group of choices: the current index.
class TQtComboIndexControl : public IRadioGroupControl {
public:
    explicit TQtComboIndexControl(QComboBox& combo) : FCombo(combo) {}
    std::int32_t ItemIndex() const override;
    void SetItemIndex(std::int32_t index) override;

private:
    QComboBox& FCombo;
};

// Radio buttons in order; -1 when none is checked.
class TQtRadioGroupControl : public IRadioGroupControl {
public:
    explicit TQtRadioGroupControl(QList<QAbstractButton*> buttons) : FButtons(std::move(buttons)) {}
    std::int32_t ItemIndex() const override;
    void SetItemIndex(std::int32_t index) override;

private:
    QList<QAbstractButton*> FButtons;
};

class TQtUpDownControl : public IUpDownControl {
public:
    explicit TQtUpDownControl(QSpinBox& spin) : FSpin(spin) {}
    std::int32_t Position() const override;
    void SetPosition(std::int32_t position) override;
    ISettingsObject* Associate() const override { return nullptr; }

private:
    QSpinBox& FSpin;
};

}  // namespace kelvix::ui
