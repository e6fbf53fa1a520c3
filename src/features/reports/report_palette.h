#pragma once

#include <QColor>

#include <array>

namespace tovera {

// The five series colours of the report charts, of the theme in force.
std::array<QColor, 5> reportSeries();
// The report amber of the theme in force.
QColor reportAmber();

}  // namespace tovera
