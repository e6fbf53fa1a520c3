#include <QDirIterator>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

#include "app/main_sale_window_fixture.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/store_set_aside.h"

namespace tovera::test {
namespace {

// A Main whose store the computer damaged while it was closed, after its sales
// had reached the service: the service calls the session ready from then on.
class MainSetAsideEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    void SetUp() override {
        MainFirstSaleEndToEndTest::SetUp();
        login_.readyOnce([this] { return fullSync_.bootstrapConsumed(); });
    }

    // "Resume / refresh status" on the Main's page, until nothing waits to be sent.
    void sendEverything() {
        app_->router().go(QStringLiteral("/main"));
        ASSERT_TRUE(waitUntil([&] { return enabled("main-sync-refresh"); }));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-sync-refresh")));
        ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().snapshot() && main().snapshot()->pendingUploads == 0; }))
            << failureWords();
    }
    QString storeFile() const {
        QDirIterator found(path(QStringLiteral("support")), {QStringLiteral("main.sqlite")}, QDir::Files,
                           QDirIterator::Subdirectories);
        return found.hasNext() ? found.next() : QString();
    }
    bool refusedAsDamaged() const {
        try {
            if (main().failure()) std::rethrow_exception(main().failure());
        } catch (const MainStoreDamaged&) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

TEST_F(MainSetAsideEndToEndTest, AStoreSetAsideAfterItsSalesWereSentIsReplacedByFullSyncAndSellsAfterThem) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(choosePrinter());
    ASSERT_NO_FATAL_FAILURE(sellOneBoxPaidInCash());
    ASSERT_NO_FATAL_FAILURE(sendEverything());
    const std::int64_t sent = branch_.appliedThrough();
    ASSERT_GT(sent, 0);
    stopApp();

    // A page of the closed store goes bad on the disk.
    const QString store = storeFile();
    ASSERT_FALSE(store.isEmpty());
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 4096 * 8);
    bytes[4096 * 6 + 900] = static_cast<char>(bytes[4096 * 6 + 900] ^ 0x5a);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
    file.close();

    // The restore at start refuses it and says what to do.
    startApp();
    ASSERT_TRUE(waitUntil([this] { return !main().busy(); }));
    EXPECT_EQ(main().runtime(), nullptr);
    ASSERT_TRUE(refusedAsDamaged()) << failureWords();
    EXPECT_NE(failureWords().find("Sign in again to set it aside"), std::string::npos) << failureWords();

    // Signing in again sets it aside and opens a new store; Full Sync installs it.
    app_->router().go(QStringLiteral("/main"));
    ASSERT_TRUE(waitUntil([this] { return app_->window()->findChild<QWidget*>(QStringLiteral("main-reauthenticate")); }));
    for (auto* page : app_->window()->findChildren<QScrollArea*>()) {
        if (page->isVisible()) page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    }
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-reauthenticate")); }));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-reauthenticate")));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-login-password")); }))
        << "the sign-in form did not open";
    ASSERT_NO_FATAL_FAILURE(submitMainSignIn());
    ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().runtime() != nullptr; })) << failureWords();
    EXPECT_TRUE(QFileInfo::exists(unreadableFolder(store))) << "the damaged store is kept beside the new one";
    ASSERT_TRUE(waitUntil([&] { return enabled("main-full-sync"); }));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("main-full-sync")));
    ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().snapshot() && main().snapshot()->bootstrapReady; }))
        << failureWords();
    EXPECT_EQ(main().failure(), nullptr) << failureWords();

    // It sells, after every step the kept store had sent: no sequence is handed out twice.
    ASSERT_NO_FATAL_FAILURE(sellOneBoxPaidInCash());
    ASSERT_NO_FATAL_FAILURE(sendEverything());
    EXPECT_GT(branch_.appliedThrough(), sent);
    EXPECT_EQ(main().failure(), nullptr) << failureWords();
}

}  // namespace
}  // namespace tovera::test
