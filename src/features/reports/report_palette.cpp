/*
 * Returns fixed opaque colours picked by ToveraDesign::dark() at each call, so a caller that keeps
 * them must ask again after a theme change.
 */
#include "features/reports/report_palette.h"

#include "ui/design/tovera_theme.h"

namespace tovera {

std::array<QColor, 5> reportSeries() {
    if (ToveraDesign::dark()) {
        return {QColor::fromRgba(0xFFFF3B95), QColor::fromRgba(0xFF7FA7FF), QColor::fromRgba(0xFF4CAF50),
                QColor::fromRgba(0xFFFFB547), QColor::fromRgba(0xFFB98CFF)};
    }
    return {QColor::fromRgba(0xFF172B76), QColor::fromRgba(0xFF902177), QColor::fromRgba(0xFF2E7D32),
            QColor::fromRgba(0xFFC77700), QColor::fromRgba(0xFF5B6BB5)};
}

// The same two values as the fourth series colour, written out a second time.
QColor reportAmber() { return QColor::fromRgba(ToveraDesign::dark() ? 0xFFFFB547 : 0xFFC77700); }

}  // namespace tovera
