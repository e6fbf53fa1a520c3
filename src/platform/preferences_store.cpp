/*
 * Keeps preferences as one JSON object, in memory and in a file. The file is read once, at
 * construction, and reads are then answered from memory. Every change builds a full copy of the
 * values and passes it to replaceWith, which writes the file first and takes the copy over only
 * when that succeeds.
 */
#include "platform/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace tovera {
namespace {

QJsonObject readValues(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A missing, unreadable or malformed file, or one whose top level is not an object, counts as
    // no preferences.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    return document.object();
}

}  // namespace

PreferencesStore::PreferencesStore(QString path) : path_(std::move(path)), values_(readValues(path_)) {}

PreferencesStore PreferencesStore::open() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return PreferencesStore(QDir(folder).filePath(QStringLiteral("preferences.json")));
}

QStringList PreferencesStore::keys() const { return values_.keys(); }

std::optional<QString> PreferencesStore::text(const QString& key) const {
    const QJsonValue value = values_.value(key);
    // A missing key gives an undefined value, so it answers none just as a value of another type
    // does.
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<bool> PreferencesStore::boolean(const QString& key) const {
    const QJsonValue value = values_.value(key);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

bool PreferencesStore::setText(const QString& key, const QString& value) {
    QJsonObject next = values_;
    next.insert(key, value);
    return replaceWith(next);
}

bool PreferencesStore::setBoolean(const QString& key, bool value) {
    QJsonObject next = values_;
    next.insert(key, value);
    return replaceWith(next);
}

bool PreferencesStore::remove(const QString& key) {
    // Removing an absent key succeeds without touching the file.
    if (!values_.contains(key)) return true;
    QJsonObject next = values_;
    next.remove(key);
    return replaceWith(next);
}

bool PreferencesStore::replaceWith(const QJsonObject& values) {
    // QSaveFile does not create folders, so the parent folder has to exist first.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // QSaveFile writes to a temporary file and commit puts it in place, so a failure before this
    // leaves the old file whole.
    if (!file.commit()) return false;
    values_ = values;
    return true;
}

}  // namespace tovera
