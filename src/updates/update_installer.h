#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "updates/release_manifest.h"

class QNetworkAccessManager;

namespace tovera {

class ProcessLauncher;

// Installs a new version, or restarts the app to apply a downloaded patch.
class UpdateInstaller {
public:
    using Progress = std::function<void(double fraction)>;

    virtual ~UpdateInstaller() = default;

    // The installer of this computer in the release, if it offers one.
    virtual std::optional<ReleaseFile> fileFor(const LatestRelease& release) const = 0;
    // Downloads, checks and starts the installer, then ends the app. Fails with
    // UpdateFileRefused when the file may not run, or another failure.
    virtual QCoro::Task<void> install(ReleaseFile file, Progress onProgress) = 0;
    // Starts the app again and ends this run of it.
    virtual void restart() = 0;
};

// The Windows installer of a release: downloaded into "tovera-update" under
// the temporary folder, checked against its SHA-256 and started silently.
// The checksum comes from the same host as the file, so a match proves that
// the download is whole and unchanged, not who made it.
class PlatformInstaller final : public UpdateInstaller {
public:
    // The network access manager is the installer's own; all three outlive it.
    PlatformInstaller(QNetworkAccessManager& network, ProcessLauncher& launcher, QString temporaryFolder);

    std::optional<ReleaseFile> fileFor(const LatestRelease& release) const override;
    QCoro::Task<void> install(ReleaseFile file, Progress onProgress) override;
    void restart() override;

    // The download folder: <temporary folder>/tovera-update.
    QString downloadFolder() const;

private:
    QNetworkAccessManager& network_;
    ProcessLauncher& launcher_;
    QString temporaryFolder_;
};

}  // namespace tovera
