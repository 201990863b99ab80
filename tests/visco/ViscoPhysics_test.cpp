// The shifts of the viscoelastic model against results derived on their
// own: Kanazawa-Gordon for a bare liquid, Sauerbrey for thin rigid films,
// the one-layer solution of Voinova et al. (Physica Scripta 59 (1999) 391),
// the transfer of two different films layer by layer, and the elastic and
// viscous limits of a Maxwell layer.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "model/ModelTestSupport.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::testing {
namespace {

// Checks the frequency and dissipation shifts of TViscoModelForm against closed-form references
// that the test computes on its own. Each test sets up a stack through Stack, Fluid and Layer1 or
// by writing parameters directly, then calls At, which runs InitializeForFit and CalculateShifts
// for one overtone. Layered references are built with std::complex, and results are compared by
// relative error, so tolerances scale with the size of the shift. Tests that set no frequency or
// sensor rely on the model defaults matching 4.95 MHz, kRhoQ and kVQ.
constexpr double kPi = std::numbers::pi;
// kRhoQ and kVQ serve as sensor density and shear-wave velocity in the reference formulas. Their
// product is the sensor impedance Zq, and kRhoQ times kVQ squared is the sensor shear modulus.
constexpr double kRhoQ = 2648.0;
constexpr double kVQ = 3311.70659;

// One overtone's result, as CalculateShifts fills it: F is the frequency shift in Hz and D the
// dissipation shift.
struct TShifts {
    double F = 0;
    double D = 0;
};

// A model without a document, configured for one stack.
class ViscoPhysics : public ModelTest {
protected:
    // gtest builds a new fixture for every TEST_F, so Create runs once per test, and settings
    // persist between the At calls of one test.
    ViscoPhysics() { M.Create(); }

    // Layer: -1 excluded, else kVoigt or kMaxwell.
    void Stack(bool Fluid, bool Relative, std::int32_t L1, std::int32_t L2 = -1)
    {
        // Relative subtracts the bulk fluid. The flags choose which of fluid, layer 1 and layer 2
        // join the stack. A representation is set only for an included layer, so an excluded layer
        // keeps its previous one.
        M.SetSubtractFluid(Relative);
        M.SetIncludeLayerFluid(Fluid);
        M.SetIncludeLayer1(L1 >= 0);
        M.SetIncludeLayer2(L2 >= 0);
        if (L1 >= 0) M.SetLayerRepresentation(1, L1);
        if (L2 >= 0) M.SetLayerRepresentation(2, L2);
    }
    // The default thickness of 1 m is many decay lengths of any tested liquid, so the fluid
    // behaves as semi-infinite.
    void Fluid(double Dens, double Visc, double Thick = 1.0)
    {
        M.Param(vpFluidDens).InValue = Dens;
        M.Param(vpFluidVisc).InValue = Visc;
        M.Param(vpFluidThick).InValue = Thick;
    }
    void Layer1(double Dens, double Visc, double Shear, double Thick)
    {
        M.Param(vpL1Dens).InValue = Dens;
        M.Param(vpL1Visc).InValue = Visc;
        M.Param(vpL1Shear).InValue = Shear;
        M.Param(vpL1Thick).InValue = Thick;
    }
    // Each evaluation re-runs InitializeForFit on the current parameters before computing overtone
    // n.
    TShifts At(std::int32_t n)
    {
        M.InitializeForFit();
        TShifts s;
        M.CalculateShifts(n, s.F, s.D);
        return s;
    }

