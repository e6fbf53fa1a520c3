/*
 * Checks how a journal text is laid out in a secure store: up to kWholeUpTo bytes as one entry,
 * above that as a head entry that names separate parts. A write stores the new parts, then the
 * head, then removes the old parts, so the head decides which text counts. The tests cut a write
 * before or after the head is stored, and count entries to see what is left over. The last test
 * turns to the scope and key that tell one journal from another.
 */
#include <gtest/gtest.h>

#include "features/journals/intent_store.h"
#include "features/journals/journal_scope.h"
#include "journal_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

using namespace journals;

// A memory store whose writes to one entry fail, as a write cut short between two entries.
class FailingEntryStore : public MemorySecureStore {
public:
    // Throws before the base class is reached, so the refused entry keeps its old value. An empty
    // `failing` matches no named entry and lets the writes through.
    QCoro::Task<void> write(std::string name, std::string value) override {
        if (name == failing) throw SecureStoreRefused("Secure storage refused the write");
        QCoro::Task<void> writing = MemorySecureStore::write(std::move(name), std::move(value));
        co_await std::move(writing);
    }
    std::string failing;
};

TEST(SecureHumanPaymentIntentStore, AnyTextReadsBackAsWritten) {
    const std::string arabic = "\xd8\xaa\xd9\x88\xd9\x81\xd9\x8a\xd8\xb1";  // two-byte characters
    struct Case {
        const char* name;
        std::string text;
        std::size_t entries;
    };
    const std::size_t cap = SecureHumanPaymentIntentStore::kWholeUpTo;
    // Expected entries are one head plus one part for each started kWholeUpTo bytes: 5 * cap + 7
    // bytes need 6 parts, so 7 entries. After cap - 1 letters the first two-byte character lies
    // across the cap. Text that looks like a head goes into a part although it is short, or
    // reading would take it for a real head.
    const std::vector<Case> cases = {
        {"short", "{\"version\":1}", 1},
        {"exactly the cap", std::string(cap, 'a'), 1},
        {"one over", std::string(cap + 1, 'a'), 3},
        {"many parts", std::string(5 * cap + 7, 'b'), 7},
        {"characters across a part's end", std::string(cap - 1, 'c') + arabic + arabic, 3},
        {"a short text that looks like a head", "parts:x:1", 2},
        {"empty", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecureStore memory;
        const SecureHumanPaymentIntentStore store(memory, "tovera.human.payment.v1");
        runTask(store.write("k", c.text));
        EXPECT_EQ(runTask(store.read("k")), c.text);
        EXPECT_EQ(memory.size(), c.entries);
        // Rewritten short, the old parts go.
        runTask(store.write("k", "{}"));
        EXPECT_EQ(runTask(store.read("k")), "{}");
        EXPECT_EQ(memory.size(), 1u);
    }
    MemorySecureStore memory;
    // A key that was not written reads as no value, unlike the empty text above, and reading it
    // creates no entry.
    EXPECT_EQ(runTask(SecureHumanPaymentIntentStore(memory, "j").read("never")), std::nullopt);
    EXPECT_EQ(memory.size(), 0u);
}

TEST(SecureHumanPaymentIntentStore, AWriteCutShortLeavesTheOldTextReadable) {
    FailingEntryStore memory;
    const SecureHumanPaymentIntentStore store(memory, "tovera.human.payment.v1");
    const std::string first(3 * SecureHumanPaymentIntentStore::kWholeUpTo, 'a');
    runTask(store.write("k", first));
    // Three full parts and the head, 4 entries.
    const std::size_t kept = memory.size();

    // The new parts are written, the entry naming them is not.
    memory.failing = "tovera.human.payment.v1.k";
    // The 4000 characters have to exceed kWholeUpTo. A text kept whole would need only the refused
    // entry, and no parts would be left over for the next check.
    EXPECT_EQ(refusalOf<SecureStoreRefused>([&] { runTask(store.write("k", std::string(4000, 'b'))); }),
              "Secure storage refused the write");
    EXPECT_GT(memory.size(), kept);
    // The head still names the old parts. This read is also what clears the leftovers, as it is
    // the only store call between the two size checks.
    EXPECT_EQ(runTask(store.read("k")), first);
    EXPECT_EQ(memory.size(), kept) << "the parts the cut write left are gone";

    memory.failing.clear();
    runTask(store.write("k", "{}"));
    EXPECT_EQ(runTask(store.read("k")), "{}");
}

TEST(SecureHumanPaymentIntentStore, PartsAWriteCutShortLeftAreRemovedAtTheNextOpen) {
    const std::string first(3 * SecureHumanPaymentIntentStore::kWholeUpTo, 'a');
    const std::string second(2 * SecureHumanPaymentIntentStore::kWholeUpTo, 'b');
    struct Case {
        const char* cut;
        bool afterEntry;
    };
    for (const Case& c : {Case{"before the entry names the new parts", false},
                          Case{"before the old parts are removed", true}}) {
        SCOPED_TRACE(c.cut);
        FailingEntryStore memory;
        runTask(SecureHumanPaymentIntentStore(memory, "tovera.human.payment.v1").write("k", first));
        ASSERT_EQ(memory.size(), 4u);
        // Failing removals cut the write after the head has changed; a failing head entry cuts it
        // before.
        if (c.afterEntry) {
            memory.setRemovesFail(true);
        } else {
            memory.failing = "tovera.human.payment.v1.k";
        }
        EXPECT_ANY_THROW(runTask(SecureHumanPaymentIntentStore(memory, "tovera.human.payment.v1").write("k", second)));
        // The head, three old parts and two new ones make 6, so the cut write must have left at
        // least one entry more.
        EXPECT_GT(memory.size(), 6u) << "both texts' parts are kept";
        memory.failing.clear();
        memory.setRemovesFail(false);

        // Opened again, as after a restart: only the text the entry names and its parts are left.
        const SecureHumanPaymentIntentStore reopened(memory, "tovera.human.payment.v1");
        // With the head stored, the second text and its 2 parts remain, 3 entries; without it, the
        // first text and its 3 parts, 4 entries.
        EXPECT_EQ(runTask(reopened.read("k")), c.afterEntry ? second : first);
        EXPECT_EQ(memory.size(), c.afterEntry ? 3u : 4u);
        runTask(reopened.write("k", "{}"));
        EXPECT_EQ(memory.size(), 1u);
    }
}

TEST(JournalScope, KeysSeparateServersUsersAndThePharmacyDefault) {
    const HumanLoginResponse login = loginOf();
    const std::string branch = journalKey(journalScope(kOrigin, login, JournalSubject{"branch_id", kBranch}));
    EXPECT_EQ(branch.size(), 64u);
    EXPECT_NE(branch, journalKey(journalScope("https://other.example", login, JournalSubject{"branch_id", kBranch})));
    EXPECT_NE(branch, journalKey(journalScope(kOrigin, loginOf(kOtherUser), JournalSubject{"branch_id", kBranch})));
    // A branch given as nullopt stays in the scope as null and gets a key of its own, while a
    // scope without a subject has no such member at all.
    const Json pharmacyDefault = journalScope(kOrigin, login, JournalSubject{"branch_id", std::nullopt});
    EXPECT_TRUE(pharmacyDefault.at("branch_id").is_null());
    EXPECT_NE(branch, journalKey(pharmacyDefault));
    // Compared as text, so the order of the members counts as well as their values.
    EXPECT_EQ(WireJson::javascript(journalScope(kOrigin, login)),
              "{\"origin\":\"https://service.example\",\"pharmacy_id\":\"" + kPharmacy + "\",\"human_id\":\"" + kUser + "\"}");
    EXPECT_EQ(refusalOf<FormatException>([&] { journalScope(kOrigin, login, JournalSubject{"count_id", "not-a-uuid"}); }),
              "Expected UUID id");
}

}  // namespace
}  // namespace tovera::test
