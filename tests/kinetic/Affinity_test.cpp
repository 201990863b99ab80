/*
 * Tests FitLangmuirIsotherm on exact, noisy and two-point data, and TAffinityAnalysis on a
 * document. The analysis is first given a document by Initialize and then a concentration and a
 * response column index. It keeps the rows where both values are positive. Calculate fits these
 * points, fills the Ka and Rmax texts and builds a 301-point fit line. Plot draws the line from
 * the typed texts instead. Each failure becomes one Error message in Prompts, and a failing
 * Calculate empties both texts.
 */
#include "model/analysis/Affinity.h"

#include <cmath>

#include "kinetic/KineticTestSupport.h"
#include "support/Expect.h"

namespace kelvix::testing {
namespace {

// Residual sum of squares against the isotherm; per the worked values below, LangmuirResponse is
// Rmax * Ka * c / (1 + Ka * c). It lets the test check that the fit sits at a least-squares
// minimum.
double SumOfSquares(const TDoubleArray& X, const TDoubleArray& Y, double Rmax, double Ka)
{
    double sum = 0;
    for (std::size_t i = 0; i < X.size(); ++i) {
        const double d = Y[i] - LangmuirResponse(Rmax, Ka, X[i]);
        sum += d * d;
    }
    return sum;
}

TEST(LangmuirFit, RecoversTheConstantsOfExactPoints)
{
    const TDoubleArray conc{0.1, 0.2, 0.5, 1, 2, 5, 10, 20};
    TDoubleArray response;
    for (double c : conc) response.push_back(LangmuirResponse(2.5, 0.8, c));
    // The double-reciprocal line is exact here; the fit cannot improve it.
    const TLangmuirResult r = FitLangmuirIsotherm(conc, response);
    EXPECT_NEAR(r.Rmax, 2.5, 1e-9);
    EXPECT_NEAR(r.Ka, 0.8, 1e-9);
}

TEST(LangmuirFit, NoisyPointsEndAtTheLeastSquaresMinimum)
{
    const TDoubleArray conc{0.1, 0.2, 0.5, 1, 2, 5, 10, 20};
    const double noise[] = {0.04, -0.03, 0.05, -0.04, 0.03, -0.05, 0.04, -0.03};
    TDoubleArray response;
    for (std::size_t i = 0; i < conc.size(); ++i) response.push_back(LangmuirResponse(2.5, 0.8, conc[i]) * (1 + noise[i]));
    const TLangmuirResult r = FitLangmuirIsotherm(conc, response);
    ASSERT_TRUE(r.Fitted);
    EXPECT_NEAR(r.Rmax, 2.5, 0.1);
    EXPECT_NEAR(r.Ka, 0.8, 0.1);
    // Any nearby pair fits worse: the double-reciprocal start (which weighs
    // the small responses heavily) was improved on.
    const double best = SumOfSquares(conc, response, r.Rmax, r.Ka);
    // Scaling each constant by 1% either way must raise the sum. This only checks the
    // neighbourhood, not a global minimum.
    for (double f : {0.99, 1.01}) {
        EXPECT_GT(SumOfSquares(conc, response, r.Rmax * f, r.Ka), best) << f;
        EXPECT_GT(SumOfSquares(conc, response, r.Rmax, r.Ka * f), best) << f;
    }
}

TEST(LangmuirFit, TwoPoints)
{
    // An isotherm through both exists.
    const TLangmuirResult through = FitLangmuirIsotherm({1, 3}, {1, 1.5});
    EXPECT_NEAR(through.Rmax, 2, 1e-9);
    EXPECT_NEAR(through.Ka, 1, 1e-9);
    // Falling responses: no isotherm; the double-reciprocal line through
    // (1, 0.5) and (0.5, 1) has offset 1.5 and slope -1.
    const TLangmuirResult falling = FitLangmuirIsotherm({1, 2}, {2, 1});
    EXPECT_NEAR(falling.Rmax, 1 / 1.5, 1e-9);
    // Ka follows as offset / slope = 1.5 / -1 = -1.5, and Rmax as 1 / offset.
    EXPECT_NEAR(falling.Ka, -1.5, 1e-9);
    EXPECT_THROW_TEXT(FitLangmuirIsotherm({1}, {1}), Exception, "Need at least two points to make a fit");
}

class Affinity : public DocumentTest {
protected:
    // Rmax 2.5, Ka 0.8 on the good rows; row 2 has no concentration, rows 3
    // and 4 a concentration of zero and below, row 6 a negative response.
    void AddPoints()
    {
        // Only rows 1, 5, 7 and 8 keep two positive values, so the points have concentrations 0.5,
        // 2, 5 and 10.
        AddColumn("Time", {1, 2, 3, 4, 5, 6, 7, 8});
        AddColumn("Conc", {0.5, kNoValue, 0, -1, 2, 3, 5, 10});
        std::vector<double> r;
        for (double c : {0.5, 1.0, 1.0, 1.0, 2.0, 3.0, 5.0, 10.0}) r.push_back(LangmuirResponse(2.5, 0.8, c));
        r[5] = -1;
        AddColumn("Response", r);
    }
    // Returns the newest prompt text, or an empty string when none was shown, so a mismatch prints
    // readably.
    std::string LastMessage() const { return Prompts.Messages.empty() ? "" : Prompts.Messages.back().Text; }

