/*
 * Fetches a release's installer into a fresh folder, checks it and hands over to it. install()
 * tests the address before it touches the folder or the network, streams the body to disk while it
 * reports progress, compares the checksum and only then starts the file and ends the app. A
 * failure on the way is thrown through the task before the launcher is reached.
 */
#include "updates/update_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include "platform/process_launcher.h"
#include "protocol/core/failures.h"
#include "updates/file_sha256.h"
#include "updates/update_failures.h"
#include "updates/update_http.h"

namespace tovera {
namespace {

const QStringList& silentArguments() {
    static const QStringList arguments{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                       QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
    return arguments;
}

// An empty folder at `path`, whatever was there before.
void freshFolder(const QString& path) {
    QDir folder(path);
    // A missing folder is no failure; one that cannot be cleared is, since old files would stay
    // beside the new download.
    if (folder.exists() && !folder.removeRecursively()) throw StateError("The update folder could not be emptied");
    if (!QDir().mkpath(path)) throw StateError("The update folder could not be made");
}

}  // namespace

PlatformInstaller::PlatformInstaller(QNetworkAccessManager& network, ProcessLauncher& launcher, QString temporaryFolder)
    : network_(network), launcher_(launcher), temporaryFolder_(std::move(temporaryFolder)) {}

QString PlatformInstaller::downloadFolder() const {
    return QDir(temporaryFolder_).filePath(QStringLiteral("tovera-update"));
}

std::optional<ReleaseFile> PlatformInstaller::fileFor(const LatestRelease& release) const { return release.windows(); }

QCoro::Task<void> PlatformInstaller::install(ReleaseFile file, Progress onProgress) {
    if (!isUpdatesUrl(file.url)) throw UpdateFileRefused();
    const QString folder = downloadFolder();
    freshFolder(folder);
    const QString target = QDir(folder).filePath(QString::fromStdString(updateFileName(file.url)));

    QFile output(target);
    if (!output.open(QIODevice::WriteOnly)) throw StateError("The update file could not be written");
    const UpdateReply reply(network_.get(QNetworkRequest(QUrl(QString::fromStdString(file.url), QUrl::StrictMode))));
    bool written = true;
    // The body goes to the file as it arrives, never whole into memory.
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [&output, &written, answer = reply.get()] {
        // After one short write the flag stays false, and later chunks are read but no longer
        // written.
        const QByteArray chunk = answer->readAll();
        written = written && output.write(chunk) == chunk.size();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [onProgress](qint64 received, qint64 total) {
                         // Qt gives a total of -1 while the length is unknown, so no fraction is
                         // reported then; 5 MB of 20 MB gives 0.25.
                         if (total > 0) onProgress(static_cast<double>(received) / static_cast<double>(total));
                     });
    QNetworkReply* answer = reply.get();
    // The coroutine's frame keeps the file, the flag and the reply alive during the wait, which
    // the handlers above rely on.
    co_await answer;
    requireSuccess(*reply, "The installer");
    // Takes what the handler had not read when the reply finished. An empty rest writes 0 of 0
    // bytes and passes.
    const QByteArray rest = reply->readAll();
    written = written && output.write(rest) == rest.size();
    // Closing writes out what QFile still buffers; a checksum taken before it could miss the end
    // of the file.
    output.close();
    if (!written || output.error() != QFileDevice::NoError) throw StateError("The update file could not be written");

    if (!fileHasSha256(target, file.sha256)) {
        QFile::remove(target);
        throw UpdateFileRefused();
    }
    launcher_.startDetached(QDir::toNativeSeparators(target), silentArguments());
    launcher_.quitApp(0);
}

void PlatformInstaller::restart() {
    launcher_.startDetached(QCoreApplication::applicationFilePath(), {});
    launcher_.quitApp(0);
}

}  // namespace tovera
