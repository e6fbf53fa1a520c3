// What the Main's recall activity makes of a record: its filter, its chips,
// what Main found, its medicine, batch and earlier tries.
#include <gtest/gtest.h>

#include "features/recall/main_recall_activity_words.h"

namespace tovera::test {
namespace {

// The fields not named here keep their defaults, so a case sets just what it is about.
MainRecallActivityRecord recallIn(std::string serverState) {
    return {.id = "recall-1", .serverState = std::move(serverState), .syncState = "NOT_RECEIVED"};
}

// A record with the filter it must fall under and the English words and tone of its list chip. The
// name labels the trace when a row fails.
struct BucketCase {
    const char* name;
    MainRecallActivityRecord record;
    RecallFilter bucket;
    const char* chip;
    TvTone tone;
};

TEST(MainRecallActivityWordsTest, EachRecordFallsUnderOneFilterWithItsStateChip) {
    const RecallTechnicalEvidence unconfirmed{"FAILURE", false};
    const RecallTechnicalEvidence recorded{"RETRY", true};
    std::vector<BucketCase> cases = {
        {"failed delivery", recallIn("FAILED"), RecallFilter::failed, "Failed · retry", TvTone::error},
        {"pending", recallIn("PENDING"), RecallFilter::pending, "Pending", TvTone::warn},
        {"sent", recallIn("SENT"), RecallFilter::pending, "Sent", TvTone::info},
        {"not refreshed", recallIn("NOT_REFRESHED"), RecallFilter::pending, "Waiting for the next sync",
         TvTone::neutral},
        {"server applied", recallIn("APPLIED"), RecallFilter::applied, "Applied", TvTone::ok},
        {"server found no stock", recallIn("NO_STOCK_EFFECT"), RecallFilter::applied, "No available stock",
         TvTone::neutral},
        {"server acknowledged", recallIn("ACKNOWLEDGED"), RecallFilter::applied, "Acknowledged", TvTone::ok},
    };
    // The server still says PENDING, but the acknowledgement made here counts for more, both for
    // the filter and for the chip.
    BucketCase acknowledged{"acknowledged here", recallIn("PENDING"), RecallFilter::applied,
                            "Applied · waiting to sync", TvTone::ok};
    acknowledged.record.acknowledged = true;
    // With the checkpoint recorded as well, the chip goes from "waiting to sync" to "synced"; the
    // filter stays the same.
    BucketCase synced{"checkpoint recorded", recallIn("ACKNOWLEDGED"), RecallFilter::applied, "Applied · synced",
                      TvTone::ok};
    synced.record.acknowledged = true;
    synced.record.checkpointRecorded = true;
    // One unconfirmed try is enough for the failed filter, even after a recorded one. The chip
    // does not look at the tries and still says "Pending".
    BucketCase unfinished{"unconfirmed report while pending", recallIn("PENDING"), RecallFilter::failed, "Pending",
                          TvTone::warn};
    unfinished.record.history = {recorded, unconfirmed};
    // The unconfirmed try is weighed before the acknowledgement for the filter, while the chip
    // keeps the applied words. So a record under the failed filter can have a chip in the ok tone.
    BucketCase unfinishedApplied{"unconfirmed try beats acknowledged", recallIn("PENDING"), RecallFilter::failed,
                                 "Applied · waiting to sync", TvTone::ok};
    unfinishedApplied.record.acknowledged = true;
    unfinishedApplied.record.history = {unconfirmed};
    // A recorded try needs no more work, so it leaves the record where its server state puts it.
    BucketCase settledTries{"recorded tries only", recallIn("PENDING"), RecallFilter::pending, "Pending", TvTone::warn};
    settledTries.record.history = {recorded};
    // The list holds copies, so synced can still be used after the loop.
    cases.insert(cases.end(), {acknowledged, synced, unfinished, unfinishedApplied, settledTries});

    for (const BucketCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recallBucket(row.record), row.bucket);
        // The filter for all takes each record, whatever its bucket.
        EXPECT_TRUE(recallShows(row.record, RecallFilter::all));
        EXPECT_TRUE(recallShows(row.record, row.bucket));
        const RecallChip chip = recallStateChip(row.record);
        EXPECT_EQ(chip.words.en, QString::fromUtf8(row.chip));
        EXPECT_EQ(chip.tone, row.tone);
    }
    EXPECT_FALSE(recallShows(recallIn("PENDING"), RecallFilter::failed));
    // The details reword the failed chip alone among the states tried here; a synced record reads
    // as it does in the list.
    EXPECT_EQ(recallDetailChip(recallIn("FAILED")).words.en, "Failed · try again");
    EXPECT_EQ(recallDetailChip(recallIn("FAILED")).words.ar, QString::fromUtf8("فشل · حاول مجددًا"));
    EXPECT_EQ(recallDetailChip(synced.record).words.en, "Applied · synced");
}

TEST(MainRecallActivityWordsTest, TheListShowsTheNewestRequestFirstAndThoseWithoutATimeLast) {
    // Without a time requestedAt stays empty, which is what sends a record to the end of the list.
    const auto record = [](std::string id, std::string serverState, std::optional<std::string> at) {
        MainRecallActivityRecord made = recallIn(std::move(serverState));
        made.id = std::move(id);
        if (at) made.requestedAt = ProtocolInstant::parse(*at);
        return made;
    };
    // In the controller's order, by id.
    const std::vector<MainRecallActivityRecord> records = {
        record("a", "PENDING", "2025-03-01T07:00:00Z"), record("b", "FAILED", std::nullopt),
        record("c", "PENDING", "2025-03-02T09:30:00+02:00"), record("d", "PENDING", "2025-03-02T07:30:00Z"),
        record("e", "APPLIED", "2025-03-03T00:00:00Z")};
    const auto ids = [&](RecallFilter filter) {
        std::string order;
        // Joins the ids into one string, so a single comparison checks both which records are
        // shown and their order.
        for (const MainRecallActivityRecord* shown : recallsShown(records, filter)) order += shown->id;
        return order;
    };
    // 09:30 at +02:00 is 07:30 in UTC, the same moment as d, so c stays before d as it was given.
    // e is the newest, a the oldest with a time, and b has none. Comparing the texts instead would
    // put c first for its later hour, not for its place.
    EXPECT_EQ(ids(RecallFilter::all), "ecdab") << "c and d are one moment and keep their order";
    EXPECT_EQ(ids(RecallFilter::pending), "cda");
    EXPECT_EQ(ids(RecallFilter::failed), "b");
}

TEST(MainRecallActivityWordsTest, WhatMainFoundAndTheSyncReadByOutcomeAndReceipt) {
    // With no outcome the list shows only a dash, where the details say "Not applied yet". An
    // outcome that is not known reads as waiting for the next sync, in both places.
    const struct {
        std::optional<std::string> outcome;
        const char* list;
        const char* chip;
        TvTone tone;
    } found[] = {
        {std::nullopt, "—", "Not applied yet", TvTone::warn},
        {"APPLIED", "Stock quarantined", "Stock quarantined", TvTone::ok},
        {"NO_STOCK_EFFECT", "No stock here", "No stock here", TvTone::neutral},
        {"SOMETHING_ELSE", "Waiting for the next sync", "Waiting for the next sync", TvTone::neutral},
    };
    for (const auto& row : found) {
        // The server state is NO_STOCK_EFFECT in each row, so a row that reads "Stock quarantined"
        // shows that the words follow the outcome found here.
        MainRecallActivityRecord record = recallIn("NO_STOCK_EFFECT");
        record.outcome = row.outcome;
        EXPECT_EQ(recallFound(record).en, QString::fromUtf8(row.list));
        EXPECT_EQ(recallFoundChip(record).words.en, QString::fromUtf8(row.chip));
        EXPECT_EQ(recallFoundChip(record).tone, row.tone);
    }
    // Two different receipts, RECEIVED and RECONCILIATION_REQUIRED, share the words "Waiting to
    // sync": neither is settled yet.
    const struct {
        const char* receipt;
        const char* chip;
        TvTone tone;
    } sync[] = {{"APPLIED", "Synced", TvTone::ok},
                {"REJECTED", "Sync refused", TvTone::error},
                {"NOT_RECEIVED", "Not applied yet", TvTone::neutral},
                {"RECEIVED", "Waiting to sync", TvTone::warn},
                {"RECONCILIATION_REQUIRED", "Waiting to sync", TvTone::warn}};
    for (const auto& row : sync) {
        // The server state stays PENDING throughout, so the chip can change by the receipt alone.
        MainRecallActivityRecord record = recallIn("PENDING");
        record.syncState = row.receipt;
        EXPECT_EQ(recallSyncChip(record).words.en, QString::fromUtf8(row.chip)) << row.receipt;
        EXPECT_EQ(recallSyncChip(record).tone, row.tone) << row.receipt;
    }
}

TEST(MainRecallActivityWordsTest, TheMedicineBatchAndTriesReadInTheLanguage) {
    MainRecallActivityRecord record = recallIn("PENDING");
    // With no product name the medicine is the word for a recall in the language asked for.
    EXPECT_EQ(recallMedicine(record, false), "Recall");
    EXPECT_EQ(recallMedicine(record, true), QString::fromUtf8("سحب"));
    record.product = "  Panadol ";
    // A name of blanks counts as missing, so Arabic falls back to the other name, trimmed, before
    // it would fall back to the word for a recall.
    record.productAr = " ";
    EXPECT_EQ(recallMedicine(record, false), "Panadol");
    EXPECT_EQ(recallMedicine(record, true), "Panadol") << "a blank Arabic name falls back";
    record.productAr = "بانادول";
    EXPECT_EQ(recallMedicine(record, true), QString::fromUtf8("بانادول"));

    // A dash means that nothing is known of the batch number, which is not the same as knowing
    // that there is none.
    EXPECT_EQ(recallBatch(record).en, "—");
    record.noBatchNumber = true;
    EXPECT_EQ(recallBatch(record).en, "No batch number");
    EXPECT_EQ(recallBatch(record).ar, QString::fromUtf8("بدون رقم تشغيلة"));
    // noBatchNumber is still set, yet the number wins; being a number and not a word, it stands
    // untranslated on the Arabic side.
    record.batch = "LOT-7";
    EXPECT_EQ(recallBatch(record).ar, "LOT-7");

    // The kind gives the first half of the line and the confirmed flag the second, so an
    // unconfirmed try also points to the recover button.
    EXPECT_EQ(recallHistoryLine({"FAILURE", true}).en, "Failure report · recorded by the server");
    EXPECT_EQ(recallHistoryLine({"RETRY", false}).en, "Try again · not confirmed yet, recover it below");
    EXPECT_EQ(recallHistoryLine({"RETRY", false}).ar, QString::fromUtf8("محاولة جديدة · لم تتأكد بعد، استرجعها بالأسفل"));
}

}  // namespace
}  // namespace tovera::test
