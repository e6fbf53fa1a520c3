/*
 * Checks how the start of an update's wait is kept in the preferences file: the text it is written
 * as, the forms that can be read back, and which entries a new one pushes out. The tests look at
 * the store directly beside the memory, so key names and text format are fixed here too.
 */
#include <gtest/gtest.h>

#include "platform/preferences_store.h"
#include "support/temp_folder.h"
#include "updates/shared_update_memory.h"

namespace tovera {
namespace {

using namespace std::chrono;

class SharedUpdateMemoryTest : public test::TempFolderTest {
protected:
    PreferencesStore& store() {
        // Opened on first use, so a test can call store_.reset() and get the same file read afresh
        // from the next store() call.
        if (!store_) store_ = std::make_unique<PreferencesStore>(path(QStringLiteral("preferences.json")));
        return *store_;
    }
    std::unique_ptr<PreferencesStore> store_;
};

UtcDateTime at(int hour, int minute, microseconds fraction = {}) {
    return UtcDateTime{sys_days{year{2025} / 3 / 5} + hours{hour} + minutes{minute}} + fraction;
}

TEST_F(SharedUpdateMemoryTest, StoresTheInstantAsUtcTextUnderTheUpdateKey) {
    SharedUpdateMemory memory(store());
    // The fraction has three digits when the instant falls on a whole millisecond and six
    // otherwise: 0 gives .000, 250000 µs gives .250 and 123456 µs gives .123456.
    memory.setWaitingSince(QStringLiteral("version:1.8.0"), at(14, 7));
    EXPECT_EQ(store().text(QStringLiteral("tovera.updates.waitingSince.version:1.8.0")),
              QStringLiteral("2025-03-05T14:07:00.000Z"));
    memory.setWaitingSince(QStringLiteral("version:1.8.0"), at(14, 7, 123456us));
    EXPECT_EQ(store().text(QStringLiteral("tovera.updates.waitingSince.version:1.8.0")),
              QStringLiteral("2025-03-05T14:07:00.123456Z"));
    memory.setWaitingSince(QStringLiteral("version:1.8.0"), at(14, 7, 250000us));
    EXPECT_EQ(store().text(QStringLiteral("tovera.updates.waitingSince.version:1.8.0")),
              QStringLiteral("2025-03-05T14:07:00.250Z"));
    EXPECT_EQ(memory.waitingSince(QStringLiteral("version:1.8.0")), at(14, 7, 250000us));

    // Stands for a restart. A new memory is made over the reopened store, as the first one was
    // built on the store destroyed here.
    store_.reset();
    EXPECT_EQ(SharedUpdateMemory(store()).waitingSince(QStringLiteral("version:1.8.0")), at(14, 7, 250000us))
        << "survives a restart";
}

TEST_F(SharedUpdateMemoryTest, ReadsOtherIsoFormsAndTreatsUnreadableTextAsNone) {
    SharedUpdateMemory memory(store());
    struct Case {
        const char* stored;
        std::optional<UtcDateTime> read;
    };
    // An offset is converted, so 16:07 at +02:00 is 14:07 UTC, and .5 is half a second. Month 13
    // has the right shape but is no date, and reads as none.
    const Case cases[] = {
        {"2025-03-05T16:07:00+02:00", at(14, 7)},
        {"2025-03-05T14:07:00.5Z", at(14, 7, 500000us)},
        {"yesterday", std::nullopt},
        {"2025-13-05T14:07:00Z", std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store().setText(QStringLiteral("tovera.updates.waitingSince.k"), QString::fromLatin1(c.stored)));
        EXPECT_EQ(memory.waitingSince(QStringLiteral("k")), c.read) << c.stored;
    }
    EXPECT_EQ(memory.waitingSince(QStringLiteral("absent")), std::nullopt);
}

TEST_F(SharedUpdateMemoryTest, StoringOneKeyRemovesEveryOtherWaitingEntryOnly) {
    ASSERT_TRUE(store().setText(QStringLiteral("tovera.updates.waitingSince.version:1.8.0"), QStringLiteral("x")));
    ASSERT_TRUE(store().setText(QStringLiteral("tovera.updates.waitingSince.patch:after:1"), QStringLiteral("x")));
    ASSERT_TRUE(store().setBoolean(QStringLiteral("dark"), true));
    SharedUpdateMemory memory(store());
    // Clearing one key takes the version entry with it, while the unrelated setting stays.
    memory.setWaitingSince(QStringLiteral("patch:after:1"), std::nullopt);
    EXPECT_EQ(store().keys(), QStringList{QStringLiteral("dark")});
    memory.setWaitingSince(QStringLiteral("patch:after:2"), at(1, 2));
    // An empty key with no instant leaves no waiting entry at all.
    memory.setWaitingSince(QString(), std::nullopt);
    EXPECT_EQ(store().keys(), QStringList{QStringLiteral("dark")});
}

}  // namespace
}  // namespace tovera
