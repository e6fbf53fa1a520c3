#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/tovera_app.h"
#include "host/host_window.h"
#include "support/fake_cloud.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/chosen_path.h"
#include "support/memory_secure_store.h"
#include "support/settled_window.h"
#include "support/window_driver.h"
#include "ui/preferences_fixture.h"
#include "updates/app_updates.h"
#include "updates/shared_update_memory.h"
#include "updates/update_fakes.h"

namespace tovera::test {

// The whole app as the host runs it, in its real window, against the fake
// cloud, with the update engine over its fakes and an in-memory secure store.
class AppWindowTest : public PreferencesTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window with the app against the fake and waits for the
    // Main's restore to end.
    void startApp();
    // The app's end: its Main closes before the loop would end. Harmless
    // when no app runs.
    void stopApp();
    // Saves what the window shows in every language and theme, wide and
    // narrow, checking that labels and texts fit; ends in English, light, wide.
    // `arrange` runs on each look before its image, to scroll to what it shows.
    void saveLooks(const QString& name, QSize wide = QSize(1280, 720), QSize narrow = QSize(420, 860),
                   Shows shows = Shows::whatItRead, const std::function<void()>& arrange = {});

    // The window's driver, made once the app runs, so that scan stamps keep rising.
    WindowDriver& driver() const {
        if (!driver_) driver_.emplace(app_->window());
        return *driver_;
    }
    template <typename T = QWidget>
    T* visible(const QString& key) const {
        return driver().visible<T>(key);
    }
    bool shown(const QString& key) const { return visible(key) != nullptr; }
    void click(const QString& key) { ASSERT_TRUE(driver().click(key)) << key.toStdString(); }
    void typeInto(const QString& key, const QString& text) { ASSERT_TRUE(driver().typeInto(key, text)) << key.toStdString(); }
    // Types the Main's sign-in the fake accepts into the Main's page and sends it, as a pharmacist does.
    void submitMainSignIn();

    FakeCloud cloud_;
    MemorySecureStore secure_;
    std::unique_ptr<AppPreferences> preferences_;
    FakeReleaseFeed feed_;
    FakeInstaller installer_;
    FakePatchUpdater patchUpdater_;
    CodePushPatches patches_{patchUpdater_};
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    std::unique_ptr<SharedUpdateMemory> memory_;
    std::unique_ptr<AppUpdates> updates_;
    // Where the app's Main serves its tills and announces itself.
    ToveraAppInputs::Lan lan_;
    // The clocks and timers of the Main runtimes the app opens.
    MainRuntimeEnvironment mainEnvironment_ = MainRuntimeEnvironment::system();
    // The time of the user-account pages; the system's unless a test sets it.
    ToveraAppInputs::UserTime userTime_ = {};
    // The save dialog of exports: cancelled unless a test sets a path.
    ChosenPath files_;
    std::unique_ptr<HostWindow> window_;
    ToveraApp* app_ = nullptr;

private:
    mutable std::optional<WindowDriver> driver_;
    // The user-account pages' reads, which a settled window has had answered.
    std::optional<WatchedReads> pageReads_;
};

}  // namespace tovera::test
