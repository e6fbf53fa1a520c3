#pragma once

#include <QWidget>

namespace tovera {

class AppPreferences;
class IconGlyph;
class TvButton;

// The language and theme switches of every sign-in page, top bar and the
// workspace chooser: the language button ("locale-toggle") first, then the
// theme button ("theme-toggle"); the keyboard reaches the theme button first.
// `compact` gives the short forms for narrow places.
class ThemeLocaleButtons : public QWidget {
    Q_OBJECT
public:
    explicit ThemeLocaleButtons(AppPreferences& preferences, bool compact = false, QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool compact() const noexcept { return compact_; }
    TvButton* localeButton() const noexcept { return locale_; }
    TvButton* themeButton() const noexcept { return theme_; }

private:
    void refresh();

    AppPreferences& preferences_;
    bool compact_;
    TvButton* locale_;
    TvButton* theme_;
};

}  // namespace tovera
