#pragma once
// Made-up exports of other instruments' software as delimited text, in the
// layouts such programs write: resonance frequencies or shifts, overtones
// named by number ("f3", "D3") or by a running index ("Frequency_0"),
// several channels, comma decimals. The values follow closed forms, so a
// test can tell what the document must show.

#include <cstdio>
#include <string>
#include <vector>

namespace kelvix::testing {

struct TForeignExportLayout {
    int Sensors = 1;  // more than one: captions carry "Ch<s> "
    std::vector<int> Overtones{1, 3, 5};
    int Rows = 4;
    bool Absolute = true;     // resonance frequencies (Hz) and dissipation (plain units); else shifts (Hz, 1E-6)
    bool IndexNamed = false;  // "Frequency_0", "Dissipation_0", ... in overtone order; else "f3", "D3"
    char Delimiter = ',';
    bool DecimalComma = false;
    std::string TimeCaption = "Time [s]";  // "" = no time column
    double SecondsPerRow = 2.0;            // time values are rows x this, in the caption's unit
    bool Temperature = false;              // a "Temp [°C]" column at the end
};

// The fundamental resonance of a sensor (Hz).
inline double ExportFundamental(int sensor) { return 4950000.0 + 1000.0 * sensor; }
// The frequency shift divided by the overtone (Hz) at a row (0 = the first).
inline double ExportShiftPerN(int sensor, int n, int row) { return -(2.5 * sensor + 0.5 * n) * row; }
// The dissipation at the first row and its shift, in units of 1E-6.
inline double ExportD0(int sensor, int n) { return 10.0 + n + sensor; }
inline double ExportDShift(int sensor, int n, int row) { return (0.25 * sensor + 0.125 * n) * row; }
inline double ExportTemperature(int row) { return 24.5 + 0.125 * row; }

inline std::string ExportNumber(double value, bool decimalComma)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    if (decimalComma) {
        for (char& c : text) {
            if (c == '.') c = ',';
        }
    }
    return text;
}

inline std::string ForeignExportCsv(const TForeignExportLayout& layout)
{
    std::vector<std::string> captions;
    if (!layout.TimeCaption.empty()) captions.push_back(layout.TimeCaption);
    for (int s = 1; s <= layout.Sensors; ++s) {
        const std::string channel = layout.Sensors > 1 ? "Ch" + std::to_string(s) + " " : "";
        for (std::size_t k = 0; k < layout.Overtones.size(); ++k) {
            const std::string n = std::to_string(layout.Overtones[k]);
            if (layout.IndexNamed) {
                captions.push_back(channel + "Frequency_" + std::to_string(k));
                captions.push_back(channel + "Dissipation_" + std::to_string(k));
            } else if (layout.Absolute) {
                captions.push_back(channel + "f" + n + " [Hz]");
                captions.push_back(channel + "D" + n);
            } else {
                captions.push_back(channel + "delta_f" + n);
                captions.push_back(channel + "delta_D" + n + " [ppm]");
            }
        }
    }
    if (layout.Temperature) captions.push_back("Temp [\xC2\xB0" "C]");

    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) text += (i == 0 ? "" : std::string(1, layout.Delimiter)) + cells[i];
        text += "\r\n";
    };
    line(captions);
    for (int r = 0; r < layout.Rows; ++r) {
        std::vector<std::string> cells;
        auto add = [&](double v) { cells.push_back(ExportNumber(v, layout.DecimalComma)); };
        if (!layout.TimeCaption.empty()) add(r * layout.SecondsPerRow);
        for (int s = 1; s <= layout.Sensors; ++s) {
            for (int n : layout.Overtones) {
                if (layout.Absolute) {
                    add(n * (ExportFundamental(s) + ExportShiftPerN(s, n, r)));
                    add((ExportD0(s, n) + ExportDShift(s, n, r)) * 1E-6);
                } else {
                    add(n * ExportShiftPerN(s, n, r));
                    add(ExportDShift(s, n, r));
                }
            }
        }
        if (layout.Temperature) add(ExportTemperature(r));
        line(cells);
    }
    return text;
}

}  // namespace kelvix::testing
