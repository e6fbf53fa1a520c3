#include "main_runtime/sales/decoded_rows.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "main_runtime/sales/flat_rows.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

// Rows decoded in one go: a kind of tens of thousands is decoded in parts side by side.
constexpr std::size_t kRowsPerPart = 4096;

// The parts of one decoding, taken one at a time by whichever thread is free.
// A pooled helper that starts after the last part was taken finds none and
// touches nothing else, so the caller never waits on one that has not started.
class SharedDecoding {
public:
    explicit SharedDecoding(std::vector<std::string> texts)
        : texts_(std::move(texts)),
          rows_(texts_.size()),
          parts_((texts_.size() + kRowsPerPart - 1) / kRowsPerPart),
          failures_(parts_) {}

    std::size_t parts() const noexcept { return parts_; }

    // Decodes parts until none is left to take.
    void work() {
        for (std::size_t part = next_.fetch_add(1); part < parts_; part = next_.fetch_add(1)) {
            decode(part);
            const std::lock_guard<std::mutex> lock(mutex_);
            if (++done_ == parts_) finished_.notify_all();
        }
    }

    // Once every part is taken: the rows when the parts in hand are done, or
    // the first failure in the rows' order, as decoding them one by one would meet it.
    std::vector<Json> rows() {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return done_ == parts_; });
        for (const std::exception_ptr& failure : failures_) {
            if (failure) std::rethrow_exception(failure);
        }
        return std::move(rows_);
    }

private:
    void decode(std::size_t part) {
        try {
            const std::size_t end = std::min(texts_.size(), (part + 1) * kRowsPerPart);
            for (std::size_t at = part * kRowsPerPart; at < end; ++at) rows_[at] = decodedRow(texts_[at]);
        } catch (...) {
            failures_[part] = std::current_exception();
        }
    }

    const std::vector<std::string> texts_;
    std::vector<Json> rows_;
    const std::size_t parts_;
    std::vector<std::exception_ptr> failures_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t done_ = 0;
};

}  // namespace

std::vector<Json> decodedRowTexts(std::vector<std::string> texts) {
    const auto decoding = std::make_shared<SharedDecoding>(std::move(texts));
    QThreadPool& pool = *QThreadPool::globalInstance();
    const auto threads = std::size_t(std::max(0, pool.maxThreadCount()));
    const std::size_t helpers = decoding->parts() > 1 ? std::min(decoding->parts() - 1, threads) : 0;
    for (std::size_t helper = 0; helper < helpers; ++helper) pool.start([decoding] { decoding->work(); });
    decoding->work();
    return decoding->rows();
}

DecodedRows& DecodedRows::current(SqliteConnection& db) {
    DecodedRows& held = db.attached<DecodedRows>();
    InstalledRowsStamp stamp = InstalledRowsStamp::of(db);
    if (held.stamp_ != stamp) {
        held.kinds_.clear();
        held.values_.clear();
        held.stamp_ = std::move(stamp);
    }
    return held;
}

std::shared_ptr<const void> DecodedRows::heldValue(SqliteConnection& db, std::string_view name,
                                                   const std::function<std::shared_ptr<const void>()>& make) {
    DecodedRows& held = current(db);
    if (const auto found = held.values_.find(name); found != held.values_.end()) return found->second;
    std::shared_ptr<const void> value = make();
    return held.values_.emplace(std::string(name), std::move(value)).first->second;
}

DecodedRows::Rows DecodedRows::of(SqliteConnection& db, std::string_view kind, const Read& read) {
    DecodedRows& held = current(db);
    if (const auto found = held.kinds_.find(kind); found != held.kinds_.end()) return found->second;
    auto rows = std::make_shared<const std::vector<Json>>(decodedRowTexts(read()));
    return held.kinds_.emplace(std::string(kind), std::move(rows)).first->second;
}

}  // namespace tovera
