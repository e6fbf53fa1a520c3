#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "ui/tovera_language.h"

namespace tovera {

// The sections of the Main workspace, in their sidebar order.
enum class MainSection {
    sale,
    orders,
    receiving,
    supplierReturns,
    transferReceiving,
    returns,
    count,
    waste,
    recall,
    writeOffs,
    reports,
    lotDiscounts,
    sync,
};

struct MainSectionInfo {
    MainSection section;
    QString name;  // the member's name, as routes name their section
    QString route;
    QString key;
    Words label;
};

// The thirteen sections in order.
const std::vector<MainSectionInfo>& mainSections();
const MainSectionInfo& mainSectionInfo(MainSection section);
std::optional<MainSection> mainSectionNamed(const QString& name);

}  // namespace tovera