    TViscoModelForm M;
};

::testing::AssertionResult Relative(double Actual, double Expected, double Tolerance)
{
    // Expected must be nonzero: dividing by zero gives infinity or NaN, and either fails the
    // comparison.
    const double err = std::fabs(Actual - Expected) / std::fabs(Expected);
    if (err <= Tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Actual << " vs " << Expected << " (relative error " << err << ")";
}

TEST_F(ViscoPhysics, BareLiquidGivesKanazawaGordon)
{
    struct TCase {
        double F0;
        double Dens;
        double Visc;
        std::int32_t Sensor;
    };
    // The cases vary fundamental, density, viscosity and sensor type, up to a viscosity of 1.41
    // and a 70 MHz fundamental.
    const TCase cases[] = {
        {4.95e6, 1000, 0.001, stQuartz},         {4.95e6, 789, 0.0012, stQuartz}, {10e6, 1260, 1.41, stQuartz},
        {5e6, 997, 0.00089, stGalliumPhosphate}, {70e6, 1000, 0.001, stQuartz},
    };
    for (const TCase& c : cases) {
        // The frequency is passed as text in MHz; for example, 4.95e6 becomes "4.950000".
        M.SetFundamentalFreqText(std::to_string(c.F0 / 1e6));
        M.SetSensorType(c.Sensor);
        Stack(true, false, -1);
        Fluid(c.Dens, c.Visc);
        // The reference uses the chosen sensor's own density and velocity from kViscoSensors, so
        // muQ = rho v^2 follows the sensor type.
        const double rhoQ = kViscoSensors[static_cast<std::size_t>(c.Sensor)].Density;
        const double muQ = rhoQ * std::pow(kViscoSensors[static_cast<std::size_t>(c.Sensor)].Velocity, 2);
        for (std::int32_t n = 1; n <= 13; n += 2) {
            SCOPED_TRACE("f0 " + std::to_string(c.F0) + " n " + std::to_string(n));
            const TShifts s = At(n);
            // Kanazawa-Gordon: df = -sqrt(n) f0^1.5 sqrt(rho eta / (pi muQ rhoQ)). With kRhoQ and
            // kVQ, water at 4.95 MHz and n = 1 gives about -709 Hz, and D = 2*709/4.95e6, about
            // 2.9e-4.
            const double df = -std::sqrt(n) * std::pow(c.F0, 1.5) * std::sqrt(c.Dens * c.Visc / (kPi * muQ * rhoQ));
            EXPECT_TRUE(Relative(s.F, df, 1e-12));
            // Half-bandwidth shift equals minus the frequency shift; D = 2 Gamma / f.
            EXPECT_TRUE(Relative(s.D, 2 * (-df) / (n * c.F0), 1e-12));
        }
    }
}

TEST_F(ViscoPhysics, ThinRigidFilmTendsToSauerbrey)
{
    // With no fluid, a thin layer of shear 1e10 and viscosity 1e-4 acts as a rigid mass.
    Stack(false, false, kVoigt);
    for (const double thick : {1e-10, 1e-9, 5e-9}) {
        for (const std::int32_t n : {1, 3, 7}) {
            Layer1(1200, 1e-4, 1e10, thick);
            const TShifts s = At(n);
            // Sauerbrey: df = -2 n f0^2 rho h / (rhoQ vQ). For h = 1 nm and n = 1 this is
            // -2*2.45e13*1.2e-6/8.77e6, about -6.7 Hz.
            const double sauerbrey = -2.0 * n * 4.95e6 * 4.95e6 * 1200 * thick / (kRhoQ * kVQ);
            EXPECT_TRUE(Relative(s.F, sauerbrey, 1e-6)) << "h " << thick << " n " << n;
            EXPECT_LT(std::fabs(s.D), 1e-9);
        }
    }
}

TEST_F(ViscoPhysics, ThinLiquidFilmIsAMassLoadAndThickOneASemiInfiniteLiquid)
{
    Stack(true, false, -1);
    // A 0.1 nm liquid film is far thinner than its decay length, so it loads the sensor as a
    // Sauerbrey mass rho h.
    Fluid(1000, 0.001, 1e-10);
    const TShifts film = At(3);
    EXPECT_TRUE(Relative(film.F, -2.0 * 3 * 4.95e6 * 4.95e6 * 1000 * 1e-10 / (kRhoQ * kVQ), 1e-6));

    // At 32 decay lengths the fluid counts as semi-infinite, exactly.
    const double omega = 2 * kPi * 3 * 4.95e6;
    // reXi = sqrt(omega rho / (2 eta)) is the real part of the liquid wave number. 1/reXi is the
    // decay length, about 0.15 µm at n = 3, so 32 decay lengths is about 4.7 µm.
    const double reXi = std::sqrt(omega * 1000 / 0.001 / 2);
    Fluid(1000, 0.001, 1.0);
    const TShifts bulk = At(3);
    // Just past 32 decay lengths, the test requires bit-for-bit equality with the 1 m result.
    Fluid(1000, 0.001, 32 / reXi * (1 + 1e-12));
    const TShifts cut = At(3);
    EXPECT_EQ(cut.F, bulk.F);
    EXPECT_EQ(cut.D, bulk.D);
    // Just below the cut-off the finite film is computed and is close.
    Fluid(1000, 0.001, 31 / reXi);
    const TShifts finite = At(3);
    EXPECT_TRUE(Relative(finite.F, bulk.F, 1e-12));
}

// Voinova, Rodahl, Jonson and Kasemo: a Voigt layer (rho1, eta1, mu1, h1)
// on the sensor under a semi-infinite Newtonian liquid (rho2, eta2).
TShifts VoinovaOneLayer(double F0, std::int32_t n, double Rho1, double Eta1, double Mu1, double H1, double Rho2, double Eta2)
{
    using C = std::complex<double>;
    const C i(0, 1);
    const double f = n * F0;
    const double w = 2 * kPi * f;
    // xi1 and xi2 are the complex wave numbers of layer and liquid; std::sqrt takes the principal
    // branch.
    const C xi1 = std::sqrt(-Rho1 * w * w / (Mu1 + i * w * Eta1));
    const C xi2 = std::sqrt(i * Rho2 * w / Eta2);
    const C ratio = (xi1 / xi2) * (w * Eta1 - i * Mu1) / (w * Eta2);
    const C alpha = (ratio + 1.0) / (ratio - 1.0);
    const C e = std::exp(2.0 * xi1 * H1);
    // The imaginary part of beta gives the frequency shift, and minus its real part gives the
    // dissipation.
    const C beta = xi1 * (w * Eta1 - i * Mu1) / w * (1.0 - alpha * e) / (1.0 + alpha * e);
    // h0 = vQ/(2 F0) is the sensor thickness at the fundamental, about 0.33 mm at 4.95 MHz. It
    // uses F0, not f, so it is the same for every overtone.
    const double h0 = kVQ / (2 * F0);
    return {beta.imag() / (2 * kPi * kRhoQ * h0), -beta.real() / (kPi * f * kRhoQ * h0)};
}

TEST_F(ViscoPhysics, VoigtLayerUnderLiquidMatchesVoinova)
{
    struct TCase {
        double Rho1, Eta1, Mu1, H1, Rho2, Eta2, F0;
    };
    const TCase cases[] = {
        {1000, 1e-3, 1e5, 1e-7, 1000, 1e-3, 4.95e6}, {1100, 2e-3, 1e6, 5e-8, 1000, 1e-3, 4.95e6},
        {1050, 5e-3, 2e5, 3e-7, 997, 0.89e-3, 5e6},  {1200, 1e-4, 1e7, 2e-8, 1000, 1e-3, 4.95e6},
        {950, 1e-2, 5e4, 1e-6, 1260, 1.41e-3, 10e6}, {1000, 1e-3, 1e8, 1e-9, 789, 1.2e-3, 4.95e6},
        {1300, 0.05, 3e6, 2e-7, 1000, 1e-3, 14.3e6}, {1000, 2e-3, 1e4, 4e-7, 1000, 1e-3, 4.95e6},
    };
    // The stack is set once; the loop changes only frequency and material values.
    Stack(true, false, kVoigt);
    for (const TCase& c : cases) {
        M.SetFundamentalFreqText(std::to_string(c.F0 / 1e6));
        Fluid(c.Rho2, c.Eta2);
        Layer1(c.Rho1, c.Eta1, c.Mu1, c.H1);
        for (std::int32_t n = 1; n <= 11; n += 2) {
            SCOPED_TRACE("h1 " + std::to_string(c.H1) + " mu1 " + std::to_string(c.Mu1) + " n " + std::to_string(n));
            const TShifts s = At(n);
            const TShifts v = VoinovaOneLayer(c.F0, n, c.Rho1, c.Eta1, c.Mu1, c.H1, c.Rho2, c.Eta2);
            EXPECT_TRUE(Relative(s.F, v.F, 1e-9));
            EXPECT_TRUE(Relative(s.D, v.D, 1e-9));
        }
    }
}

TEST_F(ViscoPhysics, ShiftsRelativeToTheFluidSubtractKanazawaGordon)
{
    Stack(true, true, kVoigt);
    // The test stops if EditBulkFluidValue rejects the text.
    ASSERT_TRUE(M.EditBulkFluidValue(bfrDensity, "1000"));
    ASSERT_TRUE(M.EditBulkFluidValue(bfrViscosity, "0.001"));
    Layer1(1100, 2e-3, 1e6, 5e-8);
    for (std::int32_t n : {3, 5, 9}) {
        const TShifts s = At(n);
        const TShifts v = VoinovaOneLayer(4.95e6, n, 1100, 2e-3, 1e6, 5e-8, 1000, 1e-3);
        // The subtracted bare-liquid term uses muQ rhoQ = kVQ^2 kRhoQ^2, the default sensor.
        const double kanazawa = -std::sqrt(n) * std::pow(4.95e6, 1.5) * std::sqrt(1000 * 0.001 / (kPi * kVQ * kVQ * kRhoQ * kRhoQ));
        EXPECT_TRUE(Relative(s.F, v.F - kanazawa, 1e-9));
        EXPECT_TRUE(Relative(s.D, v.D - 2 * (-kanazawa) / (n * 4.95e6), 1e-9));
    }
}

TEST_F(ViscoPhysics, FluidAloneRelativeToTheSameFluidGivesNoShift)
{
    Stack(true, true, -1);
    ASSERT_TRUE(M.EditBulkFluidValue(bfrDensity, "1050"));
    ASSERT_TRUE(M.EditBulkFluidValue(bfrViscosity, "0.0015"));
    // Editing the bulk fluid also writes the fluid layer's density. The stack then equals its
    // reference fluid, so every overtone up to 39 must show no shift.
    EXPECT_EQ(M.Param(vpFluidDens).InValue, 1050);  // synchronised
    for (std::int32_t n = 1; n <= 39; n += 2) {
        const TShifts s = At(n);
        EXPECT_NEAR(s.F, 0, 1e-9) << n;
        EXPECT_NEAR(s.D, 0, 1e-15) << n;
    }
}

TEST_F(ViscoPhysics, ZeroThicknessAndExcludedLayersLeaveTheFluidAlone)
{
    Stack(true, false, -1);
    Fluid(1000, 0.001);
    const TShifts alone = At(5);
    Stack(true, false, kVoigt, kMaxwell);
    // Both layers are included but have zero thickness, and layer 2 keeps whatever material values
    // it was created with.
    Layer1(1200, 0.01, 1e6, 0);
    M.Param(vpL2Thick).InValue = 0;
    const TShifts zero = At(5);
    EXPECT_TRUE(Relative(zero.F, alone.F, 1e-13));
    EXPECT_TRUE(Relative(zero.D, alone.D, 1e-13));
}

TEST_F(ViscoPhysics, TwoLayersOfOneMaterialAreOneLayerOfBothThicknesses)
{
    // Layers of 30 nm and 50 nm of one material must match Voinova for a single 80 nm layer.
    Stack(true, false, kVoigt, kVoigt);
    Fluid(1000, 0.001);
    Layer1(1100, 2e-3, 1e6, 3e-8);
    M.Param(vpL2Dens).InValue = 1100;
    M.Param(vpL2Visc).InValue = 2e-3;
    M.Param(vpL2Shear).InValue = 1e6;
    M.Param(vpL2Thick).InValue = 5e-8;
    const TShifts two = At(7);
    const TShifts v = VoinovaOneLayer(4.95e6, 7, 1100, 2e-3, 1e6, 8e-8, 1000, 1e-3);
    EXPECT_TRUE(Relative(two.F, v.F, 1e-9));
    EXPECT_TRUE(Relative(two.D, v.D, 1e-9));
}

// Two different layers under a semi-infinite liquid, from the top down
// with the acoustic transfer of a film (Johannsmann): a film of impedance
// Zf = sqrt(rho G) and wave number k = w rho / Zf over a load ZL shows
// Zf (ZL + i Zf tan kh) / (Zf + i ZL tan kh); the liquid shows
// sqrt(i w rho eta). Small-load shifts: df + i dGamma = i f0 Z / (pi Zq),
// D = 2 dGamma / (n f0).
struct TFilm {
    std::int32_t Representation;
    double Rho, Eta, Mu, H;
};

TShifts TransferTwoLayers(double F0, std::int32_t n, const TFilm& L1, const TFilm& L2, double RhoLiquid, double EtaLiquid)
{
    using C = std::complex<double>;
    const C i(0, 1);
    // w is the overtone's angular frequency, 2 pi n F0.
    const double w = 2 * kPi * n * F0;
    // Voigt modulus: mu + i w eta. Maxwell modulus: the series form mu i w eta / (mu + i w eta),
    // which tends to mu for large eta and to i w eta for large mu.
    auto modulus = [&](const TFilm& L) {
        const C viscous = i * w * L.Eta;
        return L.Representation == kVoigt ? L.Mu + viscous : L.Mu * viscous / (L.Mu + viscous);
    };
    auto through = [&](const TFilm& L, C Load) {
        const C zf = std::sqrt(L.Rho * modulus(L));
        // The wave number is w rho / zf = w sqrt(rho / G), and the film phase is k h.
        const C t = std::tan(w * L.Rho / zf * L.H);
        return zf * (Load + i * zf * t) / (zf + i * Load * t);
    };
    // The liquid impedance is carried through L2 and then L1, so L1 is the film on the sensor.
    const C z = through(L1, through(L2, std::sqrt(i * w * RhoLiquid * EtaLiquid)));
    // Dividing by Zq = kRhoQ kVQ gives df as the real part and dGamma as the imaginary part, and D
    // = 2 dGamma / (n F0).
    const C shift = i * F0 * z / (kPi * kRhoQ * kVQ);
    return {shift.real(), 2 * shift.imag() / (n * F0)};
}

TEST_F(ViscoPhysics, TwoDifferentLayersMatchTheTransferOfEachFilmInTheirOrder)
{
    struct TCase {
        const char* Name;
        TFilm L1, L2;
        double RhoLiquid, EtaLiquid, F0;
    };
    const TCase cases[] = {
        {"two Voigt layers", {kVoigt, 1100, 2e-3, 1e6, 3e-8}, {kVoigt, 1300, 5e-4, 5e5, 8e-8}, 1000, 1e-3, 4.95e6},
        {"thin rigid film and a soft layer", {kVoigt, 2000, 1e-4, 1e9, 5e-9}, {kVoigt, 1000, 5e-3, 1e5, 2e-7}, 1000, 1e-3, 4.95e6},
        {"Voigt under Maxwell", {kVoigt, 1050, 1e-3, 2e5, 1e-7}, {kMaxwell, 1200, 0.05, 2e6, 1e-7}, 997, 0.89e-3, 5e6},
        {"Maxwell under Voigt", {kMaxwell, 1050, 0.01, 3e6, 6e-8}, {kVoigt, 950, 1e-3, 2e5, 1.5e-7}, 1260, 1.41e-3, 10e6},
    };
    // configure resets the representation and all four values of both layers, so the swapped stack
    // carries nothing over.
    auto configure = [this](const TFilm& L1, const TFilm& L2) {
        Stack(true, false, L1.Representation, L2.Representation);
        Layer1(L1.Rho, L1.Eta, L1.Mu, L1.H);
        M.Param(vpL2Dens).InValue = L2.Rho;
        M.Param(vpL2Visc).InValue = L2.Eta;
        M.Param(vpL2Shear).InValue = L2.Mu;
        M.Param(vpL2Thick).InValue = L2.H;
    };
    for (const TCase& c : cases) {
        M.SetFundamentalFreqText(std::to_string(c.F0 / 1e6));
        Fluid(c.RhoLiquid, c.EtaLiquid);
        for (std::int32_t n = 1; n <= 11; n += 2) {
            SCOPED_TRACE(std::string(c.Name) + " n " + std::to_string(n));
            // Reconfigured on every overtone, because the swapped run below leaves the layers
            // reversed.
            configure(c.L1, c.L2);
            const TShifts s = At(n);
            const TShifts t = TransferTwoLayers(c.F0, n, c.L1, c.L2, c.RhoLiquid, c.EtaLiquid);
            EXPECT_TRUE(Relative(s.F, t.F, 1e-8));
            EXPECT_TRUE(Relative(s.D, t.D, 1e-8));

            // The same films the other way up are another stack, and the
            // model tells them apart.
            configure(c.L2, c.L1);
            const TShifts swapped = At(n);
            const TShifts u = TransferTwoLayers(c.F0, n, c.L2, c.L1, c.RhoLiquid, c.EtaLiquid);
            EXPECT_TRUE(Relative(swapped.F, u.F, 1e-8));
            EXPECT_TRUE(Relative(swapped.D, u.D, 1e-8));
            // Requires the two orders to differ by more than 0.1% in D; otherwise the swap checks
            // would pass without telling the orders apart.
            EXPECT_FALSE(Relative(u.D, t.D, 1e-3)) << "the order of these films hardly matters: no test of it";
        }
    }
}

TEST_F(ViscoPhysics, MaxwellLayerTendsToTheElasticAndViscousLimits)
{
    Fluid(1000, 0.001);
    // Very viscous Maxwell: elastic, as a Voigt layer without viscosity.
    Stack(true, false, kVoigt);
    // Voigt with eta = 0 is purely elastic. The Maxwell layer below has w eta of about 1.6e17 at n
    // = 5, far above mu = 1e6, so its modulus is nearly mu.
    Layer1(1100, 0, 1e6, 1e-7);
    const TShifts elastic = At(5);
    Stack(true, false, kMaxwell);
    Layer1(1100, 1e9, 1e6, 1e-7);
    const TShifts stiffMaxwell = At(5);
    EXPECT_TRUE(Relative(stiffMaxwell.F, elastic.F, 1e-6));
    EXPECT_TRUE(Relative(stiffMaxwell.D, elastic.D, 1e-6));

    // Very stiff Maxwell: viscous, as a Voigt layer without shear modulus.
    Stack(true, false, kVoigt);
    // Here mu = 1e13 dwarfs w eta, about 1.6e6, so the Maxwell modulus is nearly i w eta, as for a
    // Voigt layer with zero shear.
    Layer1(1100, 0.01, 0, 1e-7);
    const TShifts viscous = At(5);
    Stack(true, false, kMaxwell);
    Layer1(1100, 0.01, 1e13, 1e-7);
    const TShifts fluidMaxwell = At(5);
    EXPECT_TRUE(Relative(fluidMaxwell.F, viscous.F, 1e-6));
    EXPECT_TRUE(Relative(fluidMaxwell.D, viscous.D, 1e-6));

    double gs = 0;
    double gl = 0;
    // For Voigt with zero viscosity, storage must equal the shear value exactly and loss must be
    // zero. For Maxwell with viscosity 1e6, loss must stay under 1e-6 of storage.
    M.StorageAndLossModuli(kVoigt, 0, 1e7, 1e8, gs, gl);
    EXPECT_EQ(gs, 1e7);
    EXPECT_EQ(gl, 0);
    M.StorageAndLossModuli(kMaxwell, 1e6, 1e7, 1e8, gs, gl);
    EXPECT_TRUE(Relative(gs, 1e7, 1e-12));
    EXPECT_LT(gl, 1e7 * 1e-6);
}

TEST_F(ViscoPhysics, MassesGiveTheSameShiftsAsThicknesses)
{
    Stack(true, false, kVoigt, kVoigt);
    Fluid(1000, 0.001);
    Layer1(1250, 2e-3, 1e6, 4e-8);
    M.Param(vpL2Dens).InValue = 900;
    M.Param(vpL2Thick).InValue = 6e-8;
    const TShifts thick = At(3);
    // Switching to mass fills vpL1Mass from density times thickness, 1250*4e-8 = 5e-5. Zeroing the
    // thickness then shows the shifts come from the mass alone.
    M.SetUseMassInsteadOfThickness(true);
    EXPECT_DOUBLE_EQ(M.Param(vpL1Mass).InValue, 1250 * 4e-8);
    M.Param(vpL1Thick).InValue = 0;
    const TShifts mass = At(3);
    EXPECT_TRUE(Relative(mass.F, thick.F, 1e-13));
    EXPECT_TRUE(Relative(mass.D, thick.D, 1e-13));
}

}  // namespace
}  // namespace kelvix::testing
