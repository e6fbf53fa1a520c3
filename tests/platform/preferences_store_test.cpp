/*
 * Checks that PreferencesStore keeps its values in one JSON file, with damage and failed writes
 * tried on the real file. Most tests write through a store and then read it back, either from the
 * same object or from a new one on the same path. The raw helpers go around the store to plant or
 * fetch the file's bytes. The rule under test is that memory and disk agree: a setter that returns
 * false has changed neither.
 */
#include "platform/preferences_store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace tovera {
namespace {

class PreferencesStoreTest : public test::TempFolderTest {
protected:
    // The support folder does not exist at first, so the first write has to make it.
    QString file() const { return path(QStringLiteral("support/preferences.json")); }

    void writeRaw(const QByteArray& bytes) {
        QDir().mkpath(path(QStringLiteral("support")));
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QByteArray readRaw() const {
        QFile in(file());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

TEST_F(PreferencesStoreTest, WritesSurviveAReopenAndMakeTheFolder) {
    {
        // The inner block ends this store before the file is opened again, so the values read
        // later come from disk.
        PreferencesStore store(file());
        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_TRUE(store.setText(QStringLiteral("locale"), QStringLiteral("ar")));
        EXPECT_TRUE(store.setBoolean(QStringLiteral("dark"), true));
        EXPECT_TRUE(store.setText(QStringLiteral("tovera.updates.waitingSince.version:1.8.0"),
                                  QStringLiteral("2025-01-02T03:04:05.000Z")));
        EXPECT_TRUE(store.remove(QStringLiteral("tovera.updates.waitingSince.version:1.8.0")));
    }
    const PreferencesStore reopened(file());
    EXPECT_EQ(reopened.text(QStringLiteral("locale")), QStringLiteral("ar"));
    EXPECT_EQ(reopened.boolean(QStringLiteral("dark")), true);
    // The keys come back in alphabetical order, although locale was set before dark.
    EXPECT_EQ(reopened.keys(), QStringList({QStringLiteral("dark"), QStringLiteral("locale")}));
}

TEST_F(PreferencesStoreTest, AValueOfAnotherTypeReadsAsAbsent) {
    PreferencesStore store(file());
    // The text "true" is not turned into a boolean, nor a boolean into text.
    ASSERT_TRUE(store.setText(QStringLiteral("dark"), QStringLiteral("true")));
    ASSERT_TRUE(store.setBoolean(QStringLiteral("locale"), true));
    EXPECT_EQ(store.boolean(QStringLiteral("dark")), std::nullopt);
    EXPECT_EQ(store.text(QStringLiteral("locale")), std::nullopt);
    EXPECT_EQ(store.text(QStringLiteral("missing")), std::nullopt);
}

TEST_F(PreferencesStoreTest, ADamagedFileReadsAsEmptyAndTheNextWriteReplacesIt) {
    // Some entries are broken JSON; others, such as the list, the lone string and null, parse well
    // but are not an object.
    const QByteArray damaged[] = {"", "{", "\x00\x01\x02", "[1,2]", "\"ar\"", "{\"locale\":\"ar\"", "null"};
    for (const QByteArray& bytes : damaged) {
        writeRaw(bytes);
        PreferencesStore store(file());
        EXPECT_TRUE(store.keys().isEmpty()) << bytes.toStdString();
        EXPECT_TRUE(store.setBoolean(QStringLiteral("dark"), false));
        // A second store reads the file while the first is still alive, so the value must be on
        // disk when setBoolean returns.
        EXPECT_EQ(PreferencesStore(file()).boolean(QStringLiteral("dark")), false);
    }
}

TEST_F(PreferencesStoreTest, AWriteThatCannotLandChangesNothing) {
    PreferencesStore store(file());
    ASSERT_TRUE(store.setText(QStringLiteral("locale"), QStringLiteral("en")));
    const QByteArray before = readRaw();

    // The file's place is taken by a folder: nothing can replace it.
    QFile::remove(file());
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_FALSE(store.setText(QStringLiteral("locale"), QStringLiteral("ar")));
    EXPECT_FALSE(store.setBoolean(QStringLiteral("dark"), true));
    // The old value still answers and dark was never added: the refused changes did not stay in
    // memory.
    EXPECT_EQ(store.text(QStringLiteral("locale")), QStringLiteral("en"));
    EXPECT_EQ(store.boolean(QStringLiteral("dark")), std::nullopt);
    EXPECT_FALSE(store.remove(QStringLiteral("locale")));
    EXPECT_EQ(store.text(QStringLiteral("locale")), QStringLiteral("en"));
    EXPECT_TRUE(store.remove(QStringLiteral("never-stored"))) << "nothing to remove, nothing to write";
    EXPECT_FALSE(before.isEmpty());
}

}  // namespace
}  // namespace tovera
