// The user-account session in a child process killed at random moments: after
// each kill a new controller starts signed out, the token entry is absent or a
// whole token the service issued, and no password reached the store or the log.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include "features/auth/auth_controller.h"
#include "features/auth/credential_vault.h"
#include "support/fake_human_service.h"
#include "support/file_secure_store.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 12;
constexpr int kRoundsOfAChild = 3;
// "open" aside, a child prints three lines a round.
constexpr int kLinesOfAChild = kRoundsOfAChild * 3 + 1;

// The number of "human-token-<n>", or none for any other text.
std::optional<int> tokenNumber(const std::string& token) {
    const std::string prefix = "human-token-";
    if (!token.starts_with(prefix) || token.size() == prefix.size()) return std::nullopt;
    int number = 0;
    for (const char digit : token.substr(prefix.size())) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    return number;
}

TEST(HumanSessionProcessTest, EveryRestartStartsSignedOutWithAWholeTokenOrNone) {
    QTemporaryDir folder;
    const QString path = folder.filePath("secure-store.json");
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    // A sign-in takes some milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 30);
    int closed = 0;
    int tokensLeft = 0;
    // A token stays until a later sign-in replaces it or a sign-out removes it,
    // so the one found may be an earlier child's.
    int mostLogins = 0;
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child));
        const QList<QByteArray> lines = linesOfKilledChild(TOVERA_HUMAN_SESSION_CHILD, {path, QString::number(kRoundsOfAChild)},
                                                           "", pause(random), progress(random));
        int loginsBegun = 0;
        for (const QByteArray& line : lines) {
            EXPECT_FALSE(line.startsWith("failed")) << line.toStdString();
            EXPECT_FALSE(line.contains(FakeHumanService::kOwnerPassword)) << line.toStdString();
            if (line.startsWith("login ")) ++loginsBegun;
            if (line == "closed") ++closed;
        }
        mostLogins = std::max(mostLogins, loginsBegun);

        FileSecureStore store(path);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(FakeHumanService::kOwnerPassword));
        }
        if (const std::optional<std::string> token = runTask(store.read(SecureCredentialVault::kEntry))) {
            ++tokensLeft;
            const std::optional<int> number = tokenNumber(*token);
            ASSERT_TRUE(number.has_value()) << *token;
            // Each child's service numbers its tokens from 1.
            EXPECT_GE(*number, 1);
            EXPECT_LE(*number, mostLogins) << *token;
        }
        HumanAuthController restarted(nullptr, store);
        EXPECT_FALSE(restarted.signedIn());
        EXPECT_FALSE(restarted.response());
        restarted.dispose();
    }
    std::cout << kChildren << " children (" << closed << " closed before their kill); " << tokensLeft
              << " left a token behind" << std::endl;
}

}  // namespace
}  // namespace tovera::test
