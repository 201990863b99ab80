/*
 * Adapts Qt widgets to the settings controls' read and write interfaces, so stored values go
 * straight to and from the widgets. Each adaptor keeps only a reference to its widget and forwards
 * each call to it. Several setters check the incoming index or size first, so an out-of-range
 * stored value leaves the widget unchanged. The form adaptor works on the window's frame, which
 * for a child in an MDI area is its QMdiSubWindow.
 */
#include "core/ui/platform/FormBindings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSpinBox>

namespace kelvix::ui {

// Only the direct parent is checked, so a widget nested deeper inside a sub-window is placed as
// itself.
QWidget& TQtFormControl::Frame() const
{
    // A child window is placed by its sub-window frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(FWidget.parentWidget())) return *sub;
    return FWidget;
}

TWindowRect TQtFormControl::Placement() const
{
    const QWidget& frame = Frame();
    // The normal placement, also while minimized or maximized.
    const QRect r = frame.isWindow() ? frame.normalGeometry() : frame.geometry();
    // When normalGeometry is an invalid rectangle, the current geometry is returned instead.
    const QRect g = r.isValid() ? r : frame.geometry();
    return TWindowRect{g.left(), g.top(), g.width(), g.height()};
}

void TQtFormControl::SetPlacement(const TWindowRect& rect)
{
    // A zero or negative width or height is ignored, so the window keeps its geometry.
    if (rect.Width <= 0 || rect.Height <= 0) return;
    Frame().setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
}

TWindowState TQtFormControl::WindowState() const
{
    const Qt::WindowStates state = Frame().windowState();
    if (state & Qt::WindowMinimized) return TWindowState::wsMinimized;
    if (state & Qt::WindowMaximized) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TQtFormControl::SetWindowState(TWindowState state)
{
    QWidget& frame = Frame();
    switch (state) {
        case TWindowState::wsNormal:
            // Each case clears only the opposite minimized or maximized flag and keeps the other
            // state flags, such as full screen or active.
            frame.setWindowState(frame.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            break;
        case TWindowState::wsMinimized:
            frame.setWindowState((frame.windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
            break;
        case TWindowState::wsMaximized:
            frame.setWindowState((frame.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
    }
}

bool TQtCheckBoxControl::Checked() const
{
    return FButton.isChecked();
}
void TQtCheckBoxControl::SetChecked(bool checked)
{
    FButton.setChecked(checked);
}

std::string TQtEditControl::Text() const
{
    return FEdit.text().toStdString();
}
void TQtEditControl::SetText(const std::string& text)
{
    FEdit.setText(QString::fromStdString(text));
}

std::int32_t TQtComboIndexControl::ItemIndex() const
{
    return FCombo.currentIndex();
}
void TQtComboIndexControl::SetItemIndex(std::int32_t index)
{
    // An index of -1 is accepted and clears the selection. Any other out-of-range index leaves the
    // combo as it is.
    if (index >= -1 && index < FCombo.count()) FCombo.setCurrentIndex(index);
}

std::int32_t TQtRadioGroupControl::ItemIndex() const
{
    for (int i = 0; i < FButtons.size(); ++i) {
        if (FButtons.at(i)->isChecked()) return i;
    }
    return -1;
}

void TQtRadioGroupControl::SetItemIndex(std::int32_t index)
{
    // A -1 read back from a group with nothing checked is ignored here, so the current checks
    // stay.
    if (index < 0 || index >= FButtons.size()) return;
    FButtons.at(index)->setChecked(true);
}

std::int32_t TQtUpDownControl::Position() const
{
    return FSpin.value();
}
void TQtUpDownControl::SetPosition(std::int32_t position)
{
    // QSpinBox clamps the value into its minimum and maximum.
    FSpin.setValue(position);
}

}  // namespace kelvix::ui
