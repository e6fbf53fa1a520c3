#include "main_runtime/storage/storage_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace tovera::storage_files {

namespace {

std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace

bool exists(const QString& path) { return QFileInfo::exists(path); }

void makeFolders(const QString& folder) {
    if (!QDir().mkpath(folder)) throw StorageFileError("Cannot create folder " + folder.toStdString());
}

void removeIfExists(const QString& file) {
    // A dangling link is removed too, so ask the file system, not QFileInfo.
    std::error_code error;
    std::filesystem::remove(nativePath(file), error);
    if (error) throw StorageFileError("Cannot delete " + file.toStdString() + ": " + error.message());
}

void replace(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error) {
        throw StorageFileError("Cannot rename " + from.toStdString() + " to " + to.toStdString() + ": " +
                               error.message());
    }
}

void moveTo(const QString& from, const QString& to) {
    if (exists(to) || !QFile::rename(from, to)) {
        throw StorageFileError("Cannot move " + from.toStdString() + " to " + to.toStdString());
    }
}

bool isEmptyFolder(const QString& folder) {
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void removeEmptyFolder(const QString& folder) {
    if (!QDir().rmdir(folder)) throw StorageFileError("Cannot delete folder " + folder.toStdString());
}

QString utcStamp() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")); }

QString makeStampFolder(const QString& parent, const QString& stamp) {
    makeFolders(parent);
    // mkdir fails on a folder that exists, so two set-asides never share one.
    const QDir into(parent);
    for (int attempt = 1;; ++attempt) {
        const QString name = attempt == 1 ? stamp : stamp + QLatin1Char('-') + QString::number(attempt);
        if (into.mkdir(name)) return into.filePath(name);
        if (!into.exists(name)) throw StorageFileError("Cannot create folder " + into.filePath(name).toStdString());
    }
}

}  // namespace tovera::storage_files
