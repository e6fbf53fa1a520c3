#pragma once

#include <QFuture>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main_runtime/catalogue/stored_catalogue.h"
#include "protocol/core/business_days.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class Clock;
class MainCloudClient;

// Keeps the Main's copy of the central catalogue current: a whole download in
// staged pages, then the changes since the stored cursor. Refreshes run one
// after another, each after the one before it has ended.
class CatalogueSync final : public QObject {
    Q_OBJECT

public:
    // (after, cursor, since) -> the page text, or none when the service has no page for them.
    using Download = std::function<QCoro::Task<std::optional<std::string>>(
        std::optional<std::string>, std::optional<std::string>, std::optional<std::string>)>;

    static constexpr std::chrono::seconds kRefreshSpacing{25};
    static constexpr int kPageLimit = 10000;

    static std::unique_ptr<CatalogueSync> forMain(MainStorage& storage, MainLoginResponse login,
                                                  MainCloudClient& client, CheckpointSchemas schemas,
                                                  const Clock& clock);
    CatalogueSync(MainStorage& storage, CheckpointSchemas schemas, Download download, const Clock& clock);

    // None while the last successful refresh is younger than the spacing.
    QCoro::Task<std::optional<bool>> refreshIfDue();
    // True when the catalogue is current; false when the service gave no page where one was needed.
    QCoro::Task<bool> refresh();
    // A whole download has completed at least once.
    QCoro::Task<bool> ready();

signals:
    // After every page stored, or tried.
    void changed();

private:
    QCoro::Task<bool> pass();
    QCoro::Task<void> store(PreparedCataloguePage page, bool fresh);

    StoredCatalogue catalogue_;
    Download download_;
    const Clock& clock_;
    QFuture<void> tail_;
    std::optional<UtcDateTime> lastSuccess_;
};

}  // namespace tovera
