#pragma once
// A chart with two straight lines (red rising on the left axis 0..10,
// blue falling on the right axis 75..25) shown in a TChartView at 600 x 400 on the offscreen platform, and
// mouse helpers that send the events the way the window system does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "plot/chart/Chart.h"
#include "plot/series/KLineSeries.h"
#include "plot/ui/chart/ChartView.h"

namespace kelvix::testing {

inline void SendMouseMove(QWidget& Widget, QPoint Pos, Qt::MouseButtons Buttons = Qt::NoButton,
                          Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(Pos), QPointF(Widget.mapToGlobal(Pos)), Qt::NoButton, Buttons, Modifiers);
    QApplication::sendEvent(&Widget, &move);
}

// Press, a few moves, release: a drag as the user makes it.
inline void Drag(QWidget& Widget, Qt::MouseButton Button, QPoint From, QPoint To, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QTest::mousePress(&Widget, Button, Modifiers, From);
    for (int step = 1; step <= 4; ++step) {
        SendMouseMove(Widget, From + (To - From) * step / 4, Button, Modifiers);
    }
    QTest::mouseRelease(&Widget, Button, Modifiers, To);
}

inline bool IsColor(QRgb Pixel, QColor Expected, int Tolerance = 40)
{
    return std::abs(qRed(Pixel) - Expected.red()) <= Tolerance && std::abs(qGreen(Pixel) - Expected.green()) <= Tolerance &&
           std::abs(qBlue(Pixel) - Expected.blue()) <= Tolerance;
}

inline void SaveScreenshot(const QImage& Image, const std::string& Name)
{
    const char* dir = std::getenv("KELVIX_SCREENSHOT_DIR");
    if (dir == nullptr) return;
    QDir().mkpath(QString::fromUtf8(dir));
    Image.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(Name));
}

class ChartViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Red.Title = "Red curve";
        Red.Color = clRed;
        Red.LinePen.Width = 3;
        Red.AddXY(0.0, 0.0);
        Red.AddXY(10.0, 10.0);
        Red.SetParentChart(&Chart);
        Blue.Title = "Blue curve";
        Blue.Color = RGBColor(0, 0, 255);
        Blue.LinePen.Width = 3;
        Blue.SetVertAxis(TVertAxis::aRightAxis);
        // Falling where the red rises: apart from it except at the middle.
        Blue.AddXY(0.0, 75.0);
        Blue.AddXY(10.0, 25.0);
        Blue.SetParentChart(&Chart);
        View = std::make_unique<ui::TChartView>(Chart);
        View->resize(600, 400);
        View->show();
        View->replot();
    }

    // Pixels of chart values as the chart maps them.
    QPoint At(double X, double YLeft) const { return {Chart.BottomAxis().CalcPosValue(X), Chart.LeftAxis().CalcPosValue(YLeft)}; }
    QPoint AtRight(double X, double YRight) const { return {Chart.BottomAxis().CalcPosValue(X), Chart.RightAxis().CalcPosValue(YRight)}; }
    QImage Shown() const
    {
        View->replot();
        return View->grab().toImage();
    }

    TChart Chart;
    TKLineSeries Red;
    TKLineSeries Blue;
    std::unique_ptr<ui::TChartView> View;
};

}  // namespace kelvix::testing
