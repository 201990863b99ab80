// The noise estimate of a curve and its lower chart.

#include <cmath>

#include "PlotExTestSupport.h"
#include "core/base/NumberText.h"

namespace kelvix::testing {
namespace {

class NoiseTest : public PlotExTest {
protected:
    // The click on the point of a data row.
    TColSeriesMouseInfo At(const TKColFastLineSeries& Curve, std::int32_t Row) const
    {
        // Only SeriesIndex and RowIndex are set, and the index is looked up in the plot, so the
        // curve must already have been added with Add.
        TColSeriesMouseInfo info;
        info.SeriesIndex = Plot->GetSeriesIndex(&Curve);
        info.RowIndex = Row;
        return info;
    }
};

// Sample standard deviation of the residuals of a least-squares line.
double LineResidualStdDev(const std::vector<double>& x, const std::vector<double>& y)
{
    // n is a double so the divisions below stay in floating point; the slope's denominator is zero
    // unless x holds at least two distinct values, and the final division needs n > 1.
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // Closed-form least squares: for x = 3..7, n = 5, Σx = 25 and Σx² = 135, so the denominator is
    // 5·135 − 25² = 50.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - slope * sx) / n;
    double ss = 0;
    for (std::size_t i = 0; i < x.size(); ++i) ss += std::pow(y[i] - offset - slope * x[i], 2);
    // Divides by n − 1, not n − 2, and the test below expects the plot's estimate to match this to
    // 1e-12.
    return std::sqrt(ss / (n - 1));
}

TEST_F(NoiseTest, TheEstimateChecksItsPolynomial)
{
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 20);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    // With 5 points and degree 5 the points do not exceed degree + 1 = 6, so the first assertion
    // fires; the second call shows the second argument is the degree.
    EXPECT_THROW_TEXT(Plot->DrawAndCalculateStdDev(At(curve, 5), 5, false, 5), EAssertionFailed,
                      "Number of points used in standard deviation estimate has to be larger than the degree + 1 of the polynomial used "
                      "to fit baseline. (FPlotEx)");
    EXPECT_THROW_TEXT(Plot->DrawAndCalculateStdDev(At(curve, 5), -1, false, 5), EAssertionFailed,
                      "The degree of the polynomial cannot be smaller than zero. (FPlotEx)");
}

TEST_F(NoiseTest, ACentredWindowNearTheStartIsCutNotMoved)
{
    // Column t holds the row number and column a holds r % 3, so the measured curve's X values
    // equal row numbers.
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 20, [](std::int32_t c, std::int32_t r) { return c == 1 ? r : r % 3; });
    doc.DataColumns().SetRowTag(2, TRowTag::rtMasked);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    curve.Color = RGBColor(255, 0, 0);
    Plot->SetAxisCaption(TAxisKind::akBottom, "Seconds");
    Chart.Title = "kept";
    // Qualifying rows 1, 3, 4, ...: the third is row 4.
    const double result = Plot->DrawAndCalculateStdDev(At(curve, 4), 2, false, 10);
    // With 10 points the window would begin five qualifying points before index 2; it is cut at
    // index 0 instead of being shifted right, which leaves qualifying rows 1 and 3..8, seven in
    // all, and the call answers -1.
    EXPECT_EQ(result, -1.0);
    EXPECT_EQ(Plot->StdDevChart().Title, "Too few points in series to calculate StdDev");
    const TKCustomLineSeries& meas = Plot->lsMeas();
    // Row 2 is masked, so the seven points are rows 1, 3, 4, 5, 6, 7 and 8.
    ASSERT_EQ(meas.Count(), 7);
    EXPECT_EQ(meas.XValue(0), 1);
    EXPECT_EQ(meas.XValue(1), 3);
    EXPECT_EQ(meas.XValue(6), 8);
    EXPECT_EQ(meas.Title, "a");
    EXPECT_EQ(meas.Color, RGBColor(255, 0, 0));
    EXPECT_EQ(Plot->lsFit().Color, RGBColor(0, 0, 255));
    EXPECT_EQ(Plot->lsFit().Title, "PolyFit");
    // No estimate was made, so the fit curve stays empty.
    EXPECT_EQ(Plot->lsFit().Count(), 0);
    // The lower chart's bottom caption is taken from the main plot's bottom axis.
    EXPECT_EQ(Plot->StdDevChart().BottomAxis().Title, "Seconds");
    EXPECT_TRUE(Plot->StdDevLegendVisible());
}

