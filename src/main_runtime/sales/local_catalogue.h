#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

#include "main_runtime/sales/local_zone.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class SqliteConnection;
class StorageTransaction;

// The sale catalogue of the store: the installed checkpoint's rows with the
// Main's own receipts, transfer batches, parties, initializations and lot
// price and discount changes laid over them.
class LocalSaleCatalogue {
public:
    explicit LocalSaleCatalogue(MainStorage& storage, const LocalZone& zone = systemLocalZone())
        : storage_(storage), zone_(zone) {}

    // Inside the caller's open transaction, and valid only there: the
    // installed rows are read where they are stored as the snapshot is asked.
    SaleCatalogueSnapshot snapshotInTransaction(const StorageTransaction& transaction) const;

private:
    MainStorage& storage_;
    const LocalZone& zone_;
};

// The medical advice switches of a main-display document: each on only when it is exactly true.
struct MedicalSwitches {
    bool alternatives = false;
    bool interactionWarnings = false;
    friend bool operator==(const MedicalSwitches&, const MedicalSwitches&) = default;
};

// Both off without a document.
MedicalSwitches medicalSwitches(const std::optional<Json>& display);

}  // namespace tovera
