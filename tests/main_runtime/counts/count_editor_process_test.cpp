// The count editor in a Main process killed at random edits, before the
// service saw the edit or after it applied it with the answer lost, or at
// random moments, and restarted each time on the same file against the same
// count service.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/counts/count_edits.h"
#include "main_runtime/counts/initial_count_fixture.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 5;
constexpr int kEditsPerRound = 3;

// Where the child dies: at its `edit`-th new edit of the round, before the
// service does the work or after it, with the answer lost.
struct KillPoint {
    int edit = 0;
    bool afterWork = false;
};

class CountEditorProcessTest : public InitialCountTest {
protected:
    void SetUp() override {
        InitialCountTest::SetUp();
        closeRuntime();
        key_ = databaseKey();
        writeFile(path("login.json"), WireJson::javascript(activeLogin().toJson()));
        writeFile(path("cloud.pem"), cloud_.clientTls().caCertificates().at(0).toPem().toStdString());
    }

    static void writeFile(const QString& name, const std::string& text) {
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The identity of an edit the service has not met before, or none.
    std::optional<std::string> newEdit(const RecordedRequest& request) const {
        const std::string path = request.path();
        if (request.method != "POST" || !path.starts_with(FakeCountService::kCounts)) return std::nullopt;
        const char* key = path.ends_with("/lines") ? "entry_id" : path.ends_with("/initialization/import") ? "import_id" : nullptr;
        if (key == nullptr) return std::nullopt;
        const std::string id = stringField(syncObject(request.body), key);
        return sent_.contains(id) ? std::nullopt : std::optional(id);
    }

    // The child's lines, once it ended by itself or was killed at `kill`.
    std::vector<std::string> runChild(int probe, int first, int last, std::optional<KillPoint> kill) {
        QProcess child;
        int edits = 0;
        const FakeCloud::Handler services = cloud_.handler();
        cloud_.handleWith([&](const RecordedRequest& request) -> std::optional<FakeAnswer> {
            const std::optional<std::string> id = newEdit(request);
            if (!id) return services(request);
            sent_.insert(*id);
            if (!kill || ++edits != kill->edit) return services(request);
            if (kill->afterWork) services(request);
            child.kill();
            return FakeAnswer::empty(503).delivered(FakeAnswer::Delivery::stall);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key_));
        child.setProcessEnvironment(environment);
        child.start(TOVERA_COUNT_EDITOR_CHILD, childArguments(probe, first, last));
        EXPECT_TRUE(child.waitForStarted());
        EXPECT_TRUE(waitUntil([&child] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
        cloud_.handleWith(services);
        std::vector<std::string> lines;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
        }
        return lines;
    }

    // Requests the Main keeps without a confirmed answer.
    std::int64_t unconfirmed() {
        auto storage = openStorage();
        const std::int64_t open = runTask(storage->read([](StorageTransaction& transaction) {
            auto row = transaction.connection().prepare(
                "SELECT count(*) FROM local_count_editor_requests WHERE raw_response IS NULL");
            row.step();
            return row.int64(0);
        }));
        runTask(storage->close());
        return open;
    }

    // The child's arguments, making edits first to last.
    QStringList childArguments(int probe, int first, int last) const {
        return {file(), QString::fromStdString(cloud_.origin()), path("cloud.pem"), path("login.json"),
                QString::number(probe), QString::number(first), QString::number(last)};
    }

    std::string key_;
    std::set<std::string> sent_;
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(CountEditorProcessTest, EveryEditKilledInFlightIsRecoveredAndAppliedExactlyOnce) {
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> edit(1, kEditsPerRound);
    std::bernoulli_distribution afterWork(0.5);
    std::vector<std::string> probes;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const KillPoint kill{edit(random), afterWork(random)};
        // After the first round an edit in doubt is waiting: a new edit must not pass before it.
        const int probe = round == 0 ? 0 : 900 + round;
        if (probe != 0) probes.push_back(countEditId(probe));
        const int first = round * kEditsPerRound + 1;
        const std::vector<std::string> lines = runChild(probe, first, first + kEditsPerRound - 1, kill);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "open");
        if (probe != 0) {
            EXPECT_TRUE(has(lines, "probe Recover original uncertain Count edits before a new mutation"))
                << ::testing::PrintToString(lines);
        }
        EXPECT_TRUE(has(lines, "recovered")) << ::testing::PrintToString(lines);
        EXPECT_FALSE(has(lines, "done")) << "killed at edit " << kill.edit;
        EXPECT_EQ(unconfirmed(), 1) << "the killed edit waits for recovery";
    }
    const std::vector<std::string> last = runChild(0, 1, 0, std::nullopt);
    EXPECT_EQ(last, (std::vector<std::string>{"open", "recovered", "done"}));
    EXPECT_EQ(unconfirmed(), 0);

    for (const std::string& id : sent_) EXPECT_EQ(counts_->applications(id), 1) << id;
    for (const std::string& id : probes) {
        EXPECT_FALSE(sent_.contains(id)) << "a probe reached the service";
        EXPECT_EQ(counts_->applications(id), 0);
    }
}

TEST_F(CountEditorProcessTest, KilledAtRandomMomentsEachLineKeepsOneQuantityUnderItsFirstEntry) {
    // The starting stock is in before the kills begin; every later edit counts a line of its own.
    ASSERT_EQ(runChild(0, 1, 1, std::nullopt), (std::vector<std::string>{"open", "recovered", "edited 1", "done"}));
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kEditsPerRound);
    // An edit takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 60);
    const FakeCloud::Handler services = cloud_.handler();
    cloud_.handleWith([&](const RecordedRequest& request) {
        if (const std::optional<std::string> id = newEdit(request)) sent_.insert(*id);
        return services(request);
    });
    qputenv("TOVERA_TEST_DATABASE_KEY", QByteArray::fromStdString(key_));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        const int first = 2 + round * kEditsPerRound;
        const QList<QByteArray> lines = linesOfKilledServedChild(
            TOVERA_COUNT_EDITOR_CHILD, childArguments(0, first, first + kEditsPerRound - 1), pause(random),
            progress(random));
        for (const QByteArray& line : lines) EXPECT_FALSE(line.startsWith("failed")) << line.toStdString();
    }
    cloud_.handleWith(services);
    // The last start sends again what the kills left unconfirmed, before anything new.
    EXPECT_EQ(runChild(0, 1, 0, std::nullopt), (std::vector<std::string>{"open", "recovered", "done"}));
    EXPECT_EQ(unconfirmed(), 0);

    std::map<std::string, std::string> quantityOfStock;
    const Json count = *counts_->count(countId_);
    for (const Json& line : count.at("lines")) {
        const std::string stock = line.at("branch_batch_stock_id");
        EXPECT_TRUE(quantityOfStock.emplace(stock, line.at("counted_base_quantity")).second) << "two lines of " << stock;
    }
    for (int n = 2; n < 2 + kRounds * kEditsPerRound; ++n) {
        const std::string id = countEditId(n);
        if (!sent_.contains(id)) continue;
        EXPECT_EQ(counts_->applications(id), 1) << "edit " << n;
        EXPECT_EQ(quantityOfStock[testUuid(772000 + n)], std::to_string(n) + ".000000") << "edit " << n;
    }
}

}  // namespace
}  // namespace tovera::test
