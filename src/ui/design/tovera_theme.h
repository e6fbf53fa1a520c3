#pragma once

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include "ui/design/tovera_colors.h"
#include "ui/design/tv_text_style.h"

namespace tovera {

class ToveraTextScaler;

// The application theme of one language and one brightness: the palette, the
// typography and the look of the standard controls (fields, check boxes,
// scroll bars, menus, tool tips, dialogs) that every screen inherits.
struct ToveraTheme {
    bool dark = false;
    bool arabic = false;
    ToveraColors colors;

    // "Tajawal" in Arabic, "Manrope" otherwise; both fall back to "Manrope"
    // then "Tajawal", so Latin text in Arabic pages and Arabic text in English
    // pages still render.
    QString fontFamily;
    QStringList fontFamilies;
    // Line height as a multiple of the font size: 1.4 in Arabic, 1.35 in English.
    qreal lineHeight = 1.35;

    TvTextStyle bodyLarge;
    TvTextStyle bodyMedium;
    TvTextStyle bodySmall;
    TvTextStyle labelMedium;
    TvTextStyle labelSmall;

    // Shadows under panels and dialogs.
    QColor shadow;
    // The action of a snack bar: the other palette's brand, which stands out
    // on the inverted background.
    QColor snackBarAction;

    // The standard controls' colours.
    QPalette palette() const;
    // The application font: the family at the body size, enlarged by `scaler`.
    QFont font(const ToveraTextScaler& scaler) const;
    // The standard controls that the palette alone does not shape, their text
    // enlarged by `scaler`.
    QString styleSheet(const ToveraTextScaler& scaler) const;
};

class ToveraDesign {
public:
    static ToveraTheme theme(bool isArabic, bool dark);
    // The theme in force is dark.
    static bool dark();
    // The theme in force's family at `size` (enlarged by the text scaler in force).
    static QFont font(qreal size, QFont::Weight weight = QFont::Normal);
};

}  // namespace tovera
