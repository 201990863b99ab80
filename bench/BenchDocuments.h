#pragma once
// Shared by the benchmarks that write or print a large measurement: the
// folder for their files and a document of time, F and D columns.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/Types.h"
#include "core/columns/ColumnDefaults.h"
#include "core/document/GridData.h"

namespace kelvix::bench {

// $KELVIX_BENCH_DIR, default /tmp/kelvix-bench.
inline std::filesystem::path BenchDir()
{
    const char* env = std::getenv("KELVIX_BENCH_DIR");
    std::filesystem::path dir = env != nullptr ? env : "/tmp/kelvix-bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// Time, then frequency and dissipation shifts of the overtones, with the
// digits of real recordings; with EmptyEvery > 0 every EmptyEvery-th row of
// the shifts is empty.
inline std::unique_ptr<TGridData> MakeShiftDocument(std::int32_t Rows, std::int32_t Cols, std::int32_t EmptyEvery = 0)
{
    SetColumnDefaults({});
    auto d = std::make_unique<TGridData>();
    d->DataColumns().SetColCount(Cols);
    d->DataColumns().SetRowCount(Rows);
    for (std::int32_t c = 1; c <= Cols; ++c) {
        TDataColumn& column = *d->DataColumns().GetColumnByIndex(c);
        column.SetName(c == 1 ? "Time_1" : (c % 2 == 0 ? "F_1:" : "D_1:") + std::to_string(c / 2 * 2 - 1));
        const auto values = column.ValuesAsDouble();
        for (std::int32_t r = 1; r <= Rows; ++r) {
            const double t = r * 0.0731;
            double v = 0;
            if (c == 1)
                v = t;
            else if (c % 2 == 0)
                v = -12.5 * c * (1 - std::exp(-t / 3000)) + 0.01 * std::sin(r * 0.37);
            else
                v = 1.7e-6 * c * (1 - std::exp(-t / 2500)) + 1e-9 * std::cos(r * 0.41);
            values[static_cast<std::size_t>(r)] = (EmptyEvery > 0 && r % EmptyEvery == 0 && c > 1) ? kEmptyValue : v;
        }
        column.MarkChanged();
    }
    d->Update();
    return d;
}

}  // namespace kelvix::bench
