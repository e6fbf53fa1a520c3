/*
 * Follows a release from its manifest to the started installer, with canned answers in place of
 * the network and a launcher that records starts and exit codes. The feed tests check the request
 * and the wording of each failure. The installer tests serve bytes with their own hash, then look
 * at the folder, the progress and the launcher. One longer test joins feed, installer, stored
 * memory and engine on a manual clock, and the last one checks the file hash by itself. An answer
 * has to be set before the call that fetches it.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/preferences_store.h"
#include "platform/process_launcher.h"
#include "protocol/core/sha256.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "updates/app_updates.h"
#include "updates/canned_network.h"
#include "updates/code_push_patches.h"
#include "updates/file_sha256.h"
#include "updates/release_feed.h"
#include "updates/shared_update_memory.h"
#include "updates/update_failures.h"
#include "updates/update_fakes.h"
#include "updates/update_installer.h"
#include "updates/update_settings.h"

namespace tovera {
namespace {

using namespace std::chrono_literals;
using test::CannedAnswer;
using test::updatesAddress;

QUrl address(const std::string& url) { return QUrl(QString::fromStdString(url)); }

// The view is given its length, so a body that holds zero bytes, like the one in the stream test
// below, is hashed to its end.
std::string hashOf(const QByteArray& bytes) { return sha256Hex(std::string_view(bytes.constData(), bytes.size())); }

class HttpReleaseFeedTest : public ::testing::Test {
protected:
    LatestRelease latest() { return test::runTask(feed_.latest()); }

    void answer(CannedAnswer canned) { network_.answer(releaseManifestAddress(), std::move(canned)); }

    // Declared before the feed, which is built from it: members are made in this order and
    // destroyed in reverse, so the network is there for the feed's whole life.
    test::CannedNetwork network_;
    HttpReleaseFeed feed_{network_};
};

TEST_F(HttpReleaseFeedTest, FetchesTheManifestFreshFromTheUpdatesHost) {
    answer({.chunks = {QByteArray::fromStdString(test::manifestFor("1.8.0").dump())}});
    const LatestRelease release = latest();
    EXPECT_EQ(release.version(), "1.8.0");
    ASSERT_EQ(network_.requests().size(), 1u);
    const QNetworkRequest& request = network_.requests()[0];
    EXPECT_EQ(request.url().toString().toStdString(), updatesAddress("/pos/latest.json"));
    EXPECT_EQ(request.rawHeader("Cache-Control"), "no-cache");
    // Qt counts this in milliseconds, so a manifest gets 20 seconds.
    EXPECT_EQ(request.transferTimeout(), 20000);
}

TEST_F(HttpReleaseFeedTest, FailuresOfTheFetch) {
    struct Case {
        const char* name;
        CannedAnswer answer;
        const char* message;
    };
    // Qt aborts a transfer that runs out of time and ends it with OperationCanceledError, which is
    // why the time-out row uses that code. A 500 reads like a transport failure, while a 302 is
    // named with its status.
    const Case cases[] = {
        {"transport", {.failure = QNetworkReply::HostNotFoundError}, "latest.json could not be fetched"},
        {"time-out", {.failure = QNetworkReply::OperationCanceledError}, "latest.json could not be fetched"},
        {"server error", {.status = 500, .chunks = {"{}"}}, "latest.json could not be fetched"},
        {"redirect", {.status = 302}, "latest.json answered with status 302"},
        {"not an object", {.chunks = {"[1]"}}, "latest.json is not an object"},
        {"no version", {.chunks = {R"({"version":"1.8"})"}}, "latest.json has no version"},
        // Past its limit over two chunks, a manifest is no answer.
        {"too large",
         {.chunks = {QByteArray::fromStdString(test::manifestFor("1.8.0").dump()),
                     QByteArray(HttpReleaseFeed::kAnswerLimit, ' ')}},
         "latest.json could not be fetched"},
    };
    for (const Case& c : cases) {
        answer(c.answer);
        try {
            latest();
            // Without this line a fetch that wrongly succeeds would skip the catch block and the
            // row would pass.
            ADD_FAILURE() << c.name;
        } catch (const ToveraFailure& failure) {
            EXPECT_EQ(failure.message(), c.message) << c.name;
        }
    }
    // An empty body and a cut-off one are not JSON at all and raise FormatException, while [1]
    // above parses and is turned down for not being an object.
    for (const QByteArray& body : {QByteArray(), QByteArray("{\"version\":")}) {
        answer({.chunks = {body}});
        EXPECT_THROW(latest(), FormatException) << body.toStdString();
    }
}

class PlatformInstallerTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        // Made here and not in a member initialiser, so that root() is read after the base class
        // has set itself up.
        installer_ = std::make_unique<PlatformInstaller>(network_, launcher_, root());
    }

    void install(const ReleaseFile& file) {
        test::runTask(installer_->install(file, [this](double f) { progress_.push_back(f); }));
    }

    QString folder() const { return installer_->downloadFolder(); }

    // Serves a body at an address on the updates host and returns the entry a manifest would carry
    // for it. Unless the caller brings chunks, the body goes out as a quarter, a quarter and a
    // half: 4000 bytes become 1000, 1000 and 2000. Lengths that divide by four join up again
    // exactly. The hash is that of the body, even when the caller's own chunks are sent instead.
    ReleaseFile serve(const QByteArray& body, CannedAnswer canned = {}) {
        const std::string url = updatesAddress("/pos/Tovera%20Setup%201.8.0.exe");
        if (canned.chunks.isEmpty()) canned.chunks = {body.left(body.size() / 4), body.mid(body.size() / 4, body.size() / 4), body.mid(body.size() / 2)};
        network_.answer(address(url), canned);
        return {url, hashOf(body)};
    }

    test::CannedNetwork network_;
    test::FakeProcessLauncher launcher_;
    std::unique_ptr<PlatformInstaller> installer_;
    std::vector<double> progress_;
};

TEST_F(PlatformInstallerTest, DownloadsIntoAFreshFolderChecksAndStartsTheInstallerSilently) {
    // A leftover subfolder and a leftover file, so that the listing below shows both kinds are
    // cleared before the download.
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/old")));
    QFile stale(folder() + QStringLiteral("/Tovera-1.7.0.exe"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    const QByteArray body(4000, 'x');
    install(serve(body));

    // The address has %20 where the file on disk has a space: the name is decoded before it is
    // used.
    const QString target = folder() + QStringLiteral("/Tovera Setup 1.8.0.exe");
    EXPECT_EQ(QDir(folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("Tovera Setup 1.8.0.exe")});
    QFile downloaded(target);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), body);
    // The running total over the announced length after each chunk: 1000, 2000 and 4000 of 4000.
    EXPECT_EQ(progress_, (std::vector<double>{0.25, 0.5, 1.0}));
    ASSERT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(launcher_.started[0].program, target);
    EXPECT_EQ(launcher_.started[0].arguments,
              (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));
    EXPECT_EQ(launcher_.exitCodes, std::vector<int>{0});
    // Zero switches Qt's transfer timeout off, unlike the 20 seconds the manifest gets.
    EXPECT_EQ(network_.requests()[0].transferTimeout(), 0) << "an installer may take its time";
}

TEST_F(PlatformInstallerTest, AnUnknownSizeReportsNoProgress) {
    // No chunks are given, so serve() still splits the body. Without an announced length there is
    // no total to divide by, and the callback is not called at all, not even with 1.0.
    install(serve(QByteArray(100, 'y'), {.lengthKnown = false}));
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(launcher_.started.size(), 1u);
}

TEST_F(PlatformInstallerTest, AWrongChecksumDeletesTheFileAndStartsNothing) {
    ReleaseFile file = serve(QByteArray(100, 'z'));
    // Changed after serving, so the transfer itself succeeds and the checksum is the one thing
    // that can fail.
    file.sha256 = hashOf("something else");
    EXPECT_THROW(install(file), UpdateFileRefused);
    EXPECT_TRUE(QDir(folder()).isEmpty());
    EXPECT_TRUE(launcher_.started.empty());
    EXPECT_TRUE(launcher_.exitCodes.empty());
}

TEST_F(PlatformInstallerTest, AForeignAddressIsRefusedBeforeAnyDownload) {
    // The checksum is well formed, which leaves the foreign host as the reason for the refusal. No
    // request and no folder afterwards show that the address is judged before either is made.
    EXPECT_THROW(install({"https://elsewhere.example/setup.exe", std::string(64, 'a')}), UpdateFileRefused);
    EXPECT_TRUE(network_.requests().empty());
    EXPECT_FALSE(QDir(folder()).exists());
}

TEST_F(PlatformInstallerTest, AFailedDownloadPassesOnAndStartsNothing) {
    // The bytes sent do not match the returned hash either, which is that of an empty body.
    // UpdateHttpFailure and not UpdateFileRefused therefore shows that the status is judged before
    // the checksum.
    const ReleaseFile file = serve({}, {.status = 404, .chunks = {"missing"}});
    EXPECT_THROW(install(file), UpdateHttpFailure);
    EXPECT_TRUE(launcher_.started.empty());
}

TEST_F(PlatformInstallerTest, RestartStartsThisProgramAgainWithoutArguments) {
    installer_->restart();
    ASSERT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(launcher_.started[0].program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(launcher_.started[0].arguments.isEmpty());
    EXPECT_EQ(launcher_.exitCodes, std::vector<int>{0});
}

TEST_F(PlatformInstallerTest, TheWindowsInstallerIsTheOneForThisComputer) {
    const LatestRelease release = LatestRelease::fromJson(test::manifestFor("1.8.0"));
    EXPECT_EQ(installer_->fileFor(release), release.windows());
}

#ifndef _WIN32
TEST(SystemProcessLauncher, StartsNothingOutsideWindows) {
    const auto launcher = systemProcessLauncher();
    EXPECT_THROW(launcher->startDetached(QStringLiteral("/bin/true"), {}), UnsupportedError);
}

TEST_F(PlatformInstallerTest, OutsideWindowsTheCheckedInstallerIsRefusedAStart) {
    const auto system = systemProcessLauncher();
    // Uses the system launcher where the fixture has the fake one. The served file matches its
    // checksum, so the installer gets as far as the start, and the launcher's UnsupportedError
    // comes out of install().
    PlatformInstaller installer(network_, *system, root());
    const ReleaseFile file = serve(QByteArray(64, 'w'));
    EXPECT_THROW(test::runTask(installer.install(file, [](double) {})), UnsupportedError);
}
#endif

// The whole road of a new version on a Main: the manifest, the Full Sync
// report, the download, the checksum and the silent start.
TEST_F(PlatformInstallerTest, AMainInstallsADueVersionAfterTheNextFullSync) {
    const QByteArray body(3000, 'v');
    const ReleaseFile served = serve(body);
    // Written out by hand because manifestFor() carries a fixed sample checksum, which the served
    // bytes would not match.
    Json manifest = {{"version", "1.8.0"}, {"windows", {{"url", served.url}, {"sha256", served.sha256}}}};
    network_.answer(releaseManifestAddress(), {.chunks = {QByteArray::fromStdString(manifest.dump())}});
    HttpReleaseFeed feed(network_);
    PreferencesStore store(path(QStringLiteral("preferences.json")));
    SharedUpdateMemory memory(store);
    NoPatchUpdater noPatches;
    CodePushPatches patches(noPatches);
    test::ManualClock clock;
    test::ManualScheduler scheduler(clock);
    AppUpdates updates(feed, *installer_, memory, patches, clock, scheduler);
    // Setting this hook is what makes the engine act as a Main. Its result tells whether the Full
    // Sync succeeded.
    updates.setFullSyncHook([]() -> QCoro::Task<bool> { co_return true; });

    test::runTask(updates.check());
    ASSERT_EQ(updates.kind(), UpdateKind::version);
    // The first check starts the wait, and moving the clock by dueAfter makes the version due. Off
    // a Main, the 60 seconds that follow would be the countdown.
    clock.advance(AppUpdates::dueAfter);
    scheduler.advance(60s);
    EXPECT_FALSE(updates.secondsLeft()) << "a Main never counts down";
    test::runTask(updates.fullSyncFinished());
    // The stage stays at downloading after the installer has started, because the fake launcher
    // records the exit code and does not end the program.
    EXPECT_EQ(updates.stage(), UpdateStage::downloading);
    EXPECT_EQ(updates.progress(), 1.0);
    ASSERT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(launcher_.started[0].program, QDir::toNativeSeparators(folder() + QStringLiteral("/Tovera Setup 1.8.0.exe")));
    EXPECT_EQ(launcher_.exitCodes, std::vector<int>{0});
}

class FileSha256Test : public test::TempFolderTest {};

TEST_F(FileSha256Test, HashesTheWholeFileAsAStream) {
    QByteArray body;
    // The pattern repeats after 251 bytes, a prime, so it does not line up with blocks whose size
    // is a power of two. A block read twice, skipped or swapped would change the digest.
    for (int i = 0; i < 200000; ++i) body.append(static_cast<char>(i % 251));
    QFile file(path(QStringLiteral("big.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    const std::string digest = hashOf(body);
    EXPECT_TRUE(fileHasSha256(file.fileName(), digest));
    EXPECT_TRUE(fileHasSha256(file.fileName(), QString::fromStdString(digest).toUpper().toStdString()));
    EXPECT_FALSE(fileHasSha256(file.fileName(), hashOf(body.left(body.size() - 1))));
    // A file that cannot be opened throws and does not count as a mismatch, so a caller can tell
    // the two apart.
    EXPECT_THROW(fileHasSha256(path(QStringLiteral("missing.bin")), digest), StateError);
}

}  // namespace
}  // namespace tovera
