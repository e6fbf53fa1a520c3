/*
 * Wraps QDir, QFile, std::filesystem and the platform's sync calls so that a change that fails
 * throws StorageFileError with the path in its text. Two kinds of rename are kept apart: replace
 * overwrites its target, moveTo refuses to. replaceWhole finishes through replace, and
 * makeStampFolder starts with makeFolders. No state is held between calls, so what is on disk
 * alone decides each result.
 */
#include "main_runtime/storage/storage_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <system_error>

namespace tovera::storage_files {

namespace {

// UTF-16 keeps non-ASCII names intact on Windows, where a narrow string would be read in the local
// code page.
std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace

// Follows links, so a link whose target is gone counts as absent.
bool exists(const QString& path) { return QFileInfo::exists(path); }

void makeFolders(const QString& folder) {
    if (!QDir().mkpath(folder)) throw StorageFileError("Cannot create folder " + folder.toStdString());
}

void removeIfExists(const QString& file) {
    // A dangling link is removed too, so ask the file system, not QFileInfo.
    std::error_code error;
    // A missing file sets no error here, so only a real failure throws.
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

// A `.next` file left by an interrupted call is truncated and reused. Until the rename, a failure
// leaves `file` untouched.
void replaceWhole(const QString& file, const std::string& text, bool sync) {
    QFile next(file + QStringLiteral(".next"));
    // The flush hands QFile's buffer to the system; without it the sync below could miss bytes.
    if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        next.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !next.flush()) {
        throw StorageFileError("Cannot write " + next.fileName().toStdString());
    }
#ifdef _WIN32
    const bool synced = !sync || _commit(next.handle()) == 0;
#else
    const bool synced = !sync || ::fsync(next.handle()) == 0;
#endif
    // Closed before the rename, because Windows generally refuses to rename an open file.
    next.close();
    if (!synced) throw StorageFileError("Cannot sync " + next.fileName().toStdString());
    replace(next.fileName(), file);
#ifndef _WIN32
    // The rename lasts through a power cut only once its folder is synced too.
    if (sync) {
        const int folder = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY);
        const bool folderSynced = folder >= 0 && ::fsync(folder) == 0;
        if (folder >= 0) ::close(folder);
        // The new text is already in place by now; this failure is about its lasting, not about
        // the replacement.
        if (!folderSynced) throw StorageFileError("Cannot sync the folder of " + file.toStdString());
    }
#endif
}

void moveTo(const QString& from, const QString& to) {
    if (exists(to) || !QFile::rename(from, to)) {
        throw StorageFileError("Cannot move " + from.toStdString() + " to " + to.toStdString());
    }
}

bool isEmptyFolder(const QString& folder) {
    // Without these filters, hidden entries and, on Unix, dangling links would go unseen.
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
        // Nothing holds the name, so mkdir failed for another reason, and trying further suffixes
        // could loop forever.
        if (!into.exists(name)) throw StorageFileError("Cannot create folder " + into.filePath(name).toStdString());
    }
}

}  // namespace tovera::storage_files
