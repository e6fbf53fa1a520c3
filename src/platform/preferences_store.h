#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovera {

// The app's small durable key-value store: one JSON object in a file that is
// replaced whole on every write, so a crash leaves either the old or the new
// file. A write returns true only once the new file is in place; a write that
// returns false changes nothing, in memory or on disk. A missing, unreadable or
// damaged file reads as an empty store.
class PreferencesStore {
public:
    // The store at `path` (its folder is made on the first write).
    explicit PreferencesStore(QString path);
    // The store in the application-support folder.
    static PreferencesStore open();

    const QString& path() const noexcept { return path_; }
    QStringList keys() const;

    // Nothing when the key is absent or holds another type.
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;

    bool setText(const QString& key, const QString& value);
    bool setBoolean(const QString& key, bool value);
    // Removing an absent key is confirmed without touching the file.
    bool remove(const QString& key);

private:
    bool replaceWith(const QJsonObject& values);

    QString path_;
    QJsonObject values_;
};

}  // namespace tovera
