#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_sale_window_fixture.h"
#include "features/main/main_auth_controller.h"
#include "protocol/core/failure_log.h"
#include "router/router.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

// A Main that has sold and been paid logs out from its page the way a
// pharmacist ends the session at the end of the day.
class MainLogoutEndToEndTest : public MainFirstSaleEndToEndTest {
protected:
    // The failures logged from `first` on, as "channel: summary" lines.
    std::string loggedSince(std::size_t first) const {
        const std::vector<FailureLogEntry> entries = failures_.entries();
        std::string lines;
        for (std::size_t at = first; at < entries.size(); ++at) {
            lines += "\n  " + entries[at].channel + ": " + entries[at].summary;
        }
        return lines;
    }
    std::string failureWords() const {
        const std::optional<Words> words = main().localizedFailure();
        return words ? words->en.toStdString() : std::string("none");
    }

    FailureLogCapture failures_;
};

TEST_F(MainLogoutEndToEndTest, AfterAPaidSaleLogoutReleasesTheSession) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(choosePrinter());
    ASSERT_NO_FATAL_FAILURE(sellOneBoxPaidInCash());

    // A refresh sends the sale: nothing waits to sync.
    app_->router().go(QStringLiteral("/main"));
    const auto enabled = [this](const char* key) {
        QWidget* button = visible(QString::fromUtf8(key));
        return button != nullptr && button->isEnabled();
    };
    ASSERT_TRUE(waitUntil([&] { return enabled("main-sync-refresh"); }));
    click(QStringLiteral("main-sync-refresh"));
    ASSERT_TRUE(waitUntil([this] { return !main().busy() && main().snapshot() && main().snapshot()->pendingUploads == 0; }))
        << failureWords();
    ASSERT_EQ(main().failure(), nullptr) << failureWords();

    ASSERT_TRUE(waitUntil([&] { return enabled("main-logout"); }));
    const std::size_t loggedBefore = failures_.entries().size();
    click(QStringLiteral("main-logout"));
    ASSERT_TRUE(waitUntil([this] { return !main().busy() && (main().runtime() == nullptr || main().failure()); }))
        << "the logout did not end";

    EXPECT_EQ(main().failure(), nullptr) << failureWords() << loggedSince(loggedBefore);
    EXPECT_EQ(main().runtime(), nullptr) << "the Main is still signed in";
    ASSERT_TRUE(main().snapshot().has_value());
    EXPECT_TRUE(main().snapshot()->released);
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("main-screen-title")) == u"Main session released"; }))
        << textOf(QStringLiteral("main-screen-title")).toStdString();
    EXPECT_EQ(loggedSince(loggedBefore), "") << "the logout logged failures";
}

}  // namespace
}  // namespace tovera::test
