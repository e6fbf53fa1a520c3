#pragma once

#include <QCoro/QCoroTask>

#include <optional>

namespace tovera {

// What the patch updater says of the patches of this build.
enum class PatchStatus { upToDate, outdated, restartRequired, unavailable };

// The code-push patch updater, a platform component: which patch the app runs
// and a newer one downloaded and staged for the next start.
class PatchUpdater {
public:
    virtual ~PatchUpdater() = default;
    // Whether the updater works in this build.
    virtual bool available() const = 0;
    // None when the app runs without a patch.
    virtual QCoro::Task<std::optional<int>> currentPatch() = 0;
    virtual QCoro::Task<PatchStatus> status() = 0;
    // Downloads and stages the newer patch.
    virtual QCoro::Task<void> update() = 0;
};

// A compiled build has no code to patch: the updater is unavailable.
class NoPatchUpdater final : public PatchUpdater {
public:
    bool available() const override { return false; }
    QCoro::Task<std::optional<int>> currentPatch() override;
    QCoro::Task<PatchStatus> status() override;
    // Fails with UnsupportedError.
    QCoro::Task<void> update() override;
};

// The three operations the update engine needs of the patch updater.
class CodePushPatches {
public:
    // The updater outlives this object.
    explicit CodePushPatches(PatchUpdater& updater);

    bool available() const;
    QCoro::Task<std::optional<int>> currentPatch();
    // Downloads a newer patch when there is one; true only when a downloaded
    // patch then waits for the next start. Failures of the updater pass on.
    QCoro::Task<bool> downloadNewPatch();

private:
    PatchUpdater& updater_;
};

}  // namespace tovera
