// kelvix-cli visco as a user runs it: the shifts it prints for known stacks.

#include <gtest/gtest.h>

#include "CliTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using kelvix::testing::TRun;

// The shifts printed for one overtone: its number, the frequency shift and the dissipation shift.
struct TShift {
    int N = 0;
    double F = 0;
    double D = 0;
};

class CliViscoTest : public kelvix::testing::TCliTest {
protected:
    // Prefixes the visco subcommand to the arguments.
    TRun Visco(const std::string& Args) const { return Run("visco " + Args); }

    // The overtones of the printed JSON, in order.
    static std::vector<TShift> Shifts(const std::string& Json)
    {
        std::vector<TShift> out;
        // Finds "Key": at or after From and parses the number just past it. The offset is the key
        // plus its two quotes and the colon, 3 characters. At is set to the match.
        auto number = [&Json](const std::string& Key, std::size_t From, std::size_t& At) {
            At = Json.find("\"" + Key + "\":", From);
            EXPECT_NE(At, std::string::npos) << Key;
            return std::strtod(Json.c_str() + At + Key.size() + 3, nullptr);
        };
        // For each "n": key, the next delta_f and delta_D after it are taken. This relies on the
        // two keys following n within the same overtone.
        for (std::size_t pos = Json.find("\"n\":"); pos != std::string::npos; pos = Json.find("\"n\":", pos + 1)) {
            TShift s;
            std::size_t at = 0;
            s.N = static_cast<int>(number("n", pos, at));
            s.F = number("delta_f", pos, at);
            s.D = number("delta_D", pos, at);
            out.push_back(s);
        }
        return out;
    }

    // Runs visco, requires status 0 and printed JSON, and returns the parsed overtones.
    std::vector<TShift> Ok(const std::string& Args) const
    {
        const TRun r = Visco(Args);
        EXPECT_EQ(r.Status, 0) << Args << "\n" << r.Err;
        EXPECT_NE(r.Out.find("{"), std::string::npos);
        return Shifts(r.Out);
    }
};

constexpr double kPi = std::numbers::pi;
constexpr double kRhoQ = 2648.0;
constexpr double kVQ = 3311.70659;

TEST_F(CliViscoTest, BareLiquidGivesKanazawaGordon)
{
    const std::vector<TShift> s =
        Ok("--layer1 none --fluid --overtones 1,3,13 --set 'Fluid dens=1260' --set 'Fluid visc=1.41' "
           "--set 'Fluid thick=1' --f0 10");
    ASSERT_EQ(s.size(), 3U);
    const int n[] = {1, 3, 13};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i].N, n[i]);
        // --f0 10 means 10e6 Hz, and ρη = 1260 × 1.41 from the fluid settings.
        const double df = -std::sqrt(n[i]) * std::pow(10e6, 1.5) * std::sqrt(1260 * 1.41 / (kPi * kVQ * kVQ * kRhoQ * kRhoQ));
        EXPECT_NEAR(s[i].F, df, 1e-11 * std::fabs(df));
        EXPECT_NEAR(s[i].D, -2 * df / (n[i] * 10e6), 1e-11 * std::fabs(df / (n[i] * 10e6)));
    }
}

TEST_F(CliViscoTest, ThinRigidFilmGivesSauerbreyAndMassesMatchThicknesses)
{
    const std::vector<TShift> s = Ok("--overtones 3 --set 'Layer1 dens=1200' --set 'Layer1 shear=1e10' --set 'Layer1 thick=1e-9'");
    ASSERT_EQ(s.size(), 1U);
    // At the default 4.95 MHz, with a mass of 1200 × 1e-9 = 1.2e-6 kg/m², this gives
    // -2·3·2.45025e13·1.2e-6 / (2648·3311.70659) ≈ -20.1 Hz. The looser 1e-6 tolerance leaves room
    // for the full model's small departure.
    const double sauerbrey = -2.0 * 3 * 4.95e6 * 4.95e6 * 1200 * 1e-9 / (kRhoQ * kVQ);
    EXPECT_NEAR(s[0].F, sauerbrey, 1e-6 * std::fabs(sauerbrey));

    // --mass takes the same 1.2e-6 kg/m² directly, so the shift must match the thickness form
    // almost exactly.
    const std::vector<TShift> m = Ok("--mass --overtones 3 --set 'Layer1 dens=1200' --set 'Layer1 shear=1e10' --set 'Layer1 mass=1.2e-6'");
    ASSERT_EQ(m.size(), 1U);
    EXPECT_NEAR(m[0].F, s[0].F, 1e-12 * std::fabs(s[0].F));
}

