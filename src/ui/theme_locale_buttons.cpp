/*
 * Two buttons that switch the language and the theme held in the shared preferences. A click only
 * asks the preferences to toggle; their changed signal, or a look change, then leads to refresh(),
 * which reads the state again and rewrites both buttons. They therefore also follow a change made
 * elsewhere, and the compact flag is the one display choice kept here.
 */
#include "ui/theme_locale_buttons.h"

#include <QHBoxLayout>

#include "ui/app_preferences.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

TvButtonStyle switchStyle(bool compact) {
    TvButtonStyle style = tvButton(TvButtonKind::secondary);
    style.minimumWidth = compact ? 48 : 100;
    style.minimumHeight = 40;
    style.paddingStart = 12;
    style.paddingEnd = 12;
    style.fontSize = 14;
    style.fontWeight = QFont::DemiBold;
    style.paddedTapTarget = true;
    return style;
}

}  // namespace

ThemeLocaleButtons::ThemeLocaleButtons(AppPreferences& preferences, bool compact, QWidget* parent)
    : QWidget(parent), preferences_(preferences), compact_(compact),
      locale_(new TvButton(switchStyle(compact), {}, this)), theme_(new TvButton(switchStyle(compact), {}, this)) {
    locale_->setObjectName(QStringLiteral("locale-toggle"));
    theme_->setObjectName(QStringLiteral("theme-toggle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(locale_);
    row->addWidget(theme_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without this call Qt would follow the order of creation, in which locale_ comes first.
    setTabOrder(theme_, locale_);
    // A refused write changes nothing, so the result needs no handling here.
    connect(locale_, &QPushButton::clicked, this, [this] { preferences_.toggleLocale(); });
    connect(theme_, &QPushButton::clicked, this, [this] { preferences_.toggleTheme(); });
    connect(&preferences_, &AppPreferences::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { refresh(); });
    // The buttons are created without text, so this first call gives them their labels and
    // tooltips.
    refresh();
}

void ThemeLocaleButtons::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    refresh();
}

void ThemeLocaleButtons::refresh() {
    const bool arabic = preferences_.arabic();
    const bool dark = preferences_.dark();
    // The cast holds because the constructor installs a QHBoxLayout and nothing here replaces it.
    static_cast<QHBoxLayout*>(layout())->setSpacing(compact_ ? 8 : 12);
    locale_->setButtonStyle(switchStyle(compact_));
    theme_->setButtonStyle(switchStyle(compact_));

    // Compact: the language it switches to. Full: the language in force.
    locale_->setText(compact_ ? (arabic ? QStringLiteral("EN") : QStringLiteral("AR"))
                              : (arabic ? QStringLiteral("العربية") : QStringLiteral("English")));
    locale_->setToolTip(ToveraLanguage::tr(QStringLiteral("Switch language"), QStringLiteral("تغيير اللغة")));

    theme_->setToolTip(
        ToveraLanguage::tr(QStringLiteral("Switch light or dark"), QStringLiteral("التبديل بين الفاتح والداكن")));
    if (compact_) {
        const QString glyph = dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode");
        // The icon is made on the first compact refresh and reused by later ones; setName() below
        // then brings a reused icon to the current theme.
        auto* icon = qobject_cast<IconGlyph*>(theme_->leading());
        if (icon == nullptr) {
            icon = new IconGlyph(glyph, 20, &ToveraColors::text);
            theme_->setLeading(icon);
        }
        icon->setName(glyph);
        theme_->setText({});
        // The compact button has no text for a screen reader to speak, so it gets a name; the full
        // form clears that name and lets its visible text serve.
        theme_->setAccessibleName(ToveraLanguage::tr(QStringLiteral("Change theme"), QStringLiteral("تغيير المظهر")));
    } else {
        theme_->setLeading(nullptr);
        theme_->setText(dark ? ToveraLanguage::tr(QStringLiteral("Dark"), QStringLiteral("داكن"))
                             : ToveraLanguage::tr(QStringLiteral("Light"), QStringLiteral("فاتح")));
        theme_->setAccessibleName({});
    }
    // New texts and minimum widths change the size hint, which the fixed size policy does not
    // stretch beyond.
    adjustSize();
}

}  // namespace tovera
