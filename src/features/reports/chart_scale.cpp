/*
 * Turns chart values into axis tops, short number texts and a choice of bottom labels, as pure
 * functions without shared state.
 */
#include "features/reports/chart_scale.h"

#include <array>
#include <cmath>

namespace tovera {
namespace {

// Rounded to the hundredth, half away from zero; no decimals when whole,
// else up to two without trailing zeros.
QString hundredths(double value) {
    const double rounded = std::round(value * 100) / 100;
    if (rounded == std::floor(rounded)) return QString::number(rounded, 'f', 0);
    // The value is not whole here, so a nonzero decimal remains and the loop stops before the
    // point: 12.50 becomes 12.5.
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    return text;
}

}  // namespace

double niceMax(double x) {
    if (x <= 0) return 4;
    // One step of four. For 300, q is 75 and p is 10; 10, 20, 25 and 50 are too small, 100 fits,
    // and the top is 400.
    const double q = x / 4;
    const double e = std::floor(std::log10(q));
    double p = 1;
    if (e >= 0) {
        for (int i = 0; i < static_cast<int>(e) && std::isfinite(p); ++i) p *= 10;
    } else {
        p = std::pow(10.0, e);
    }
    for (const double m : std::array{1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The small slack stops a rounding error from pushing an exact fit to the next step.
        if (m * p >= q - 1e-9) return 4 * m * p;
    }
    return 40 * p;
}

QString axisLabel(double x) {
    if (x >= 1'000'000) return hundredths(x / 1'000'000) + u'M';
    if (x >= 1'000) return hundredths(x / 1'000) + u'K';
    return hundredths(x);
}

QString percentLabel(double x) { return QString::number(x, 'f', std::abs(x) >= 100 ? 0 : 2) + u'%'; }

std::vector<int> thinnedLabels(int n, double widestLabel, double width, const std::function<double(int)>& xOf) {
    std::vector<int> chosen;
    if (n <= 0) return chosen;
    const double slot = widestLabel + chart::labelSlotSpace;
    const int fit = std::max(1, static_cast<int>(std::floor((width - chart::leadingGutter) / slot)));
    const int shown = std::min(fit, chart::mostLabels);
    // Rounded up, so the stepped labels never exceed shown: 30 labels with room for 10 give step
    // 3, from 0 to 27.
    const int step = std::max(1, (n + shown - 1) / shown);
    for (int i = 0; i < n; i += step) chosen.push_back(i);
    if (chosen.back() != n - 1) {
        // The distance is absolute because places may run right to left. If 27 is too near 29, it
        // gives way to 29.
        if (std::abs(xOf(n - 1) - xOf(chosen.back())) < slot) chosen.pop_back();
        chosen.push_back(n - 1);
    }
    return chosen;
}

}  // namespace tovera
