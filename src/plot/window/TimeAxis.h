#pragma once
// The bottom axis of a plot in minutes and seconds: the label increment in
// whole, readable steps, the axis title and the label texts; and the rule
// that writes labels of rounding noise around zero as zero.

#include <string>

namespace kelvix {

class TChartAxis;

inline constexpr const char* kTimeTitleMinSec = "Time (Min:Sec)";
inline constexpr const char* kTimeTitleHMS = "Time (h:m:s)";

// The increment in seconds: the smaller of the chart's own increment and a
// quarter of the axis range, rounded, moved up to the next readable step.
// Beyond half an hour the axis' current increment in whole half hours (an
// automatic increment, 0, stays 0).
double TimeAxisIncrement(double ChartIncrement, double AxisMinimum, double AxisMaximum, double CurrentIncrement);

// "Time (h:m:s)" from half an hour on, else "Time (Min:Sec)".
std::string TimeAxisTitle(double AxisMaximum);
bool IsTimeAxisTitle(const std::string& Title);

// Whole seconds as mm:ss, h:mm:ss from an hour on, "-" before negatives.
std::string TimeAxisLabel(double Seconds);

// A label whose number lies between 0 and 1E-14 and below the axis range
// divided by 1E14 becomes "0" (non-logarithmic axes with a range only);
// texts that are no numbers are left alone. True when the text changed.
bool TinyLabelToZero(const TChartAxis& Axis, std::string& Text);

}  // namespace kelvix
