#pragma once

#include "protocol/core/json.h"
#include "protocol/core/members.h"

namespace tovera::local {

// The member `key` of an uploaded payload when it is of the kind of `none`, else `none`.
inline Json memberOr(const Json& object, const char* key, Json none) {
    const Json* found = findMember(object, key);
    return found != nullptr && found->type() == none.type() ? *found : none;
}

}  // namespace tovera::local
