#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "platform/process_launcher.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "updates/code_push_patches.h"
#include "updates/release_feed.h"
#include "updates/update_failures.h"
#include "updates/update_installer.h"
#include "updates/update_settings.h"

namespace tovera::test {

// Holds an operation of a fake until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

inline std::string updatesAddress(const std::string& path) { return "https://" + updatesHost() + path; }

inline const std::string& sampleSha256() {
    static const std::string digest(64, 'a');
    return digest;
}

// A manifest offering `version` with a Windows installer.
inline Json manifestFor(const std::string& version) {
    return Json{{"version", version},
                {"windows", {{"url", updatesAddress("/pos/Tovera-" + version + ".exe")}, {"sha256", sampleSha256()}}}};
}

// The newest release is whatever the test put there; none answers as a failure.
class FakeReleaseFeed final : public ReleaseFeed {
public:
    QCoro::Task<LatestRelease> latest() override {
        ++calls;
        if (gate) co_await qCoro(gate, &Gate::opened);
        if (!manifest) throw UpdateHttpFailure("latest.json could not be fetched");
        co_return LatestRelease::fromJson(*manifest);
    }

    std::optional<Json> manifest = manifestFor(runningVersion());
    Gate* gate = nullptr;
    int calls = 0;
};

// Records what it was asked to install or restart; the test picks the outcome.
class FakeInstaller final : public UpdateInstaller {
public:
    enum class Outcome { installed, refused, failed };

    std::optional<ReleaseFile> fileFor(const LatestRelease& release) const override { return release.windows(); }

    QCoro::Task<void> install(ReleaseFile file, Progress onProgress) override {
        installed.push_back(file);
        if (gate) co_await qCoro(gate, &Gate::opened);
        for (double fraction : progress) onProgress(fraction);
        if (outcome == Outcome::refused) throw UpdateFileRefused();
        if (outcome == Outcome::failed) throw StateError("The update folder could not be made");
    }

    void restart() override {
        ++restarts;
        if (restartFails) throw UnsupportedError("Starting programs is not available on linux");
    }

    Outcome outcome = Outcome::installed;
    std::vector<double> progress;
    Gate* gate = nullptr;
    std::vector<ReleaseFile> installed;
    int restarts = 0;
    bool restartFails = false;
};

// A patch updater that answers with the statuses it is given, in order (the
// last one again once they run out).
class FakePatchUpdater final : public PatchUpdater {
public:
    bool available() const override { return works; }
    QCoro::Task<std::optional<int>> currentPatch() override {
        ++currentPatchReads;
        if (currentPatchFails) throw StateError("The patch number could not be read");
        co_return patch;
    }
    QCoro::Task<PatchStatus> status() override {
        const PatchStatus next = statuses.at(std::min(statusReads, statuses.size() - 1));
        ++statusReads;
        co_return next;
    }
    QCoro::Task<void> update() override {
        ++updates;
        if (updateFails) throw StateError("The patch could not be downloaded");
        co_return;
    }

    bool works = false;
    std::optional<int> patch;
    std::vector<PatchStatus> statuses{PatchStatus::upToDate};
    bool currentPatchFails = false;
    bool updateFails = false;
    int currentPatchReads = 0;
    std::size_t statusReads = 0;
    int updates = 0;
};

// Records the programs it was asked to start and the app's end.
class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    void startDetached(const QString& program, const QStringList& arguments) override {
        started.push_back({program, arguments});
    }
    void quitApp(int exitCode) override { exitCodes.push_back(exitCode); }

    std::vector<Start> started;
    std::vector<int> exitCodes;
};

}  // namespace tovera::test
