/*
 * Gives each modelling centre test its own environment. The constructor resets the column defaults
 * and builds a folder named after the process id and the test's full name. It then points the file
 * user store and the model defaults folder into that folder. The clock fixed at 45000.25 and the
 * locale with '.' and ',' live as members for the test's whole lifetime. The destructor undoes
 * these steps and deletes the folder. BuildFilm fills a grid from the viscoelastic model's
 * predictions along the Truth ramp, so fitted values can be compared with known film values.
 */
#pragma once
// Shared set-up of the modelling centre suites: a temporary folder that
// holds the per-user store and the models' default settings, a fixed clock
// and locale, and a measurement of a growing Voigt film under water built
// from the viscoelastic model's own predictions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Locale.h"
#include "core/columns/ColumnDefaults.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/GridData.h"
#include "core/settings/UserStore.h"
#include "model/center/ModelRegistry.h"
#include "model/center/ModelingCenter.h"
#include "model/visco/ViscoModel.h"
#include "support/Expect.h"
#include "support/Fakes.h"

namespace kelvix::testing {

// One row's true film: the values BuildFilm sets as InValue of vpL1Visc, vpL1Shear and vpL1Thick
// before asking the model for shifts.
struct TFilmTruth {
    double Visc;
    double Shear;
    double Thick;
};

class CenterTest : public ::testing::Test {
protected:
    // Overtones in the order BuildFilm writes their columns: Time, then F3, D3, F5, D5 and so on
    // up to F11, D11.
    static constexpr std::int32_t kOvertones[] = {3, 5, 7, 9, 11};
    // BuildFilm multiplies unit normal draws by kSigmaF for every F value and by kSigmaD for every
    // D value.
    static constexpr double kSigmaF = 0.1;
    static constexpr double kSigmaD = 1e-8;

    CenterTest() : FClock(std::make_shared<TFixedClock>(45000.25)), FLocale('.', ',')
    {
        SetColumnDefaults({});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have names like Suite/Name, so each slash becomes an underscore to
        // keep the test's folder one path level below the process folder.
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        Dir = std::filesystem::temp_directory_path() / ("kelvix-center-" + std::to_string(::getpid())) / name;
        // Clears anything left at this exact path before the defaults folder is created anew.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir / "defaults");
        FStore = std::make_unique<TFileUserStore>((Dir / "user.conf").string());
        // The scoped store refers to *FStore, so it must be released before FStore, as the
        // destructor does.
        FScopedStore = std::make_unique<TScopedUserStore>(*FStore);
        SetModelDefaultsFolder((Dir / "defaults").string());
    }
    // Undoes the constructor in reverse order. The error_code overload of remove_all keeps a
    // failed removal from throwing out of a destructor.
    ~CenterTest() override
    {
        SetModelDefaultsFolder("");
        FScopedStore.reset();
        FStore.reset();
        SetColumnDefaults({});
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

    static TFilmTruth Truth(std::int32_t Row, std::int32_t Rows)
    {
        // Linear ramp over the rows: t is 0 at row 1 and 1 at the last row. Viscosity runs from
        // 2e-3 to 3e-3, shear from 2e5 to 4e5 and thickness from 8e-8 to 1.2e-7. With Rows 6, row
        // 3 gives t = 0.4, so 2.4e-3, 2.8e5 and 9.6e-8. A single row gets t = 0 instead of
        // dividing by zero.
        const double t = Rows > 1 ? static_cast<double>(Row - 1) / (Rows - 1) : 0.0;
        return {2e-3 * (1 + 0.5 * t), 2e5 * (1 + t), 8e-8 * (1 + 0.5 * t)};
    }

    static TDataColumn* Col(TGridData& Grid, const std::string& Name)
    {
        TDataColumns& cols = Grid.DataColumns();
        const std::int32_t index = cols.GetColumnIndex(Name);
        // Column indices are used 1-based here, so any index of 0 or below, as for a name not
        // found, gives nullptr.
        return index > 0 ? cols.GetColumnByIndex(index) : nullptr;
    }

    // Time, F and D of overtones 3..11 (Hz, not divided by the overtone) of
    // a Voigt film under water measured relative to water, as the
    // viscoelastic model predicts them, with a little noise.
    static void BuildFilm(TGridData& Grid, std::int32_t Rows, bool Noise = true)
    {
        TDataColumns& cols = Grid.DataColumns();
        cols.SetRowCount(Rows);
        std::vector<std::string> names{"Time"};
        for (std::int32_t n : kOvertones) {
            names.push_back("F" + std::to_string(n));
            names.push_back("D" + std::to_string(n));
        }
        for (const std::string& name : names) {
            cols.AddColumn();
            // Each added column is the last one, at index ColCount, so the names land in the order
            // of the names vector.
            cols.GetColumnByIndex(cols.ColCount())->SetName(name);
        }
        TViscoModelForm model;
        model.Create();
        // The fixed seed makes the noise identical on every run.
        std::mt19937 random(4711);
        std::normal_distribution<double> noise(0.0, Noise ? 1.0 : 0.0);
        for (std::int32_t r = 1; r <= Rows; ++r) {
            const TFilmTruth t = Truth(r, Rows);
            model.Param(vpL1Visc).InValue = t.Visc;
            model.Param(vpL1Shear).InValue = t.Shear;
            model.Param(vpL1Thick).InValue = t.Thick;
            model.InitializeForFit();
            // 60 s per row: row 1 lies at 60 s and row 6 at 360 s.
            Col(Grid, "Time")->SetValueAsUnscaledDouble(r, 60.0 * r);
            for (std::int32_t n : kOvertones) {
                double df = 0;
                double dd = 0;
                model.CalculateShifts(n, df, dd);
                // Draws alternate F then D for each overtone in turn, so changing the overtones or
                // their order changes every later draw.
                Col(Grid, "F" + std::to_string(n))->SetValueAsUnscaledDouble(r, df + kSigmaF * noise(random));
                Col(Grid, "D" + std::to_string(n))->SetValueAsUnscaledDouble(r, dd + kSigmaD * noise(random));
            }
        }
    }

    std::filesystem::path Dir;
    TFakePrompts Prompts;
    TFakeProgressService Progress;

private:
    TScopedClock FClock;
    TScopedUserLocale FLocale;
    std::unique_ptr<TFileUserStore> FStore;
    std::unique_ptr<TScopedUserStore> FScopedStore;
};


}  // namespace kelvix::testing
