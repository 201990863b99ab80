#pragma once
// Mouse cursors of the chart: the platform's own and the program's drawn
// cursors "CRADD", "CRREMOVE", "CRZOOM" and "CROFFSETTOZERO".

#include <QCursor>
#include <QString>

#include "plot/chart/ChartTypes.h"

namespace kelvix::ui {

// Any unknown number gives the arrow.
QCursor ToQCursor(TChartCursor Cursor);
// The program's cursor by its resource name; the arrow for other names.
QCursor NamedChartCursor(const QString& Name);

}  // namespace kelvix::ui
