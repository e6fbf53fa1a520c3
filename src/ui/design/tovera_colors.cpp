/*
 * Supplies the light and dark palettes as shared constants, finds the one in force through
 * ToveraLook, and blends two palettes by turning each into an array, mixing slot by slot and
 * rebuilding. TvColor defers the choice: it holds a role or a fixed colour and gives the value
 * only when asked, so a stored one stays right across a theme switch.
 */
#include "ui/design/tovera_colors.h"

#include <QtMath>

#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

// Only the resulting channels are limited, not the factor: 245 towards 9 gives 186 at t = 0.25,
// and at t = 1.5 the -109 is held at 0.
QColor blend(const QColor& from, const QColor& to, double t) {
    const auto channel = [t](int a, int b) { return qBound(0, qRound(a + (b - a) * t), 255); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

// fromRgba keeps the top byte as alpha, which QColor's own QRgb constructor ignores.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

}  // namespace

const ToveraColors& ToveraColors::light() {
    static const ToveraColors palette{
        .background = argb(0xFFF5F5F7),
        .surface = argb(0xFFFFFFFF),
        .text = argb(0xFF090B12),
        .mutedText = argb(0xFF525C70),
        .line = argb(0xFFE2E5EC),
        .brand = argb(0xFF172B76),
        .onBrand = argb(0xFFFFFFFF),
        .accent = argb(0xFF902177),
        .softAccent = argb(0xFFEDF1FB),
        .green = argb(0xFF2E7D32),
        .red = argb(0xFFC62828),
        .salmon = argb(0xFFF67280),
        .softNeutral = argb(0xFFF0F2F7),
        .softOk = argb(0xFFE6F2E7),
        .softWarn = argb(0xFFF5E6EF),
        .softError = argb(0xFFFBE7E7),
        .softInfo = argb(0xFFE9EDF8),
    };
    return palette;
}

const ToveraColors& ToveraColors::dark() {
    static const ToveraColors palette{
        .background = argb(0xFF090B12),
        .surface = argb(0xFF111722),
        .text = argb(0xFFF5F5F7),
        .mutedText = argb(0xFFB7BECE),
        .line = argb(0xFF283244),
        .brand = argb(0xFFFF3B95),
        .onBrand = argb(0xFF090B12),
        .accent = argb(0xFFFF3B95),
        .softAccent = argb(0xFF261A30),
        .green = argb(0xFF4CAF50),
        .red = argb(0xFFEF5350),
        .salmon = argb(0xFFF67280),
        .softNeutral = argb(0xFF171E2B),
        .softOk = argb(0xFF132A1C),
        .softWarn = argb(0xFF2E1726),
        .softError = argb(0xFF2E1717),
        .softInfo = argb(0xFF1A2235),
    };
    return palette;
}

// The parameter hides the static function dark(), so that call has to be qualified.
const ToveraColors& ToveraColors::forBrightness(bool dark) { return dark ? ToveraColors::dark() : light(); }

// Refers into ToveraLook's own theme, so the colours behind the reference change with the next
// apply; copy them to keep the old ones.
const ToveraColors& ToveraColors::of() { return ToveraLook::instance().theme().colors; }

ToveraColors ToveraColors::lerp(const ToveraColors* other, double t) const {
    if (other == nullptr) return *this;
    const std::array<QColor, count> from = all();
    const std::array<QColor, count> to = other->all();
    std::array<QColor, count> blended;
    for (std::size_t i = 0; i < count; ++i) blended[i] = blend(from[i], to[i], t);
    return ToveraColors::from(blended);
}

// The order has to match the members' declaration, since from() fills them by position: slot 5 is
// brand in both. A new colour needs a slot in each and a higher count.
std::array<QColor, ToveraColors::count> ToveraColors::all() const {
    return {background, surface,    text, mutedText,   line,   brand,    onBrand,   accent,   softAccent,
            green,      red,        salmon, softNeutral, softOk, softWarn, softError, softInfo};
}

ToveraColors ToveraColors::from(const std::array<QColor, count>& c) {
    return ToveraColors{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8],
                        c[9], c[10], c[11], c[12], c[13], c[14], c[15], c[16]};
}

// role_ stays null here, which is what makes resolve() return fixed_.
TvColor TvColor::fixed(QColor colour) {
    TvColor result;
    result.fixed_ = colour;
    return result;
}

QColor TvColor::resolve(const ToveraColors& colours) const { return role_ ? colours.*role_ : fixed_; }

QColor TvColor::resolve() const { return resolve(ToveraColors::of()); }

}  // namespace tovera
