#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovera {

class MainStorage;

// One lot of the branch with available stock whose last selling day falls
// within the next two months.
class NearExpiryLot {
public:
    struct Fields {
        std::string lotId;
        std::string name;
        std::optional<std::string> nameAr;
        std::optional<std::string> batch;
        std::string expiresOn;
        bool monthOnly = false;
        std::string available;
        int daysLeft = 0;
    };
    explicit NearExpiryLot(Fields fields) : fields_(std::move(fields)) {}

    const std::string& lotId() const noexcept { return fields_.lotId; }
    // Empty when the catalogue cannot name the lot's product.
    const std::string& name() const noexcept { return fields_.name; }
    const std::optional<std::string>& nameAr() const noexcept { return fields_.nameAr; }
    // The batch number of the lot's manufacturing batch.
    const std::optional<std::string>& batch() const noexcept { return fields_.batch; }
    // The sell-until date, YYYY-MM-DD.
    const std::string& expiresOn() const noexcept { return fields_.expiresOn; }
    // The expiry is known to the month only.
    bool monthOnly() const noexcept { return fields_.monthOnly; }
    // Six-decimal base units, always above zero.
    const std::string& available() const noexcept { return fields_.available; }
    int daysLeft() const noexcept { return fields_.daysLeft; }
    // The identifier of the lot's shown-mark: a new sell-until date needs a new mark.
    std::string shownKey() const { return fields_.lotId + ":" + fields_.expiresOn; }

private:
    Fields fields_;
};

// The branch's near-expiry lots and the marks that their reminder was seen,
// local notes of this Main that are never uploaded.
class MainNearExpiry {
public:
    static constexpr int kWindowMonths = 2;

    explicit MainNearExpiry(MainStorage& storage) : storage_(storage) {}

    // The lots selling until after `today` and no later than two months on,
    // by sell-until date and then English name. The lots and the catalogue
    // are two reads, each a transaction of its own.
    QCoro::Task<std::vector<NearExpiryLot>> load(std::string today) const;
    // The lots without a shown-mark, in their order.
    QCoro::Task<std::vector<NearExpiryLot>> notShown(std::vector<NearExpiryLot> lots) const;
    // Writes the missing marks of the lots in one transaction of the writer queue.
    QCoro::Task<void> markShown(std::vector<NearExpiryLot> lots) const;

private:
    QCoro::Task<std::set<std::string>> shown() const;

    MainStorage& storage_;
};

}  // namespace tovera
