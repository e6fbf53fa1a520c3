#include "ui/file_saver.h"

#include <QSaveFile>
#include <QStringList>

#include <utility>

#include "platform/file_selector.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

bool isDesktop(const QString& platform) {
    return platform == "windows" || platform == "linux" || platform == "macos";
}

void replaceWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes beside the target, flushes it to disk and renames it over.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw StateError("The file could not be written: " + file.errorString().toStdString());
    }
}

}  // namespace

FileSaver::FileSaver(FileSelector& selector, QString platform)
    : selector_(&selector), platform_(std::move(platform)) {}

QString FileSaver::currentPlatform() {
#if defined(Q_OS_WIN)
    return "windows";
#elif defined(Q_OS_MACOS)
    return "macos";
#elif defined(Q_OS_ANDROID)
    return "android";
#elif defined(Q_OS_IOS)
    return "ios";
#else
    return "linux";
#endif
}

QCoro::Task<std::optional<QString>> FileSaver::save(QByteArray bytes, QString name, QString extension, QString label,
                                                    QString mimeType) {
    if (!isDesktop(platform_)) {
        throw UnsupportedError("Saving files is not available on " + platform_.toStdString());
    }
    const SaveRequest request{std::move(bytes), std::move(name), std::move(mimeType), std::move(extension),
                              std::move(label)};
    // The dialog offers its one file type by the extension; Qt's filters do not take MIME types.
    // Without an extension the file keeps the name it is given.
    const QStringList filters{request.label + (request.extension.isEmpty() ? " (*)" : " (*." + request.extension + ")")};
    std::optional<QString> chosen = co_await selector_->chooseFileToSave(request.label, request.name, filters);
    if (!chosen) co_return std::nullopt;
    QString path = *chosen;
    if (!request.extension.isEmpty() && !path.toLower().endsWith("." + request.extension.toLower())) path += "." + request.extension;
    replaceWhole(path, request.bytes);
    co_return path;
}

}  // namespace tovera
