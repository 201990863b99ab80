#pragma once
// The colour and font dialogs of the plot editors, behind an interface so
// that tests can answer them; the program uses Qt's own dialogs.

#include "core/base/Types.h"
#include "plot/chart/ChartTypes.h"

class QWidget;

namespace kelvix::ui {

class IPlotEditorDialogs {
public:
    virtual ~IPlotEditorDialogs() = default;
    // True (with the choice in Color / Font) when the user chose OK.
    virtual bool PickColor(QWidget* Parent, TColor& Color) = 0;
    virtual bool PickFont(QWidget* Parent, TChartFont& Font) = 0;
};

// The dialogs in use: Qt's unless a test installed its own.
IPlotEditorDialogs& PlotEditorDialogs();
// Null puts Qt's back; returns the previous one.
IPlotEditorDialogs* SetPlotEditorDialogs(IPlotEditorDialogs* Dialogs);

}  // namespace kelvix::ui