TEST_F(CliViscoTest, ShiftsRelativeToTheSameFluidAreZero)
{
    // The reference fluid's density and viscosity are given as one pair. Shifts for a bare sensor
    // under that same fluid cancel on every overtone, up to 39.
    const std::vector<TShift> s = Ok("--layer1 none --relative-to-fluid 998.2,0.001002 --overtones 1,3,5,7,39");
    ASSERT_EQ(s.size(), 5U);
    for (const TShift& x : s) {
        EXPECT_NEAR(x.F, 0, 1e-9) << x.N;
        EXPECT_NEAR(x.D, 0, 1e-15) << x.N;
    }
    // A stiff layer under that fluid loads the sensor; a different fluid shifts it too.
    const std::vector<TShift> layer = Ok("--relative-to-fluid 998.2,0.001002 --overtones 5");
    ASSERT_EQ(layer.size(), 1U);
    EXPECT_LT(layer[0].F, -100);
    // Doubling the viscosity to 0.002 relative to the 0.001002 reference lowers the frequency and
    // raises the dissipation.
    const std::vector<TShift> other = Ok("--layer1 none --relative-to-fluid 998.2,0.001002 --set 'Fluid visc=0.002' --overtones 5");
    EXPECT_LT(other[0].F, -100);
    EXPECT_GT(other[0].D, 1e-5);
}

TEST_F(CliViscoTest, ExtendedModelWithoutDependenceIsThePlainModel)
{
    const std::string stack = "--fluid --set 'Fluid thick=1' --layer1 maxwell --set 'Layer1 visc=0.01' --overtones 5";
    const std::vector<TShift> plain = Ok(stack);
    // With a frequency factor of 0 the linear extension adds nothing. EXPECT_DOUBLE_EQ allows only
    // a few units of rounding.
    const std::vector<TShift> ex = Ok(stack + " --extended linear --set 'Layer1 visc frequency factor=0'");
    ASSERT_EQ(plain.size(), 1U);
    ASSERT_EQ(ex.size(), 1U);
    EXPECT_DOUBLE_EQ(ex[0].F, plain[0].F);
    // Power 1 at n = 5 is five times the viscosity.
    const std::vector<TShift> power = Ok(stack + " --extended power --set 'Layer1 visc frequency factor=1'");
    // Power 1 at overtone 5 scales visc 0.01 to 0.05, the value this plain stack uses directly.
    const std::vector<TShift> scaled = Ok("--fluid --set 'Fluid thick=1' --layer1 maxwell --set 'Layer1 visc=0.05' --overtones 5");
    EXPECT_NEAR(power[0].F, scaled[0].F, 1e-12 * std::fabs(scaled[0].F));
    EXPECT_NEAR(power[0].D, scaled[0].D, 1e-12 * std::fabs(scaled[0].D));
}

TEST_F(CliViscoTest, GalliumPhosphateAnd70MHz)
{
    // 70 MHz is accepted, while 70.1 is rejected in the test below.
    const std::vector<TShift> q = Ok("--layer1 none --fluid --set 'Fluid thick=1' --f0 70 --overtones 1");
    const std::vector<TShift> g = Ok("--layer1 none --fluid --set 'Fluid thick=1' --f0 70 --overtones 1 --sensor gallium-phosphate");
    ASSERT_EQ(q.size(), 1U);
    ASSERT_EQ(g.size(), 1U);
    // The shift goes with 1 / (rho v) of the sensor.
    EXPECT_NEAR(g[0].F / q[0].F, (kRhoQ * kVQ) / (3570.0 * 2452.0), 1e-12);
}

TEST_F(CliViscoTest, WrongInputIsReported)
{
    struct TCase {
        const char* Args;
        int Status;
        const char* Message;
    };
    // Each case must fail with this status and message, and print nothing on standard output.
    // Status 2 is only for the unknown option.
    const TCase cases[] = {
        {"--f0 70.1", 1, "70.1 is not a valid fundamental frequency"},
        {"--f0 0.09", 1, "0.09 is not a valid fundamental frequency"},
        {"--set 'Layer9 visc=1'", 1, "unknown parameter ID \"Layer9 visc\""},
        {"--set 'Layer1 visc=fast'", 1, "\"fast\" is not a number"},
        {"--set 'Layer1 visc'", 1, "--set needs ID=VALUE"},
        {"--set 'Layer2 visc=1'", 1, "parameter \"Layer2 visc\" is not used by the chosen model"},
        {"--mass --set 'Layer1 thick=1e-9'", 1, "parameter \"Layer1 thick\" is not used"},
        {"--extended power --layer1 none --set 'Layer1 visc frequency factor=1'", 1,
         "parameter \"Layer1 visc frequency factor\" is not used"},
        {"--layer1 kelvin", 1, "--layer1: \"kelvin\" is not one of voigt, maxwell, none"},
        {"--sensor langasite", 1, "--sensor: \"langasite\" is not one of quartz, gallium-phosphate"},
        {"--extended cubic", 1, "--extended: \"cubic\" is not one of linear, power"},
        {"--overtones 2", 1, "--overtones: 2 is not an odd overtone from 1 to 39"},
        {"--relative-to-fluid 1000", 1, "--relative-to-fluid needs DENS,VISC"},
        {"--relative-to-fluid 1000,-1", 1, "lies outside the fluid parameters' bounds"},
        {"--frobnicate", 2, "unknown option --frobnicate"},
    };
    for (const TCase& c : cases) {
        const TRun r = Visco(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << "\n" << r.Err;
        EXPECT_EQ(r.Out, "") << c.Args;
    }
    // After the 70.1 refusal, this checks that exactly 70 still succeeds.
    EXPECT_EQ(Visco("--f0 70 --overtones 3").Status, 0);
    const TRun help = Visco("--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: kelvix-cli visco"), std::string::npos);
}

}  // namespace
