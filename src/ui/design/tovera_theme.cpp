/*
 * Turns a palette and a text scaler into what Qt's standard controls understand: a QPalette, a
 * default font and one application style sheet. ToveraDesign::theme() assembles the theme for a
 * language and a brightness, ToveraLook stores it and calls the three conversions whenever the
 * look is applied. Sizes in the theme are unscaled; they pass through the scaler only when a font
 * or a sheet is made, so a new text size needs no new theme.
 */
#include "ui/design/tovera_theme.h"

#include "ui/design/tovera_look.h"
#include "ui/design/tovera_text_scaler.h"

#include <utility>

namespace tovera {
namespace {

// Alpha is written as a fraction with a point whatever the locale: the light brand at 30 % becomes
// rgba(23,43,118,0.300).
QString css(const QColor& colour) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Rounded once, after scaling, because pixel sizes are whole numbers: 24 at step 1 is 24.75 and
// becomes 25.
int pixels(const ToveraTextScaler& scaler, qreal size) { return qRound(scaler.scale(size)); }

}  // namespace

QPalette ToveraTheme::palette() const {
    const ToveraColors& c = colors;
    QPalette palette;
    // Tooltips swap the text and background colours to stand out from the page. The highlight is a
    // translucent brand, so selected text can keep its ordinary colour.
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, c.background},
        {QPalette::WindowText, c.text},
        {QPalette::Base, c.surface},
        {QPalette::AlternateBase, c.softNeutral},
        {QPalette::Text, c.text},
        {QPalette::PlaceholderText, c.mutedText},
        {QPalette::Button, c.surface},
        {QPalette::ButtonText, c.text},
        {QPalette::BrightText, c.onBrand},
        {QPalette::Highlight, withOpacity(c.brand, 0.3)},
        {QPalette::HighlightedText, c.text},
        {QPalette::Link, c.brand},
        {QPalette::LinkVisited, c.brand},
        {QPalette::ToolTipBase, c.text},
        {QPalette::ToolTipText, c.background},
        {QPalette::Light, c.surface},
        {QPalette::Midlight, c.line},
        {QPalette::Mid, c.line},
        {QPalette::Dark, c.mutedText},
        {QPalette::Shadow, shadow},
    };
    // Each group is filled, since a role left unset in one would keep Qt's own default colour
    // there.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& [role, colour] : roles) palette.setColor(group, role, colour);
    }
    // Has to follow the loop above, which writes the disabled group too and would overwrite these
    // muted colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, c.mutedText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, c.softNeutral);
    return palette;
}

// The application default: the bodyMedium size, enlarged by the scaler. setFamilies replaces the
// single family given to the constructor with the whole list, so a character missing from the
// first family is looked for in the next.
QFont ToveraTheme::font(const ToveraTextScaler& scaler) const {
    QFont font(fontFamily);
    font.setFamilies(fontFamilies);
    font.setPixelSize(pixels(scaler, bodyMedium.size));
    return font;
}

