/*
 * Supplies management payouts from two sources and merges them into one list. The first function
 * reads the installed checkpoint rows through a storage read job and sorts them there; the second
 * touches no storage and works only on the lists it is given. Its order follows the checkpoint
 * list, with ids found only among the stored rows appended after it.
 */
#include "main_runtime/reports/management_payouts.h"

#include <algorithm>
#include <unordered_map>

#include "main_runtime/reports/main_report_source.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/installed_rows.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

QCoro::Task<std::vector<Json>> fullSyncPayouts(MainStorage& storage) {
    auto job = [](StorageTransaction& transaction) {
        std::vector<Json> rows = installedRows(transaction.connection(), "pos.management_payouts");
        std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return compareUtf16(reportText(memberOrNull(a, "submitted_at")), reportText(memberOrNull(b, "submitted_at"))) < 0;
        });
        return rows;
    };
    QCoro::Task<std::vector<Json>> reading = storage.read(std::move(job));
    co_return co_await std::move(reading);
}

std::vector<Json> knownPayouts(const std::vector<Json>& stored, const std::vector<Json>& fullSync) {
    std::vector<Json> payouts;
    std::unordered_map<std::string, std::size_t> positions;
    for (const auto* rows : {&fullSync, &stored}) {
        for (const Json& row : *rows) {
            // An id seen before keeps its first position and takes the later row: checkpoint ids
            // A, B with stored ids b, C give A, b, C.
            const auto [at, fresh] = positions.try_emplace(lowerAscii(reportText(memberOrNull(row, "id"))), payouts.size());
            if (fresh) {
                payouts.push_back(row);
            } else {
                payouts[at->second] = row;
            }
        }
    }
    return payouts;
}

}  // namespace tovera
