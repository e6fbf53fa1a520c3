#pragma once

#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "protocol/full_sync/checkpoint_schemas.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainStorage;
class StorageTransaction;

// One downloaded catalogue page, checked and ready to store.
struct PreparedCataloguePage {
    std::string cursor;
    bool full = false;
    std::vector<std::string> groups;
    std::optional<std::string> nextAfter;
    std::optional<std::string> nextSince;
    // [kind, record key, group key, raw JSON] in page order.
    std::vector<std::array<std::string, 4>> rows;
};

struct CatalogueState {
    std::optional<std::string> cursor;
    std::optional<std::string> stageAfter;
    std::optional<std::string> stageCursor;
};

// Checks one page answer of the catalogue download; every refusal happens here,
// before anything is stored.
PreparedCataloguePage prepareCataloguePage(std::string_view text, const CheckpointSchemas& schemas,
                                           const MainStoreScope& scope);

// The Main's copy of the separately downloaded catalogue: the rows in force, a
// stage for a whole download in progress and the cursors of both.
class StoredCatalogue {
public:
    // Pages this long or longer are checked off the UI thread.
    static constexpr std::size_t kBackgroundThreshold = 262144;

    StoredCatalogue(MainStorage& storage, CheckpointSchemas schemas) : storage_(storage), schemas_(std::move(schemas)) {}

    QCoro::Task<PreparedCataloguePage> prepare(std::string text) const;
    // `fresh`: the page is the first of a new whole download. One transaction.
    QCoro::Task<void> apply(PreparedCataloguePage page, bool fresh);
    QCoro::Task<void> dropStage();
    QCoro::Task<CatalogueState> state();
    // A whole download has finished at least once.
    QCoro::Task<bool> ready();

    static void applyInTransaction(const StorageTransaction& transaction, const PreparedCataloguePage& page, bool fresh);
    static CatalogueState stateInTransaction(const StorageTransaction& transaction);

private:
    MainStorage& storage_;
    CheckpointSchemas schemas_;
};

}  // namespace tovera
