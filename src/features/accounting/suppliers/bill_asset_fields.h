#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {
struct AssetType;
}

// What the bill-line asset dialog holds and sends, apart from its widgets.
namespace tovera::accounting {

class BillAssetFields {
public:
    // Starts from the map an earlier run of the dialog returned for the line,
    // else from the line's description and the bill's day.
    BillAssetFields(const std::optional<Json>& current, const QString& description, const std::string& startDay);

    QString name;
    QString rate;
    QString life;
    QString scrap = QStringLiteral("0.00");
    std::optional<std::string> typeId;
    std::string start;
    std::string method = "STRAIGHT_LINE";
    std::string setBy = "RATE";
    std::string charges = "MONTHS";

    bool depreciates() const { return method != "NONE"; }
    // "DECLINING" is worked out from a rate only.
    std::vector<std::string> setByChoices() const;
    bool ready() const;

    // Takes the type's depreciation, when it is among `types`; the id is kept either way.
    void pick(const std::vector<AssetType>& types, const std::string& id);
    void pickMethod(const std::string& code);

    // The asset's fields as the service takes them; the same map comes back as `current`.
    Json body() const;
};

}  // namespace tovera::accounting