// Only font sizes go through the scaler; padding, borders and corners are fixed pixels, so a field
// grows with its text alone. The rules are appended in an order that matters: where two selectors
// are equally specific, Qt lets the later one win. Colours are written in as values, so the sheet
// has to be built again for each theme or text size.
QString ToveraTheme::styleSheet(const ToveraTextScaler& scaler) const {
    const ToveraColors& c = colors;
    const QStringList fieldTypes{QStringLiteral("QLineEdit"), QStringLiteral("QPlainTextEdit"), QStringLiteral("QTextEdit"),
                                 QStringLiteral("QAbstractSpinBox"), QStringLiteral("QComboBox")};
    const QString fields = fieldTypes.join(QStringLiteral(", "));
    // A state is a part of each selector: "QLineEdit, QComboBox:disabled" would
    // give every line edit the disabled look.
    const auto inState = [&fieldTypes](const QString& state) {
        // For ":focus" this gives "QLineEdit:focus, QPlainTextEdit:focus" and so on through the
        // list, so a type added to fieldTypes gets each state rule as well.
        QStringList selectors;
        for (const QString& type : fieldTypes) selectors << type + state;
        return selectors.join(QStringLiteral(", "));
    };
    QString sheet;
    // Fields: filled with the surface, 8 px corners; the focused border is 2 px,
    // with 1 px less padding so the text does not move.
    sheet += QStringLiteral(
                 "%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: 8px;"
                 " padding: 12px 16px; font-size: %5px; selection-background-color: %6; selection-color: %3; }\n")
                 .arg(fields, css(c.surface), css(c.text), css(c.line))
                 .arg(pixels(scaler, 15))
                 .arg(css(withOpacity(c.brand, 0.3)));
    // Border and padding must change together: 1 + 12 and 2 + 11 both put the text 13 px from the
    // top edge, 1 + 16 and 2 + 15 both 17 px from the side.
    sheet += QStringLiteral("%1 { border: 2px solid %2; padding: 11px 15px; }\n").arg(inState(QStringLiteral(":focus")), css(c.brand));
    // The error state needs its own :focus rule. The plain error rule is as specific as the :focus
    // rule above and comes later, so alone it would bring a focused field back to a 1 px border.
    // Qt does not restyle a widget when a dynamic property changes, so after setting error the
    // widget has to be polished again.
    sheet += QStringLiteral(
                 "QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"], QTextEdit[error=\"true\"]"
                 " { border: 1px solid %1; padding: 12px 16px; }\n"
                 "QLineEdit[error=\"true\"]:focus, QPlainTextEdit[error=\"true\"]:focus, QTextEdit[error=\"true\"]:focus"
                 " { border: 2px solid %1; padding: 11px 15px; }\n")
                 .arg(css(c.red));
    // Only the text is muted; fill and border still come from the first field rule.
    sheet += QStringLiteral("%1 { color: %2; }\n").arg(inState(QStringLiteral(":disabled")), css(c.mutedText));
    // The drop-down mark at the field's end, in place of the base style's
    // bevelled button: a small triangle made of the arrow's borders. Its sides
    // are in the field's own fill, since only opaque sides cut the top border's ends.
    sheet += QStringLiteral(
                 "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 40px;"
                 " border: none; background: transparent; }\n"
                 "QComboBox::down-arrow { width: 0; height: 0; border-style: solid; border-width: 6px 5px 0 5px;"
                 " border-color: %1 %2 %2 %2; }\n"
                 "QComboBox::down-arrow:disabled { border-top-color: %3; }\n")
                 .arg(css(c.mutedText), css(c.surface), css(c.line));
    // A drop-down opens as a list under its field (above it where the screen
    // has more room there), in the menus' look: the base style would lay it
    // over the field as a bare menu, framed by the field's own padding.
    sheet += QStringLiteral(
                 "QComboBox { combobox-popup: 0; }\n"
                 "QComboBox QAbstractItemView { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                 " padding: 4px; outline: none; font-size: %4px; }\n"
                 "QComboBox QAbstractItemView::item { padding: 8px 16px; border-radius: 4px; }\n"
                 "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover"
                 " { background-color: %5; color: %2; }\n")
                 .arg(css(c.surface), css(c.text), css(c.line))
                 .arg(pixels(scaler, 15))
                 .arg(css(c.softAccent));
    // Scroll bars: 8 px, round, the thumb muted at 60 % until hovered or dragged.
    sheet += QStringLiteral(
                 "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                 "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
                 "QScrollBar::handle { background: %1; border-radius: 4px; }\n"
                 "QScrollBar::handle:vertical { min-height: 32px; }\n"
                 "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                 "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }\n"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
                 .arg(css(withOpacity(c.mutedText, 0.6)), css(c.mutedText));
    // Tooltip colours are the reverse of the page's, the same pair that palette() gives to
    // ToolTipBase and ToolTipText.
    sheet += QStringLiteral(
                 "QToolTip { background-color: %1; color: %2; border: none; border-radius: 6px;"
                 " padding: 4px 8px; font-size: %3px; }\n")
                 .arg(css(c.text), css(c.background))
                 .arg(pixels(scaler, 14));
    // Keep the padding, corners and selected colour in step with the drop-down list above, which
    // is meant to look like a menu.
    sheet += QStringLiteral(
                 "QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                 " padding: 4px; font-size: %4px; }\n"
                 "QMenu::item { padding: 8px 16px; border-radius: 4px; }\n"
                 "QMenu::item:selected { background-color: %5; }\n"
                 "QMenu::separator { height: 1px; background: %3; margin: 4px 0; }\n")
                 .arg(css(c.surface), css(c.text), css(c.line))
                 .arg(pixels(scaler, 15))
                 .arg(css(c.softAccent));
    // The transparent text colour hides the percentage that a progress bar would otherwise write
    // over itself.
    sheet += QStringLiteral(
                 "QProgressBar { background-color: %1; border: none; border-radius: 2px; color: transparent; }\n"
                 "QProgressBar::chunk { background-color: %2; border-radius: 2px; }\n")
                 .arg(css(c.softNeutral), css(c.brand));
    // Dialogs stand on the surface colour, not on the palette's Window colour, which is the page
    // background.
    sheet += QStringLiteral("QDialog { background-color: %1; }\n").arg(css(c.surface));
    return sheet;
}

