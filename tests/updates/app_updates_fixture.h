#pragma once

#include <QFile>

#include <memory>

#include "platform/preferences_store.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "updates/app_updates.h"
#include "updates/code_push_patches.h"
#include "updates/shared_update_memory.h"
#include "updates/update_fakes.h"

namespace tovera::test {

// An engine over fakes, a manual clock and scheduler, and preferences in a
// fresh folder; reopen() is a restart of the app over the same preferences.
class AppUpdatesTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        reopen();
    }
    void TearDown() override {
        updates_.reset();
        memory_.reset();
        store_.reset();
    }

    void reopen(const QString& storePath = {}) {
        updates_.reset();
        memory_.reset();
        store_ = std::make_unique<PreferencesStore>(storePath.isEmpty() ? preferencesFile() : storePath);
        memory_ = std::make_unique<SharedUpdateMemory>(*store_);
        updates_ = std::make_unique<AppUpdates>(feed_, installer_, *memory_, patches_, clock_, scheduler_);
        QObject::connect(updates_.get(), &AppUpdates::changed, [this] { ++notifications_; });
    }

    QString preferencesFile() const { return path(QStringLiteral("preferences.json")); }

    // Remembers `key` as waiting since `ago` before now, as an earlier run would have.
    void waitingFor(const QString& key, std::chrono::seconds ago) {
        memory_->setWaitingSince(key, clock_.now() - ago);
    }

    void check() { runTask(updates_->check()); }

    AppUpdates& updates() { return *updates_; }

    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    FakeReleaseFeed feed_;
    FakeInstaller installer_;
    FakePatchUpdater patchUpdater_;
    CodePushPatches patches_{patchUpdater_};
    std::unique_ptr<PreferencesStore> store_;
    std::unique_ptr<SharedUpdateMemory> memory_;
    std::unique_ptr<AppUpdates> updates_;
    int notifications_ = 0;
};

}  // namespace tovera::test
