#include "main_runtime/storage/text_set.h"

#include "protocol/core/json.h"

namespace tovera {

std::string textSet(const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) array.push_back(text);
    // Ids that are not UTF-8 match nothing rather than fail every other id's read.
    return array.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tovera
