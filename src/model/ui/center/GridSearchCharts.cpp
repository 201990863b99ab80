/*
 * Draws a grid search's chi-squares as one scatter chart per parameter, stacked in a vertical
 * layout under a hint label. Show throws away the charts of the previous call before building new
 * ones, so the widget holds only the latest result. The hint is visible only while that result is
 * empty.
 */
#include "model/ui/center/GridSearchCharts.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

namespace kelvix::ui {

TGridSearchCharts::TGridSearchCharts(QWidget* Parent) : QWidget(Parent)
{
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(2, 2, 2, 2);
    FHint = new QLabel(tr("After a fit that searched a start-value grid, the chi-square at each grid point is drawn here "
                          "against each fitted parameter's start value."),
                       this);
    FHint->setObjectName(QStringLiteral("lblGridSearchHint"));
    FHint->setWordWrap(true);
    FHint->setAlignment(Qt::AlignCenter);
    FLayout->addWidget(FHint);
}

void TGridSearchCharts::Show(const TGridSearchResult& Result)
{
    // deleteLater frees each old chart once control returns to the event loop. Removing it from
    // the layout first keeps it out of the layout's geometry right away.
    for (QCustomPlot* chart : FCharts) {
        FLayout->removeWidget(chart);
        chart->deleteLater();
    }
    FCharts.clear();
    FHint->setVisible(Result.Empty());
    if (Result.Empty()) return;

    // Chi-squares span decades: a logarithmic axis needs positive values.
    QVector<double> chiSqrs;
    // A logarithmic axis cannot place zero, negative or infinite values, so these become NaN,
    // which is not drawn. For example, {4.0, 0, inf} plots only 4.0. The same chiSqrs vector is
    // paired with every parameter, so each axis.Values must be index-matched to Result.ChiSqrs.
    for (double c : Result.ChiSqrs) chiSqrs.push_back(c > 0 && std::isfinite(c) ? c : std::nan(""));
    for (const TGridSearchResult::TParamAxis& axis : Result.Params) {
        auto* chart = new QCustomPlot(this);
        chart->setObjectName(QStringLiteral("chtGridSearch%1").arg(FCharts.size()));
        chart->setMinimumHeight(120);
        QCPGraph* graph = chart->addGraph();
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(0, 0, 160), 5));
        // The false argument says the keys are not already sorted, so QCustomPlot sorts the points
        // by start value itself.
        graph->setData(QVector<double>(axis.Values.begin(), axis.Values.end()), chiSqrs, false);
        chart->xAxis->setLabel(QString::fromStdString(axis.Caption));
        chart->yAxis->setLabel(tr("ChiSqr"));
        chart->yAxis->setScaleType(QCPAxis::stLogarithmic);
        chart->yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        if (axis.Log) {
            chart->xAxis->setScaleType(QCPAxis::stLogarithmic);
            chart->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        }
        chart->rescaleAxes();
        // Points on the frame are hard to see: a little room around them.
        chart->xAxis->scaleRange(1.1, chart->xAxis->range().center());
        chart->yAxis->scaleRange(1.2, chart->yAxis->range().center());
        FLayout->addWidget(chart);
        FCharts.push_back(chart);
    }
}

}  // namespace kelvix::ui
