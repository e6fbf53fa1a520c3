#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "ui/tovera_language.h"

namespace tovera {

// The sections of the user-account workspace, in their sidebar order.
enum class UserSection {
    overview,
    transfers,
    setup,
    customers,
    creditInsurance,
    suppliers,
    storagePlaces,
    reports,
    inbox,
    waste,
    recall,
    callCenter,
    countReview,
    returns,
    paymentMethods,
    payouts,
    changeLotPrices,
    lotDiscounts,
    configuration,
    accounting,
    userAccounts,
};

struct UserSectionInfo {
    UserSection section;
    QString name;  // the member's name, as routes name their section
    QString route;
    QString key;
    Words title;
    // The code the service grants it by; none for the owner's own section.
    std::optional<QString> code;
};

// The twenty-one sections in order.
const std::vector<UserSectionInfo>& userSections();
const UserSectionInfo& userSectionInfo(UserSection section);
std::optional<UserSection> userSectionNamed(const QString& name);

// The sections of the warehouse workspace, in their sidebar order.
enum class WarehouseSection { stock, receive, supplierReturns, transfers, expiration };

struct WarehouseSectionInfo {
    WarehouseSection section;
    QString name;
    QString route;
    QString key;
    Words label;
};

const std::vector<WarehouseSectionInfo>& warehouseSections();
const WarehouseSectionInfo& warehouseSectionInfo(WarehouseSection section);
std::optional<WarehouseSection> warehouseSectionNamed(const QString& name);

}  // namespace tovera
