/*
 * Tests the estimate of a column's noise standard deviation, made from polynomial fits against a
 * time column. The first fixture calls EstimateColumnStdDev on single columns. It checks which
 * rows count, that a window needs more usable rows than its size, that values are read after the
 * column's scale, and that a failed estimate leaves the caller's result untouched. The second
 * fixture runs EstimateSensorStdDevs over the whole document. It checks which columns belong to a
 * sensor, by modelling ID and xtal or by multi-sensor name, that columns without an estimate keep
 * -1, and that a cancel through the progress stops part-way.
 */
#include "model/center/StdDevEstimate.h"

#include <cmath>

#include "kinetic/KineticTestSupport.h"
#include "model/fitting/PolyFit.h"

namespace kelvix::testing {
namespace {

// A slow parabola with a saw-tooth noise of known size on top.
std::vector<double> NoisySignal(std::int32_t Count, double Noise)
{
    std::vector<double> y;
    // The term (i % 3) - 1 cycles -1, 0, +1, so the noise repeats -Noise, 0, +Noise on the
    // parabola; for example i = 5 with Noise 0.5 gives 0.25 - 15 + 0.5 = -14.25.
    for (std::int32_t i = 0; i < Count; ++i) y.push_back(0.01 * i * i - 3 * i + ((i % 3) - 1) * Noise);
    return y;
}

std::vector<double> Ramp(std::int32_t Count)
{
    std::vector<double> x;
    // Time runs 0 .. Count-1, one unit per row, so each row's time equals its index.
    for (std::int32_t i = 0; i < Count; ++i) x.push_back(i);
    return x;
}

class StdDevEstimate : public DocumentTest {};

TEST_F(StdDevEstimate, EightyUsableOfHundredRowsWithWindowHundredLeavesTheColumn)
{
    std::vector<double> y = NoisySignal(100, 0.5);
    // Blanks entries 0, 5, ..., 95, which leaves 80 of the 100 rows with a value.
    for (std::size_t i = 0; i < 20; ++i) y[i * 5] = kNoValue;  // 80 rows with values
    TDataColumn* x = AddColumn("Time", Ramp(100));
    TDataColumn* f = AddColumn("F3", y);
    double result = 42;
    // A window of 100 exceeds the 80 usable rows, so the call fails and result keeps its sentinel
    // 42.
    EXPECT_FALSE(EstimateColumnStdDev(*x, *f, 100, 2, result));
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(EstimateColumnStdDev(*x, *f, 80, 2, result)) << "more rows than the window are needed";
    EXPECT_EQ(result, 42);
    // With 80 usable rows, 79 is the largest window that succeeds, because the count must be
    // strictly greater than the window.
    EXPECT_TRUE(EstimateColumnStdDev(*x, *f, 79, 2, result));
    EXPECT_GT(result, 0);
}

TEST_F(StdDevEstimate, UsesTheNoiseEstimateOfTheRowsWithBothValuesAndNotMasked)
{
    // Rows 11..15 carry wild outliers: masked, or without a time, they must
    // not count.
    std::vector<double> y = NoisySignal(60, 0.2);
    std::vector<double> t = Ramp(60);
    // Only the odd entries 11 and 13 get +1000. With rows numbered from 1, entries 10..14 are rows
    // 11..15: rows 11, 12, 14 and 15 are masked below and entry 12 (row 13) has no time, so
    // together they drop exactly the entries the loop at 60 skips.
    for (std::size_t i = 10; i < 15; ++i) y[i] += 1000.0 * static_cast<double>(i % 2);
    t[12] = kNoValue;
    TDataColumn* x = AddColumn("Time", t);
    TDataColumn* f = AddColumn("F3", y);
    for (std::int32_t row : {11, 12, 14, 15}) Doc.DataColumns().SetRowTag(row, TRowTag::rtMasked);
    // The reference loop keeps row 30, so a marked row must still be used.
    Doc.DataColumns().SetRowTag(30, TRowTag::rtMarked);  // marked rows count

    TDoubleArray xs;
    TDoubleArray ys;
    for (std::size_t i = 0; i < 60; ++i) {
        if (i >= 10 && i < 15) continue;
        xs.push_back(t[i]);
        ys.push_back(y[i]);
    }
    // The reference is EstimateNoise over only the usable pairs; exact equality at 68 ties the
    // column estimate to that call on the filtered data.
    const TNoiseEstimate expected = EstimateNoise(xs, ys, 10, 3);
    ASSERT_GT(expected.Noise, 0);
    double result = 0;
    ASSERT_TRUE(EstimateColumnStdDev(*x, *f, 10, 2, result));
    EXPECT_DOUBLE_EQ(result, expected.Noise);

    // Unmasked, the outliers do reach the estimate's windows.
    for (std::int32_t row : {11, 12, 14, 15}) Doc.DataColumns().SetRowTag(row, TRowTag::rtNone);
    double unmasked = 0;
    ASSERT_TRUE(EstimateColumnStdDev(*x, *f, 10, 2, unmasked));
    EXPECT_NE(unmasked, result);
}

TEST_F(StdDevEstimate, ValuesAreReadInTheColumnsBaseUnits)
{
    // Stored values times the column's scale are what the models compute in.
    TDataColumn* x = AddColumn("Time", Ramp(40));
    TDataColumn* f = AddColumn("F3", NoisySignal(40, 0.3));
    double plain = 0;
    ASSERT_TRUE(EstimateColumnStdDev(*x, *f, 10, 2, plain));
    // Scaling the stored values by 1000 must scale the estimate by 1000, up to a relative error of
    // 1e-6.
    f->SetScale(1000);
    double scaled = 0;
    ASSERT_TRUE(EstimateColumnStdDev(*x, *f, 10, 2, scaled));
    EXPECT_NEAR(scaled, plain * 1000, plain * 1e-6);
}

TEST_F(StdDevEstimate, NoiseFreeSignalGivesNoEstimate)
{
    std::vector<double> y;
    for (std::int32_t i = 0; i < 30; ++i) y.push_back(2.0 * i + 1);
    TDataColumn* x = AddColumn("Time", Ramp(30));
    TDataColumn* f = AddColumn("F3", y);
    double result = 7;
    EXPECT_FALSE(EstimateColumnStdDev(*x, *f, 10, 1, result));
    EXPECT_EQ(result, 7);
}

// Tagged gives a column the modelling ID and xtal through which EstimateSensorStdDevs assigns it
// to a sensor.
class SensorStdDevs : public DocumentTest {
protected:
    TDataColumn* Tagged(const std::string& Name, const std::vector<double>& Values, const std::string& ID, std::int32_t Xtal)
    {
        TDataColumn* c = AddColumn(Name, Values);
        c->SetModelingID(ID);
        c->SetXtal(Xtal);
        return c;
    }
};

TEST_F(SensorStdDevs, SetsThePropertyOfEveryFAndDColumnOfEachSensor)
{
    // The time column carries xtal 255, yet it serves sensors 1 and 8 below.
    Tagged("Time", Ramp(50), "Time", 255);
    TDataColumn* f1 = Tagged("F3_1", NoisySignal(50, 0.5), "F3", 1);
    TDataColumn* d1 = Tagged("D3_1", NoisySignal(50, 0.1), "D3", 1);
    TDataColumn* f8 = Tagged("F5_8", NoisySignal(50, 0.2), "F5", 8);
    TDataColumn* other = AddColumn("Temp", NoisySignal(50, 0.5));
    std::vector<double> sparse = NoisySignal(50, 0.5);
    // Blanking 35 entries leaves 15 rows, too few for a window of 20.
    for (std::size_t i = 0; i < 35; ++i) sparse[i] = kNoValue;
    TDataColumn* tooFew = Tagged("F7_2", sparse, "F7", 2);

    TFakeProgressService progress;
    auto run = ProgressService().Begin("Estimating");
    ASSERT_TRUE(EstimateSensorStdDevs(Doc, 20, 2, run.get()));
    double expected = 0;
    // The stored property must equal a direct estimate made with the same window and polynomial.
    ASSERT_TRUE(EstimateColumnStdDev(*Col("Time"), *f1, 20, 2, expected));
    EXPECT_DOUBLE_EQ(f1->StdDev(), expected);
    EXPECT_GT(d1->StdDev(), 0);
    // D3_1 carries a fifth of F3_1's noise on the same parabola, so its estimate must be smaller.
    EXPECT_LT(d1->StdDev(), f1->StdDev());
    EXPECT_GT(f8->StdDev(), 0);
    EXPECT_EQ(other->StdDev(), -1) << "untagged columns are no sensor's";
    EXPECT_EQ(tooFew->StdDev(), -1) << "15 rows for a window of 20";
    EXPECT_GT(progress.Runs.at(0).Steps, 0u);
}

TEST_F(SensorStdDevs, EightyUsableOfHundredRowsLeaveTheColumnUnchanged)
{
    std::vector<double> y = NoisySignal(100, 0.5);
    // Blanks entries 0, 7, ..., 63 (10 rows); masking rows 90..99 removes 10 more, which leaves 80
    // usable.
    for (std::size_t i = 0; i < 10; ++i) y[i * 7] = kNoValue;
    Tagged("Time", Ramp(100), "Time", 255);
    TDataColumn* f = Tagged("F3_1", y, "F3", 1);
    for (std::int32_t row = 90; row <= 99; ++row) Doc.DataColumns().SetRowTag(row, TRowTag::rtMasked);
    // The changed flag is cleared first so that 147 proves a failed estimate does not set it.
    f->SetNotChanged();
    ASSERT_TRUE(EstimateSensorStdDevs(Doc, 100, 2, nullptr));
    EXPECT_EQ(f->StdDev(), -1);
    EXPECT_FALSE(f->IsChanged());
    // 79 is below the 80 usable rows, so the same column now gets an estimate.
    ASSERT_TRUE(EstimateSensorStdDevs(Doc, 79, 2, nullptr));
    EXPECT_GT(f->StdDev(), 0);
}

TEST_F(SensorStdDevs, UntaggedColumnsAreFoundByTheirMultiSensorNames)
{
    // The number after the underscore ties a column to a sensor, so only sensor 1 has a time
    // column.
    AddColumn("Time_1", Ramp(50));
    TDataColumn* f = AddColumn("F_1:3", NoisySignal(50, 0.5));
    TDataColumn* d = AddColumn("D_1:3", NoisySignal(50, 0.1));
    TDataColumn* f11 = AddColumn("F_11:3", NoisySignal(50, 0.5));
    // Only sensor 1 has a time column, so F_2:3 and F_11:3 must keep -1.
    TDataColumn* f2 = AddColumn("F_2:3", NoisySignal(50, 0.5));  // sensor 2 has no time column
    ASSERT_TRUE(EstimateSensorStdDevs(Doc, 20, 2, nullptr));
    EXPECT_GT(f->StdDev(), 0);
    EXPECT_GT(d->StdDev(), 0);
    EXPECT_EQ(f11->StdDev(), -1);
    EXPECT_EQ(f2->StdDev(), -1);
}

TEST_F(SensorStdDevs, CancelStopsAndReportsIt)
{
    Tagged("Time", Ramp(50), "Time", 255);
    TDataColumn* f1 = Tagged("F3_1", NoisySignal(50, 0.5), "F3", 1);
    TDataColumn* f2 = Tagged("F3_2", NoisySignal(50, 0.5), "F3", 2);
    TFakeProgressService progress;
    // The cancel comes after F3_1's estimate and before F3_2's, so the run reports false with only
    // f1 set.
    progress.CancelAfterSteps = 2;
    auto run = ProgressService().Begin("Estimating");
    EXPECT_FALSE(EstimateSensorStdDevs(Doc, 20, 2, run.get()));
    EXPECT_GT(f1->StdDev(), 0);
    EXPECT_EQ(f2->StdDev(), -1);
    // Without a progress it runs to its end.
    EXPECT_TRUE(EstimateSensorStdDevs(Doc, 20, 2, nullptr));
    EXPECT_GT(f2->StdDev(), 0);
}

}  // namespace
}  // namespace kelvix::testing
