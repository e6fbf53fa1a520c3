#pragma once

#include <string>
#include <vector>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The Main's request to take back goods of a closed sale and refund them, with
// the identity of every record the return will write.
class PaidReturnIntent : public FrozenRecord {
public:
    explicit PaidReturnIntent(const Json& object);

    // The "lines" objects, in order.
    std::vector<Json> lines() const;

    // The intent hash: canonical, so member order does not change it.
    std::string hash() const;
};

}  // namespace tovera
