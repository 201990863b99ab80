#pragma once
// Sauerbrey mass and thickness from a frequency-shift column: the state of
// the Sauerbrey dialog without its window, which only presents it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvix {

class IPromptService;
class TDataColumn;
class TGridData;
class TSettings;

// Mass sensitivity of a sensor (density × shear-wave velocity / 2), kg/(m2·s).
inline constexpr double kQuartzMassSensitivity = 4384699.52516;
inline constexpr double kGalliumPhosphateMassSensitivity = 4376820;
inline constexpr std::array<const char*, 2> kSensorTypeNames{"Quartz", "Galliumfosfate"};
inline constexpr char kSauerbreyRegKey[] = "\\Software\\Kardal\\Kelvix\\frmSauerbrey";
inline constexpr char kDefaultFundFreqText[] = "4.95";
inline constexpr std::int32_t kSauerbreyHarmonicCount = 16;  // 1, 3, ..., 31

// Units "Hz", a name starting with "F:" or a name containing "Hz".
bool IsFrequencyColumn(const TDataColumn& Column);
// What a frequency column tells: its harmonic index (0 for harmonic 1) from
// its scale, and the fundamental frequency in MHz from offset and scale.
std::int32_t ColumnHarmonicIndex(const TDataColumn& Column);
double ColumnFundFreqMHz(const TDataColumn& Column);

// Areal mass in kg/m2 for a shift DeltaF (Hz) at harmonic Overtone of a
// sensor with fundamental frequency FundFreq (Hz).
double SauerbreyArealMass(double DeltaF, double Sensitivity, double FundFreq, double Overtone);
inline double ArealMassToNgPerCm2(double ArealMass) { return ArealMass / 1e-8; }
inline double ArealMassToThicknessNm(double ArealMass, double Density) { return ArealMass / (Density * 1e-9); }

class TSauerbrey {
public:
    TSauerbrey();
    ~TSauerbrey();
    TSauerbrey(const TSauerbrey&) = delete;
    TSauerbrey& operator=(const TSauerbrey&) = delete;

    // The dialog reads its settings when it is created and writes them when
    // it is freed.
    void ReadSettings();
    void WriteSettings() const;
    TSettings& Settings() { return *FSettings; }

    // Fills the lists for the document and checks the input.
    void Initialize(TGridData* AGridData);
    bool Initialized() const { return FInitialized; }

    // Input column box.
    const std::vector<TDataColumn*>& InputColumns() const { return FInputColumns; }
    std::vector<std::string> InputColumnNames() const;
    std::int32_t InputIndex() const { return FInputIndex; }
    TDataColumn* InputColumn() const;
    // Choosing a column; a frequency column also sets the harmonic and the
    // fundamental frequency it tells.
    void SetInputIndex(std::int32_t Index);
    bool ListOnlyFreqCols() const { return !FInclAllColumns; }
    void SetListOnlyFreqCols(bool Value);

    // Harmonic box: "1", "3", ..., "31".
    static std::string HarmonicText(std::int32_t Index);
    std::int32_t OvertoneIndex() const { return FOvertoneIndex; }
    void SetOvertoneIndex(std::int32_t Index);
    const std::string& FundFreqText() const { return FFundFreqText; }
    void SetFundFreqText(const std::string& Text);
    std::int32_t SensorTypeIndex() const { return FSensorTypeIndex; }
    void SetSensorTypeIndex(std::int32_t Index);
    double Sensitivity() const { return FSensitivity; }
    const std::string& DensityText() const { return FDensityText; }
    void SetDensityText(const std::string& Text);
    bool DensityEnabled() const { return FInclThickness; }

    // Outputs.
    bool InclArealMass() const { return FInclArealMass; }
    void SetInclArealMass(bool Value);
    bool InclThickness() const { return FInclThickness; }
    void SetInclThickness(bool Value);
    std::vector<std::string> OutputColumnNames() const;
    const std::string& ArealMassColText() const { return FArealMassColText; }
    void SetArealMassColText(const std::string& Text);
    const std::string& ThicknessColText() const { return FThicknessColText; }
    void SetThicknessColText(const std::string& Text);

    // The input check: empty when "Calculate" is enabled, else the text that
    // becomes the hint of the calculate panel.
    const std::string& InputErrorStr() const { return FInputErrorStr; }
    bool CanCalculate() const { return FInitialized && FInputErrorStr.empty(); }
    // Values of the last passing check.
    double Density() const { return FDensity; }
    double FundFreq() const { return FFundFreq; }
    double Overtone() const { return FOvertone; }

    // Writes the outputs; false when there is nothing valid to do or the
    // user cancels an overwrite (then the document is unchanged). True
    // means the dialog closes with OK.
    bool Calculate(IPromptService& Prompts);
    // Appends Count empty columns for new outputs; unset, they go straight
    // into the document. The dialog appends through the document's undo
    // stack, so that an Undo takes the new columns away again.
    std::function<void(std::int32_t Count)> AppendColumns;

private:
    void FillInputList(bool KeepSelection);
    bool CheckInput();

    TGridData* FGridData = nullptr;
    std::unique_ptr<TSettings> FSettings;
    bool FInitialized = false;
    bool FInclAllColumns = false;
    bool FListOnlyFreqCols = true;  // bound to the settings store; FInclAllColumns follows
    double FDensity = 1000;
    double FFundFreq = 4.95e6;
    double FOvertone = 1;
    double FSensitivity = kQuartzMassSensitivity;
    std::string FNewThicknessColName = "Sauerbrey thick.";
    std::string FNewArealMassColName = "Sauerbrey mass";
    std::int32_t FOvertoneIndex = 0;
    std::string FInputErrorStr;

    std::vector<TDataColumn*> FInputColumns;
    std::int32_t FInputIndex = -1;
    std::string FFundFreqText = kDefaultFundFreqText;
    std::int32_t FSensorTypeIndex = 0;
    std::string FDensityText = "1000";
    bool FInclArealMass = false;
    bool FInclThickness = false;
    std::string FArealMassColText;
    std::string FThicknessColText;
};

}  // namespace kelvix
