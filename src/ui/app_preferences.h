#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tovera {

class PreferencesStore;

// The two preferences that survive a restart: the language ("locale": "en" or
// "ar") and the theme ("dark"). A switch writes its key first and changes the
// value, the request language and the screens only once the store confirms
// the write; listeners never see a value that was not stored.
class AppPreferences : public QObject {
    Q_OBJECT
public:
    // Reads the stored values: exactly "ar" is Arabic, anything else English;
    // no "dark" is light. Sets the request language to match.
    static std::unique_ptr<AppPreferences> load(std::unique_ptr<PreferencesStore> store);
    ~AppPreferences() override;

    // "en" or "ar".
    const QString& locale() const noexcept { return locale_; }
    bool arabic() const;
    bool dark() const noexcept { return dark_; }

    // Each returns whether the store took the write; false changes nothing.
    bool toggleLocale();
    bool toggleTheme();

    PreferencesStore& store() noexcept { return *store_; }

signals:
    void changed();

private:
    AppPreferences(std::unique_ptr<PreferencesStore> store, QString locale, bool dark);

    std::unique_ptr<PreferencesStore> store_;
    QString locale_;
    bool dark_;
};

// Puts the preferences' language and theme in force now and after every
// change (ToveraLook::apply), for as long as `preferences` lives.
void followPreferences(const AppPreferences& preferences);

}  // namespace tovera
