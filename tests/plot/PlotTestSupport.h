#pragma once
// Headless plotting: a chart of a chosen pixel size, a canvas that records
// what is drawn, and a small data document with an X and a Y column.

#include "support/Expect.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "plot/chart/Chart.h"
#include "plot/chart/ChartCanvas.h"
#include "plot/series/KColFastLineSeries.h"

namespace kelvix::testing {

// A chart whose plotting rectangle is the whole chart, from (0, 0).
class TFakeChart : public TChart {
public:
    TFakeChart(int width, int height)
    {
        SetSize(width, height);
        SetChartRect({0, 0, width, height});
        for (TChartAxis* a : {&BottomAxis(), &LeftAxis(), &RightAxis()}) a->Automatic = a->AutomaticMinimum = a->AutomaticMaximum = false;
    }
    void Repaint() override { ++Repaints; }
    int Repaints = 0;
};

class TRecordingCanvas : public TChartCanvas {
public:
    enum class TKind { Polyline, Rectangle, Ellipse, Polygon, Line, Text, Fill };
    struct TCall {
        TKind Kind;
        std::vector<TChartPoint> Points;  // polyline, polygon, line (2 points)
        TChartRect Rect;                  // rectangle, ellipse, fill
        TChartPen Pen;
        TChartBrush Brush;
        TChartFont Font;
        std::string Text;
        double Angle = 0.0;
        TColor Color = 0;
        TBrushStyle Style = TBrushStyle::bsSolid;
        int Transparency = 0;
    };

    void SetPen(const TChartPen& p) override { FPen = p; }
    void SetBrush(const TChartBrush& b) override { FBrush = b; }
    void SetFont(const TChartFont& f) override { FFont = f; }
    void MoveTo(int x, int y) override { FAt = {x, y}; }
    void LineTo(int x, int y) override
    {
        Add(TKind::Line).Points = {FAt, {x, y}};
        FAt = {x, y};
    }
    void Polyline(std::span<const TChartPoint> pts) override
    {
        if (OnPolyline) OnPolyline();
        Add(TKind::Polyline).Points.assign(pts.begin(), pts.end());
    }
    void Rectangle(const TChartRect& r) override { Add(TKind::Rectangle).Rect = r; }
    void Ellipse(const TChartRect& r) override { Add(TKind::Ellipse).Rect = r; }
    void Polygon(std::span<const TChartPoint> pts) override { Add(TKind::Polygon).Points.assign(pts.begin(), pts.end()); }
    void RotatedText(int x, int y, double angle, const std::string& text) override
    {
        TCall& c = Add(TKind::Text);
        c.Points = {{x, y}};
        c.Angle = angle;
        c.Text = text;
    }
    void FillBlended(const TChartRect& r, TColor color, TBrushStyle style, int transparency) override
    {
        TCall& c = Add(TKind::Fill);
        c.Rect = r;
        c.Color = color;
        c.Style = style;
        c.Transparency = transparency;
    }

    std::vector<TCall> Of(TKind kind) const
    {
        std::vector<TCall> out;
        for (const TCall& c : Calls) {
            if (c.Kind == kind) out.push_back(c);
        }
        return out;
    }
    // Shapes that mark a symbol (everything but lines, polylines and texts).
    int SymbolCount() const
    {
        int n = 0;
        for (const TCall& c : Calls) n += c.Kind == TKind::Rectangle || c.Kind == TKind::Ellipse || c.Kind == TKind::Polygon;
        return n;
    }

    std::vector<TCall> Calls;
    std::function<void()> OnPolyline;  // lets a test make drawing fail

private:
    TCall& Add(TKind kind)
    {
        Calls.push_back({kind, {}, {}, FPen, FBrush, FFont, {}, 0.0, 0, TBrushStyle::bsSolid, 0});
        return Calls.back();
    }
    TChartPen FPen;
    TChartBrush FBrush;
    TChartFont FFont;
    TChartPoint FAt;
};

// A document with `cols` columns of `rows` rows.
class TPlotDocument {
public:
    TPlotDocument(std::int32_t cols, std::int32_t rows)
    {
        Grid.SetColCount(cols);
        Grid.SetDataRowCount(rows);
    }
    TDataColumn& Col(std::int32_t index) { return *Grid.DataColumns().GetColumnByIndex(index); }
    // Writes values into rows 1.. of a column.
    void Fill(std::int32_t col, const std::vector<double>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) Col(col).SetValueAsDouble(static_cast<std::int32_t>(i) + 1, values[i]);
    }
    void Fill(std::int32_t col, const std::function<double(std::int32_t row)>& value)
    {
        for (std::int32_t r = 1; r <= Grid.DataRowCount(); ++r) Col(col).SetValueAsDouble(r, value(r));
    }
    TGridData Grid;
};

// Binds a series to columns 1 (X) and 2 (Y) and adds every row.
inline void BindAllRows(TKColFastLineSeries& s, TPlotDocument& doc, std::int32_t xcol = 1, std::int32_t ycol = 2)
{
    s.SetXYColumns(&doc.Col(xcol), &doc.Col(ycol));
    s.ResetRowsToPlot();
    for (std::int32_t r = 1; r <= doc.Grid.DataRowCount(); ++r) s.AddRowToPlot(r);
}

// The drawn points as (x, y) pairs.
inline std::vector<std::pair<double, double>> DrawnPoints(const TChartLineSeries& s)
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < s.Count(); ++i) pts.emplace_back(s.XValue(i), s.YValue(i));
    return pts;
}

}  // namespace kelvix::testing
