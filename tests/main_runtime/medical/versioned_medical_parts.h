/*
 * Builds medical test data whose rows carry their version, offers it as a download source and
 * inspects what a Main has stored of it. versionedMedicalSource turns the rows of
 * versionedMedicalParts into texts once and serves first a manifest and then single parts.
 * medicalCopyFaults later compares the live tables with the recorded versions and counts. Builder
 * and check share the "<version>-" prefix, so a change to the form of the ids has to be made on
 * both sides.
 */
#pragma once

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/medical/medical_download.h"
#include "main_runtime/medical/medical_staging.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/medical/medical_knowledge.h"
#include "support/medical_parts.h"

namespace tovera::test {

// The rows of the three large parts.
struct MedicalRowCounts {
    int products = 0;
    int ingredients = 0;
    int interactions = 0;
};

// The seven parts at a version. Every row's first column starts with
// "<version>-", so a table that mixes two versions shows it.
inline std::vector<MedicalPartBody> versionedMedicalParts(const std::string& version, MedicalRowCounts counts) {
    // At version "7", id("p", 3) gives "7-p3". The lambda refers to the caller's version, so it
    // must not outlive this function.
    const auto id = [&version](const char* kind, int n) { return version + "-" + kind + std::to_string(n); };
    // At least two, so that the remainders below never divide by zero and an interaction can name
    // two different ingredients even when none were asked for.
    const int pool = std::max(counts.ingredients, 2);
    MedicalPartBody products{"PRODUCTS", {}}, ingredients{"INGREDIENTS", {}}, interactions{"INTERACTIONS", {}};
    for (int n = 0; n < counts.products; ++n) products.rows.push_back(medicalProductRow(id("p", n), id("i", n % pool)));
    for (int n = 0; n < counts.interactions; ++n) {
        // The object's distance from the subject grows by one after each round of the pool. With a
        // pool of 3, rows 0 to 2 pair 0-1, 1-2 and 2-0, and rows 3 to 5 pair 0-2, 1-0 and 2-1. The
        // first pool * (pool - 1) rows are thus distinct ordered pairs of different ingredients;
        // row 6 would pair 0 with itself.
        interactions.rows.push_back({{"id", id("r", n)}, {"subject_ingredient_id", id("i", n % pool)},
                                     {"object_ingredient_id", id("i", (n + 1 + n / pool) % pool)},
                                     {"object_effect_id", nullptr}, {"kind", "HARMFUL"}, {"severity", "CAUTION"},
                                     {"mechanism", "PD_ADDITIVE"}, {"effect_en", "Effect " + std::to_string(n)},
                                     {"effect_ar", nullptr}, {"advice_en", nullptr}, {"advice_ar", nullptr}});
    }
    for (int n = 0; n < counts.ingredients; ++n) {
        ingredients.rows.push_back({{"ingredient_id", id("i", n)}, {"name_en", "Ingredient " + std::to_string(n)},
                                    {"name_ar", nullptr}, {"effect_ids", Json::array()}});
    }
    // The four small parts have fixed rows whatever the counts: one each, and three in
    // EFFECT_TAGS, one per type. They name ingredients 1 and 2, so ask for at least three
    // ingredients where each named one must have its own row.
    return {
        products,
        ingredients,
        {"EFFECTS", {{{"effect_id", id("e", 1)}, {"name_en", "Blood thinning"}, {"name_ar", nullptr}}}},
        {"USAGE_TYPES",
         {{{"code", id("u", 1)}, {"name_en", "Oral"}, {"name_ar", nullptr}, {"position", 1}, {"systemic", true}}}},
        interactions,
        {"ENZYME_ROLES", {{{"ingredient_id", id("i", 1)}, {"enzyme", "CYP2C9"}, {"role", "SUBSTRATE_SENSITIVE"}}}},
        {"EFFECT_TAGS",
         {{{"type", "NAME"}, {"tag_code", id("t", 1)}, {"name_en", "Bleeding"}, {"name_ar", nullptr}},
          {{"type", "RULE"}, {"tag_a", id("t", 1)}, {"tag_b", id("t", 1)}, {"kind", "ADDITIVE"}, {"severity", "CAUTION"},
           {"text_en", "More bleeding"}, {"text_ar", nullptr}, {"advice_en", nullptr}, {"advice_ar", nullptr}},
          {{"type", "TAG"}, {"ingredient_id", id("i", 2)}, {"tag_code", id("t", 1)}}}},
    };
}

// A service offering the seven parts of versionedMedicalParts at one version,
// each decoded on a worker as the Main's client decodes it.
inline MedicalSource versionedMedicalSource(const std::string& version, MedicalRowCounts counts,
                                            std::function<void(const std::string&)> onPart = {}) {
    // Shared by the source and by the workers that decode, so the texts are made once and live as
    // long as either needs them.
    auto bodies = std::make_shared<std::map<std::string, std::string>>();
    Json listed = Json::array();
    for (const MedicalPartBody& body : versionedMedicalParts(version, counts)) {
        (*bodies)[body.part] = body.text(version);
        listed.push_back({{"part", body.part}, {"version", version}});
    }
    const Json manifest{{"parts", listed}};
    return MedicalSource{
        .manifest = [manifest]() -> QCoro::Task<std::optional<MedicalManifest>> {
            co_return MedicalManifest::fromJson(manifest);
        },
        .part = [bodies, onPart](std::string part, std::string version,
                                 std::optional<std::string>) -> QCoro::Task<MedicalPartReply> {
            // Runs before the decoding starts and not on the worker, so a test can note the part
            // or act between two parts. The unnamed third argument is not read: the full part is
            // served whatever the caller passes.
            if (onPart) onPart(part);
            // The worker gets its own copies of the pointer, the part and the version, so it
            // depends on nothing in the lambda or the coroutine. The version is the one the caller
            // asks for, which hides the source's own name of the same spelling.
            QFuture<MedicalPartRows> decoding = QtConcurrent::run(
                [bodies, part, version] { return decodeMedicalPart(bodies->at(part), part, version); });
            co_return co_await decoding;
        },
    };
}

// What is wrong with the Main's medical copy: a part whose live rows are not
// its recorded count or not all of its recorded version, rows of a part it
// records as absent, and with `settled`, rows left in staging.
inline std::vector<std::string> medicalCopyFaults(SqliteConnection& db, bool settled) {
    // Part name to its recorded version and row count. A part without an entry is one that the
    // Main records as absent.
    std::map<std::string, std::pair<std::string, std::int64_t>> recorded;
    SqliteStatement parts = db.prepare("SELECT part,version,row_count FROM local_medical_parts");
    while (parts.step()) recorded[parts.text(0)] = {parts.text(1), parts.int64(2)};
    const auto count = [&db](const std::string& sql) {
        SqliteStatement statement = db.prepare(sql);
        statement.step();
        return statement.int64(0);
    };
    // Each table has a live and a staging side, and this tells which is which at the moment. It is
    // read once, so the whole check uses one view.
    const MedicalSlots current = MedicalSlots::read(db);
    std::vector<std::string> faults;
    for (std::string_view name : kMedicalParts) {
        const std::string part(name);
        const auto held = recorded.find(part);
        std::int64_t live = 0;
        for (const MedicalTable& table : medicalTablesOf(part)) {
            // Summed over the part's tables, because a part may fill more than one and the record
            // has a single count for it.
            live += count("SELECT count(*) FROM " + current.live(table.name));
            if (held != recorded.end()) {
                const std::string prefix = held->second.first + "-";
                // The dash belongs to the prefix: for version "1" the first two characters must be
                // "1-", so a row "10-p0" counts as foreign.
                const std::int64_t foreign =
                    count("SELECT count(*) FROM " + current.live(table.name) + " WHERE substr(" + table.columns.front() + ",1," +
                          std::to_string(prefix.size()) + ")<>'" + prefix + "'");
                if (foreign > 0) faults.push_back(table.name + " mixes versions");
            }
            // Rows in staging are normal while a download is under way, so they are a fault only
            // when the caller says that the copy has settled.
            if (settled && count("SELECT count(*) FROM " + current.staging(table.name)) > 0) {
                faults.push_back(table.name + " left rows in staging");
            }
        }
        // Zero for an absent part, so any live row of it is reported.
        const std::int64_t expected = held == recorded.end() ? 0 : held->second.second;
        if (live != expected) {
            faults.push_back(part + " holds " + std::to_string(live) + " rows, recorded " + std::to_string(expected));
        }
    }
    return faults;
}

}  // namespace tovera::test
