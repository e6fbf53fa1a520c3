#pragma once

#include <QColor>

#include <array>

namespace tovera {

// The seventeen named colours of one palette, in the fixed order that blending
// and rebuilding use. Screens take colours only from the palette in force
// (`of`), never a literal.
struct ToveraColors {
    QColor background;
    QColor surface;
    QColor text;
    QColor mutedText;
    QColor line;
    QColor brand;
    QColor onBrand;
    QColor accent;
    QColor softAccent;
    QColor green;
    QColor red;
    QColor salmon;
    QColor softNeutral;
    QColor softOk;
    QColor softWarn;
    QColor softError;
    QColor softInfo;

    static const ToveraColors& light();
    static const ToveraColors& dark();
    static const ToveraColors& forBrightness(bool dark);
    // The palette of the theme in force.
    static const ToveraColors& of();

    // This palette with no `other`; else each colour blended channel by channel,
    // t = 0 giving this palette and t = 1 `other`.
    ToveraColors lerp(const ToveraColors* other, double t) const;

    friend bool operator==(const ToveraColors&, const ToveraColors&) = default;

private:
    static constexpr std::size_t count = 17;
    std::array<QColor, count> all() const;
    static ToveraColors from(const std::array<QColor, count>& colours);
};

// One of the seventeen roles: &ToveraColors::brand.
using ToveraColorRole = QColor ToveraColors::*;

// A colour as the design names it: a role of the palette in force, or a fixed
// colour that is the same in both themes (the decline button's dark text).
// Resolved when drawn, so a theme switch needs only a repaint.
class TvColor {
public:
    // Implicit: wherever a colour is wanted, a role of the palette will do.
    TvColor(ToveraColorRole role) : role_(role) {}
    static TvColor fixed(QColor colour);

    QColor resolve(const ToveraColors& colours) const;
    QColor resolve() const;

    friend bool operator==(const TvColor&, const TvColor&) = default;

private:
    TvColor() = default;
    ToveraColorRole role_ = nullptr;
    QColor fixed_;
};

}  // namespace tovera
