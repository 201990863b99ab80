/*
 * Keeps the ten stored formulas in memory, seeded from the default table, and reads or replaces
 * them by one-based slot number; an index outside 1..10 reads as an empty string or is ignored on
 * write.
 */
#include "calc/formula/StoredFormulas.h"

namespace kelvix {

const std::array<const char*, kStoredFormulaCount> kDefaultFormulas{
    "C3=C1*C2",   "C3=C1+C2",   "C3=Ln(C2/10)", "C3=12*(C2-C1)", "C3=C1^2",
    "C3=Tan(C1)", "C3=Sin(C2)", "C3=Cos(C1)",   "C3=Ln(C2)",     "C3=Log10(C1)",
};

TMemoryStoredFormulas::TMemoryStoredFormulas()
{
    for (std::size_t i = 0; i < FFormulas.size(); ++i) FFormulas[i] = kDefaultFormulas[i];
}

std::string TMemoryStoredFormulas::GetFormula(std::int32_t Index) const
{
    if (Index < 1 || Index > kStoredFormulaCount) return {};
    // Slot 1 lives at array index 0.
    return FFormulas[static_cast<std::size_t>(Index - 1)];
}

void TMemoryStoredFormulas::UpdateFormula(std::int32_t Index, const std::string& Formula)
{
    if (Index < 1 || Index > kStoredFormulaCount) return;
    FFormulas[static_cast<std::size_t>(Index - 1)] = Formula;
}

}  // namespace kelvix
