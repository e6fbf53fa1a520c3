#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tovera {

// The value axis and label arithmetic of the report charts, apart from any
// painting so it can be checked case by case.

// The top of a value axis with four equal steps of 1, 2, 2.5 or 5 times a
// power of ten: 1000 -> 1000, 1001 -> 2000, 0.3 -> 0.4; 4 for x <= 0.
double niceMax(double x);
// A compact axis number: 250, 12.5, 1.5K, 1K, 2.5M, 1.23M.
QString axisLabel(double x);
// The percent of a point card: 12.50%, 100%, -5.00%.
QString percentLabel(double x);

// Chart geometry shared by both charts, in logical pixels.
namespace chart {
inline constexpr int leadingGutter = 56;
inline constexpr int trailingGap = 12;
inline constexpr int percentTrailingGap = 44;
inline constexpr int labelBand = 24;
// Room above the top grid line for the upper half of its number.
inline constexpr int plotTop = 8;
inline constexpr int labelGap = 6;
inline constexpr int labelSlotSpace = 12;
inline constexpr int mostLabels = 10;
inline constexpr int fontSize = 11;
}  // namespace chart

// Which of n bottom labels are written so that none overlap: evenly stepped
// ones (at most ten, as many slots of the widest label + 12 as fit beside the
// gutter), then the last, which replaces a stepped one closer than a slot.
std::vector<int> thinnedLabels(int n, double widestLabel, double width, const std::function<double(int)>& xOf);

}  // namespace tovera
