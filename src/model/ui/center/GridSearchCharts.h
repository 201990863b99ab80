#pragma once
// The "Grid search" tab: for each fitted vector parameter, the chi-square
// at every start value of the last fit's grid search, so the user sees
// whether the grid brackets the minimum and how sharp it is.

#include <QWidget>

#include "model/center/ModelingCenter.h"

class QCustomPlot;
class QLabel;
class QVBoxLayout;

namespace kelvix::ui {

class TGridSearchCharts : public QWidget {
    Q_OBJECT
public:
    explicit TGridSearchCharts(QWidget* Parent);
    // Draws the result (one chart per parameter), or the hint when empty.
    void Show(const TGridSearchResult& Result);
    int ChartCount() const { return static_cast<int>(FCharts.size()); }
    QCustomPlot* Chart(int Index) const { return FCharts.at(static_cast<std::size_t>(Index)); }

private:
    QVBoxLayout* FLayout = nullptr;
    QLabel* FHint = nullptr;
    std::vector<QCustomPlot*> FCharts;
};

}  // namespace kelvix::ui
