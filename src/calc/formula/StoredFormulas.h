#pragma once
// The ten stored formulas and the plot auto-update flag as the formula
// window reaches them. The application settings keep them in the per-user
// store; the in-memory form serves tests and the headless commands.

#include <array>
#include <cstdint>
#include <string>

namespace kelvix {

inline constexpr std::int32_t kStoredFormulaCount = 10;

// Slot 1 first; written when the settings store is first created.
extern const std::array<const char*, kStoredFormulaCount> kDefaultFormulas;

class IStoredFormulas {
public:
    virtual ~IStoredFormulas() = default;
    // Slots 1..10; empty outside.
    virtual std::string GetFormula(std::int32_t Index) const = 0;
    // Slots 1..10; others are ignored.
    virtual void UpdateFormula(std::int32_t Index, const std::string& Formula) = 0;
    virtual bool FormulaAutoUpdatesPlots() const = 0;
    virtual void SetFormulaAutoUpdatesPlots(bool Value) = 0;
};

class TMemoryStoredFormulas : public IStoredFormulas {
public:
    TMemoryStoredFormulas();
    std::string GetFormula(std::int32_t Index) const override;
    void UpdateFormula(std::int32_t Index, const std::string& Formula) override;
    bool FormulaAutoUpdatesPlots() const override { return FAutoUpdatesPlots; }
    void SetFormulaAutoUpdatesPlots(bool Value) override { FAutoUpdatesPlots = Value; }

private:
    std::array<std::string, kStoredFormulaCount> FFormulas;
    bool FAutoUpdatesPlots = true;
};

}  // namespace kelvix