// ToveraLook's constructor calls this, so it must not use ToveraLook::instance(), directly or
// through ToveraColors::of(): the static there would still be initialising. Everything has to come
// from the two arguments.
ToveraTheme ToveraDesign::theme(bool isArabic, bool dark) {
    ToveraTheme theme;
    theme.dark = dark;
    theme.arabic = isArabic;
    theme.colors = ToveraColors::forBrightness(dark);
    theme.fontFamily = isArabic ? QStringLiteral("Tajawal") : QStringLiteral("Manrope");
    theme.fontFamilies = {theme.fontFamily};
    // Adds whichever family is not already first: Arabic ends with Tajawal, Manrope and other
    // languages with Manrope, Tajawal. Both scripts thus have a font in mixed text.
    for (const QString& fallback : {QStringLiteral("Manrope"), QStringLiteral("Tajawal")}) {
        if (!theme.fontFamilies.contains(fallback)) theme.fontFamilies << fallback;
    }
    theme.lineHeight = isArabic ? 1.4 : 1.35;
    // Each style names a palette role, not a colour value, so the same five lines serve both
    // brightnesses.
    theme.bodyLarge = {17, QFont::Normal, &ToveraColors::text};
    theme.bodyMedium = {15, QFont::Normal, &ToveraColors::text};
    theme.bodySmall = {14, QFont::Normal, &ToveraColors::mutedText};
    theme.labelMedium = {14, QFont::Medium, &ToveraColors::text};
    theme.labelSmall = {13, QFont::Medium, &ToveraColors::text};
    // The light theme's shadow has the same value as the dark theme's background, where it would
    // not show; the dark theme takes pure black.
    theme.shadow = dark ? QColor(Qt::black) : QColor::fromRgba(0xFF090B12);
    // Taken from the opposite palette: the light theme gets the dark one's pink brand, the dark
    // theme the light one's navy.
    theme.snackBarAction = ToveraColors::forBrightness(!dark).brand;
    return theme;
}

bool ToveraDesign::dark() { return ToveraLook::instance().theme().dark; }

// Reads the look at the moment of the call, so a font kept by a widget goes stale; fetch it again
// after ToveraLook::changed.
QFont ToveraDesign::font(qreal size, QFont::Weight weight) {
    const ToveraLook& look = ToveraLook::instance();
    QFont font(look.theme().fontFamily);
    font.setFamilies(look.theme().fontFamilies);
    // setPixelSize rejects zero and below, so a tiny or zero size is raised to 1.
    font.setPixelSize(std::max(1, pixels(look.textScaler(), size)));
    font.setWeight(weight);
    return font;
}

}  // namespace tovera
