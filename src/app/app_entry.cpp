#include "entry/app_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "app/tovera_app.h"
#include "build_settings/build_configuration.h"
#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/preferences_store.h"
#include "platform/process_launcher.h"
#include "platform/scheduler.h"
#include "platform/secure_store.h"
#include "ui/app_preferences.h"
#include "ui/design/embedded_fonts.h"
#include "updates/app_updates.h"
#include "updates/code_push_patches.h"
#include "updates/release_feed.h"
#include "updates/shared_update_memory.h"
#include "updates/update_installer.h"

namespace tovera {
namespace {

// Stands in when the host offers no secure storage: every use fails, so
// nothing is ever taken for "not signed in".
class MissingSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<std::string>> read(std::string) override { co_return fail(); }
    QCoro::Task<void> write(std::string, std::string) override {
        fail();
        co_return;
    }
    QCoro::Task<void> remove(std::string) override {
        fail();
        co_return;
    }

private:
    [[noreturn]] static std::optional<std::string> fail() {
        throw SecureStoreUnavailable("Secure storage is not available on this computer");
    }
};

// The app module's root content: the preferences, the self-update machinery
// and the root app, which it outlives.
class AppModuleRoot final : public QWidget {
public:
    explicit AppModuleRoot(const PlatformServices* services)
        : preferences_(AppPreferences::load(std::make_unique<PreferencesStore>(PreferencesStore::open()))),
          patches_(patchUpdater_),
          feed_(feedNetwork_),
          launcher_(systemProcessLauncher()),
          installer_(installerNetwork_, *launcher_, QDir::tempPath()),
          memory_(preferences_->store()),
          updates_(feed_, installer_, memory_, patches_, systemClock(), scheduler_) {
        followPreferences(*preferences_);
        // The first check starts with the event loop, beside the first frames.
        QTimer::singleShot(0, this, [this] { updates_.start(); });
        SecureStore* secureStore = services && services->secureStore ? services->secureStore : &missingSecureStore_;
        app_ = new ToveraApp(ToveraAppInputs{
            .preferences = *preferences_,
            .updates = updates_,
            .secureStore = *secureStore,
            .apiOrigin = build::apiOrigin,
            .applicationSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
            .files = services ? services->fileSelector : nullptr,
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(app_);
        // The Main database is released while the event loop still runs: the
        // loop's end waits for the runtime's close.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { shutDown(); });
    }

    ~AppModuleRoot() override {
        // The root app reads the preferences and the update engine: it goes first.
        delete app_;
        updates_.dispose();
    }

private:
    void shutDown() {
        if (!app_) return;
        QEventLoop loop;
        bool done = false;
        auto waiting = [](ToveraApp* app, bool* finished, QEventLoop* ending) -> QCoro::Task<void> {
            co_await app->shutDown();
            *finished = true;
            ending->quit();
        }(app_, &done, &loop);
        if (!done) loop.exec();
    }

    MissingSecureStore missingSecureStore_;
    std::unique_ptr<AppPreferences> preferences_;
    NoPatchUpdater patchUpdater_;
    CodePushPatches patches_;
    QNetworkAccessManager feedNetwork_;
    HttpReleaseFeed feed_;
    QNetworkAccessManager installerNetwork_;
    std::unique_ptr<ProcessLauncher> launcher_;
    PlatformInstaller installer_;
    SharedUpdateMemory memory_;
    QtScheduler scheduler_;
    AppUpdates updates_;
    ToveraApp* app_ = nullptr;
};

}  // namespace

extern "C" Q_DECL_EXPORT int tovera_app_entry(const ToveraHostContext* host) {
    if (!host || !host->content) return 1;
    try {
        registerEmbeddedFonts();
        host->content->setContent(new AppModuleRoot(host->services));
        return 0;
    } catch (...) {
        return 1;
    }
}

}  // namespace tovera
