#include "main_runtime/sales/order_number_texts.h"

#include <algorithm>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/json.h"
#include "protocol/core/members.h"
#include "protocol/core/strict_json_scanner.h"

namespace tovera {
namespace {

// A number belongs to the prefix that ends at its last dash when only digits
// follow: exactly the prefix it is counted under when that prefix is numbered.
void count(std::string_view number, PrefixCounters& counters) {
    const std::size_t dash = number.rfind('-');
    const std::string_view rest = dash == std::string_view::npos ? std::string_view() : number.substr(dash + 1);
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return;
    raiseCounter(counters, std::string(number.substr(0, dash + 1)), integerFromDigits(rest));
}

void collectNumbers(const Json& object, PrefixCounters& counters) {
    if (const std::optional<std::string> number = textOrNone(object, "order_number")) count(*number, counters);
    if (const Json* order = findMember(object, "order"); order != nullptr && order->is_object()) {
        collectNumbers(*order, counters);
    }
    if (const std::optional<std::string> commercial = textOrNone(object, "commercial")) {
        collectNumbers(syncObject(*commercial), counters);
    }
}

// Reads the numbers as collectNumbers finds them in the decoded document. It
// gives up on whatever it cannot vouch decodes to what it reads: anything the
// strict scanner refuses, nesting past the decoder's limit, and a repeated
// member that decoding would settle by its own rule.
class NumberScan {
public:
    explicit NumberScan(std::string_view text) : json_(text) {}

    bool document(PrefixCounters& counters) { return json_.next('{') && object(&counters, 1) && json_.atEnd(); }

private:
    // Collects the numbers of the object when `counters` is given.
    bool object(PrefixCounters* counters, int depth) {
        if (depth > kMaxJsonDepth || !json_.take('{')) return false;
        if (json_.take('}')) return true;
        bool number = false, order = false, commercial = false;
        std::string_view key;
        do {
            // The key is looked at before its value is read, which may decode another text into `decoded_`.
            if (!json_.string(key, decoded_) || !json_.take(':')) return false;
            if (counters == nullptr) {
                if (!value(depth)) return false;
            } else if (key == "order_number") {
                if (std::exchange(number, true) || !orderNumber(*counters, depth)) return false;
            } else if (key == "order") {
                if (std::exchange(order, true) || !(json_.next('{') ? object(counters, depth + 1) : value(depth))) {
                    return false;
                }
            } else if (key == "commercial") {
                if (std::exchange(commercial, true) || !commercialOrder(*counters, depth)) return false;
            } else if (!value(depth)) {
                return false;
            }
        } while (json_.take(','));
        return json_.take('}');
    }

    bool orderNumber(PrefixCounters& counters, int depth) {
        if (!json_.next('"')) return value(depth);
        std::string_view number;
        if (!json_.string(number, decoded_)) return false;
        count(number, counters);
        return true;
    }

    bool commercialOrder(PrefixCounters& counters, int depth) {
        if (!json_.next('"')) return value(depth);
        std::string text;
        return json_.string(text) && NumberScan(text).document(counters);
    }

    bool array(int depth) {
        if (depth > kMaxJsonDepth || !json_.take('[')) return false;
        if (json_.take(']')) return true;
        do {
            if (!value(depth)) return false;
        } while (json_.take(','));
        return json_.take(']');
    }

    // Any value inside a container at `depth`.
    bool value(int depth) {
        if (json_.next('{')) return object(nullptr, depth + 1);
        if (json_.next('[')) return array(depth + 1);
        // Only read past: the scanned text itself while it holds no escape.
        std::string_view skipped;
        if (json_.next('"')) return json_.string(skipped, decoded_);
        return json_.scalar() != StrictJsonScanner::Scalar::none;
    }

    StrictJsonScanner json_;
    // Where a string with escapes is decoded into.
    std::string decoded_;
};

}  // namespace

void raiseCounter(PrefixCounters& counters, const std::string& prefix, const BigInteger& counter) {
    const auto [found, added] = counters.try_emplace(prefix, counter);
    if (!added) found->second = std::max(found->second, counter);
}

PrefixCounters decodedOrderNumbers(std::string_view text) {
    PrefixCounters counters;
    collectNumbers(syncObject(text), counters);
    return counters;
}

std::optional<PrefixCounters> scannedOrderNumbers(std::string_view text) {
    PrefixCounters counters;
    if (!NumberScan(text).document(counters)) return std::nullopt;
    return counters;
}

PrefixCounters orderNumbersOf(std::string_view text) {
    std::optional<PrefixCounters> scanned = scannedOrderNumbers(text);
    return scanned ? std::move(*scanned) : decodedOrderNumbers(text);
}

}  // namespace tovera
