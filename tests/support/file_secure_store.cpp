/*
 * Keeps named strings as one JSON object in a file and holds nothing in memory but the path, so
 * another process given the same path reads what the last commit left. Each change loads the whole
 * map, alters it and saves it back whole.
 */
#include "support/file_secure_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tovera::test {

std::map<std::string, std::string> FileSecureStore::entries() const {
    QFile file(path_);
    std::map<std::string, std::string> entries;
    // A file that cannot be opened, as before the first write, counts as an empty store and not as
    // an error.
    if (!file.open(QIODevice::ReadOnly)) return entries;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        entries[entry.key().toStdString()] = entry.value().toString().toStdString();
    }
    return entries;
}

void FileSecureStore::save(const std::map<std::string, std::string>& entries) const {
    QJsonObject object;
    for (const auto& [name, value] : entries) object.insert(QString::fromStdString(name), QString::fromStdString(value));
    // QSaveFile writes to a temporary file that replaces the old one only at commit, so a kill
    // midway leaves the previous entries whole.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        throw SecureStoreRefused("The test store could not be written");
    }
}

QCoro::Task<std::optional<std::string>> FileSecureStore::read(std::string name) {
    const std::map<std::string, std::string> kept = entries();
    const auto found = kept.find(name);
    if (found == kept.end()) co_return std::nullopt;
    co_return found->second;
}

QCoro::Task<void> FileSecureStore::write(std::string name, std::string value) {
    std::map<std::string, std::string> kept = entries();
    kept[name] = std::move(value);
    save(kept);
    co_return;
}

QCoro::Task<void> FileSecureStore::remove(std::string name) {
    std::map<std::string, std::string> kept = entries();
    if (kept.erase(name) != 0) save(kept);
    co_return;
}

}  // namespace tovera::test