TEST_F(NoiseTest, TheEstimateFitsTheUnscaledValuesAndShowsTheScaledResult)
{
    const std::vector<double> wiggle{0, 1, 0, 1, 0, 1, 1, 0};
    // Rows run from 1, so row r reads wiggle[r − 1].
    TGridData& doc = NewDoc({{"t"}, {"a"}}, 8, [&](std::int32_t c, std::int32_t r) { return c == 1 ? r : r + wiggle[r - 1]; });
    // The expected values below are doubled, so the returned value is the residual spread of the
    // scaled values, while the title at 95 prints half of it.
    Col(doc, 2).SetScale(2.0);
    TKColFastLineSeries& curve = Add(doc, 1, 2);
    curve.Color = RGBColor(0, 128, 0);
    // From the clicked row on: rows 3..7.
    const double result = Plot->DrawAndCalculateStdDev(At(curve, 3), 2, true, 5);
    std::vector<double> x, y;
    for (std::int32_t r = 3; r <= 7; ++r) {
        x.push_back(r);
        y.push_back(2.0 * (r + wiggle[r - 1]));
    }
    // Rows 3..7 give y = 6, 10, 10, 14, 16; the line is 2.4x − 0.8, the residuals are −0.4, 1.2,
    // −1.2, 0.4 and 0, so ss = 3.2 and the result is √(3.2/4) ≈ 0.894.
    const double expected = LineResidualStdDev(x, y);
    EXPECT_NEAR(result, expected, 1e-12);
    EXPECT_EQ(Plot->StdDevChart().Title, "StdDev = " + FloatToStrGeneral(result / 2.0, 1, '.'));
    ASSERT_EQ(Plot->lsFit().Count(), 5);
    // The measured curve holds the scaled values: row 3 gives 2·(3 + 0) = 6.
    EXPECT_EQ(Plot->lsMeas().YValue(0), y[0]);
    EXPECT_EQ(Plot->lsFit().Color, RGBColor(255, 0, 0));  // the measured curve is not red

    // Centred on row 5 with 5 points: rows 3..7 again.
    EXPECT_NEAR(Plot->DrawAndCalculateStdDev(At(curve, 5), 2, false, 5), expected, 1e-12);
}

TEST_F(NoiseTest, TheQuietestWindowOfASeries)
{
    TKCustomLineSeries series;
    const std::vector<double> y{5, 0, 5, 0, 1, 1, 1, 1, 1, 0, 9};
    for (std::size_t i = 0; i < y.size(); ++i) series.AddXY(static_cast<double>(i), y[i]);
    // A start of −1 asks for a search; points 4..7 and 5..8 are both all ones, and the earlier
    // start, 4, is written back.
    int start = -1;
    EXPECT_DOUBLE_EQ(Plot->GetStdDevFromSeries(series, start, 4, 1, 3.0), 0.0);
    EXPECT_EQ(start, 4);
    start = 0;
    // With the start fixed at 0 the window is 5, 0, 5, 0: mean 2.5, four squared deviations of
    // 6.25 summing to 25, divided by 3.
    const double first = Plot->GetStdDevFromSeries(series, start, 4, 1, 1.0);
    EXPECT_NEAR(first, std::sqrt(25.0 / 3.0), 1e-12);
    // The last argument multiplies the result, so 2.0 doubles it.
    EXPECT_NEAR(Plot->GetStdDevFromSeries(series, start, 4, 1, 2.0), 2 * first, 1e-12);

    TKCustomLineSeries few;
    few.AddXY(0, 1);
    few.AddXY(1, 2);
    start = -1;
    // Two points are fewer than the window of 4, so the call answers −1 and leaves start
    // untouched.
    EXPECT_EQ(Plot->GetStdDevFromSeries(few, start, 4, 1, 1.0), -1.0);
    EXPECT_EQ(start, -1);
}

TEST_F(NoiseTest, AWindowStartNearTheEndReadsNoPointBeyondTheSeries)
{
    TKCustomLineSeries series;
    // Y alternates 0, 1, so points 4 and 5 hold 0 and 1: mean 0.5, squares summing to 0.5, divided
    // by 1.
    for (int i = 0; i < 6; ++i) series.AddXY(i, i % 2);
    int start = 4;
    // Points 4 and 5 only.
    EXPECT_NEAR(Plot->GetStdDevFromSeries(series, start, 4, 1, 1.0), std::sqrt(0.5), 1e-12);
    // A start equal to the point count leaves no point, so the answer is −1.
    start = 6;
    EXPECT_EQ(Plot->GetStdDevFromSeries(series, start, 4, 1, 1.0), -1.0);
}

TEST_F(NoiseTest, TheLowerChartShowsAndHides)
{
    // The lower chart starts hidden.
    EXPECT_FALSE(Plot->StdDevChartVisible());
    Plot->ShowStdDevChart();
    EXPECT_TRUE(Plot->StdDevChartVisible());
    Plot->HideStdDevChart();
    EXPECT_FALSE(Plot->StdDevChartVisible());
    // The measured curve's defaults hold after hiding: green, with no point markers.
    EXPECT_EQ(Plot->lsMeas().Color, clGreen);
    EXPECT_FALSE(Plot->lsMeas().Pointer.Visible);
    EXPECT_EQ(Plot->StdDevChart().SeriesCount(), 2);
}

}  // namespace
}  // namespace kelvix::testing
