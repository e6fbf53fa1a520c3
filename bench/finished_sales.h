#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "main_runtime/storage/main_storage.h"
#include "support/run_task.h"

// Finished counter sales written straight into a Main database as the write
// path leaves them, for the benchmarks over a long history.
namespace tovera::bench {

// Long bulk jobs run far longer than the test runner's default bound.
inline constexpr std::chrono::minutes kLongJob{30};

// Writes sales 1 to `sales`, each with its order document and its four
// commands (open, approval, payment, closure) answered APPLIED, and sets the
// last local sequence to the last command's; answers that sequence. The
// caller installs a checkpoint incorporating it.
std::string writeFinishedSales(MainStorage& storage, int sales);

// A bench's databases, one per number of finished sales, each made on first
// use by `Database(sales)` and holding its `storage`, or a runtime over it that
// the Database's own `close()` closes. Closed by main while the application
// still runs: a storage outliving it fails at exit.
template <typename Database>
class DatabasesBySales {
public:
    Database& of(int sales) {
        auto& found = databases_[sales];
        if (!found) found = std::make_unique<Database>(sales);
        return *found;
    }
    MainStorage& storageOf(int sales) { return *of(sales).storage; }
    void close() {
        for (auto& [sales, database] : databases_) {
            if constexpr (requires { database->close(); }) {
                test::runTask(database->close(), kLongJob);
            } else {
                test::runTask(database->storage->close());
            }
        }
        databases_.clear();
    }

private:
    std::map<int, std::unique_ptr<Database>> databases_;
};

}  // namespace tovera::bench