    TAffinityAnalysis Analysis;
};

TEST_F(Affinity, PointsAreRowsWithTwoPositiveValues)
{
    AddPoints();
    Analysis.Initialize(&Doc);
    EXPECT_EQ(Analysis.ColumnNames(), (std::vector<std::string>{"Time", "Conc", "Response"}));
    // -1 means no column is chosen. CanCalculate needs two chosen, different columns.
    EXPECT_EQ(Analysis.ConcIndex(), -1);
    EXPECT_EQ(Analysis.ResponseIndex(), -1);
    EXPECT_FALSE(Analysis.CanCalculate());
    Analysis.SetConcIndex(1);
    EXPECT_FALSE(Analysis.CanCalculate());
    Analysis.SetResponseIndex(1);
    EXPECT_FALSE(Analysis.CanCalculate());
    Analysis.SetResponseIndex(2);
    EXPECT_TRUE(Analysis.CanCalculate());

    EXPECT_EQ(Analysis.PointsX(), (TDoubleArray{0.5, 2, 5, 10}));
    ASSERT_EQ(Analysis.PointsY().size(), 4U);
    EXPECT_DOUBLE_EQ(Analysis.PointsY()[1], LangmuirResponse(2.5, 0.8, 2));
    EXPECT_EQ(Analysis.BottomAxisTitle(), "Conc");
    EXPECT_EQ(Analysis.LeftAxisTitle(), "Response");
    // The axis maximum here is 10, the largest kept concentration.
    EXPECT_EQ(Analysis.BottomAxisMax(), 10);
}

TEST_F(Affinity, CalculateShowsTheConstantsAndTheFitLine)
{
    AddPoints();
    Analysis.Initialize(&Doc);
    Analysis.SetConcIndex(1);
    Analysis.SetResponseIndex(2);
    Analysis.Calculate(Prompts);
    EXPECT_TRUE(Prompts.Messages.empty()) << LastMessage();
    EXPECT_EQ(Analysis.KaText(), "0.8");
    EXPECT_EQ(Analysis.RmaxText(), "2.5");
    // The fit line runs from 0 to 10 in 300 equal steps of 1/30, so point 150 is at 5.
    ASSERT_EQ(Analysis.FitLineX().size(), 301U);
    EXPECT_EQ(Analysis.FitLineX()[0], 0);
    EXPECT_DOUBLE_EQ(Analysis.FitLineX()[150], 5);
    EXPECT_DOUBLE_EQ(Analysis.FitLineX()[300], 10);
    EXPECT_NEAR(Analysis.FitLineY()[300], LangmuirResponse(2.5, 0.8, 10), 1e-9);

    // Five significant digits, and the double-reciprocal estimates when no
    // isotherm goes through the points.
    TGridData other;
    // SetValueAsDouble takes a 1-based row and column, giving the rows (c 1, R 2) and (c 2, R 1)
    // of the falling two-point case. The analysis itself counts columns from 0.
    other.DataColumns().SetRowCount(2);
    for (const char* name : {"c", "R"}) {
        other.DataColumns().AddColumn();
        other.DataColumns().GetColumnByIndex(other.DataColumns().ColCount())->SetName(name);
    }
    other.DataColumns().SetValueAsDouble(1, 1, 1);
    other.DataColumns().SetValueAsDouble(1, 2, 2);
    other.DataColumns().SetValueAsDouble(2, 1, 2);
    other.DataColumns().SetValueAsDouble(2, 2, 1);
    TAffinityAnalysis falling;
    falling.Initialize(&other);
    falling.SetConcIndex(0);
    falling.SetResponseIndex(1);
    falling.Calculate(Prompts);
    // 1 / 1.5 = 0.666666..., shown with five significant digits.
    EXPECT_EQ(falling.RmaxText(), "0.66667");
    EXPECT_EQ(falling.KaText(), "-1.5");
}

TEST_F(Affinity, PlotDrawsTheTypedConstants)
{
    AddPoints();
    Analysis.Initialize(&Doc);
    Analysis.SetConcIndex(1);
    Analysis.SetResponseIndex(2);
    Analysis.SetKaText("1");
    Analysis.SetRmaxText("3");
    Analysis.Plot(Prompts);
    ASSERT_EQ(Analysis.FitLineY().size(), 301U);
    // With Ka 1 and Rmax 3, the line at c = 10 is 3 * 10 / 11.
    EXPECT_DOUBLE_EQ(Analysis.FitLineY()[300], 3 * 10.0 / 11);

    Analysis.SetKaText("abc");
    // An unreadable Ka is an Error message. The previous line and the typed text both stay as they
    // were.
    Analysis.Plot(Prompts);
    EXPECT_EQ(LastMessage(), "abc is not a valid float.");
    EXPECT_EQ(Prompts.Messages.back().Kind, TMessageKind::Error);
    EXPECT_DOUBLE_EQ(Analysis.FitLineY()[300], 3 * 10.0 / 11);
    EXPECT_EQ(Analysis.KaText(), "abc");
}

TEST_F(Affinity, FailuresShowTheirMessageAndClearTheEdits)
{
    AddPoints();
    // Few has a value only in row 5, so pairing Conc with it leaves a single point.
    AddColumn("Few", {kNoValue, kNoValue, kNoValue, kNoValue, 1, kNoValue, kNoValue, kNoValue});
    Analysis.Initialize(&Doc);
    const struct {
        std::int32_t Conc, Response;
        const char* Message;
    } cases[] = {
        {-1, -1, "Please choose a concentration and a response column."},
        {1, -1, "Please choose a concentration and a response column."},
        {-1, 2, "Please choose a concentration and a response column."},
        {2, 2, "Concentration and response columns must be different"},
        {1, 3, "Need at least two points to make a fit"},
    };
    for (const auto& c : cases) {
        Analysis.SetConcIndex(c.Conc);
        Analysis.SetResponseIndex(c.Response);
        // The texts are filled before each run, to show that a failing Calculate empties them.
        Analysis.SetKaText("1");
        Analysis.SetRmaxText("2");
        Analysis.Calculate(Prompts);
        EXPECT_EQ(LastMessage(), c.Message);
        EXPECT_EQ(Prompts.Messages.back().Kind, TMessageKind::Error);
        EXPECT_EQ(Analysis.KaText(), "");
        EXPECT_EQ(Analysis.RmaxText(), "");
    }
    // Each of the five cases adds exactly one message.
    EXPECT_EQ(Prompts.Messages.size(), 5U);
}

}  // namespace
}  // namespace kelvix::testing
