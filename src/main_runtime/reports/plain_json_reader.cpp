/*
 * Reads two fixed JSON shapes straight from their text with a strict scanner, without building a
 * document. Both public readers walk a list item by item and give none at the first departure from
 * the expected shape, dropping what they had gathered. An empty list is a successful, empty
 * result, so callers must keep it apart from none.
 */
#include "main_runtime/reports/plain_json_reader.h"

#include "protocol/core/strict_json_scanner.h"

namespace tovera {

namespace {

// The payment member a key names; none for members the reports do not read.
std::optional<std::string>* memberOf(PlainPayment& payment, std::optional<std::string>& id, std::string_view key) {
    if (key == "id") return &id;
    if (key == "share") return &payment.share;
    if (key == "name") return &payment.name;
    if (key == "method") return &payment.method;
    if (key == "amount") return &payment.amount;
    if (key == "captured_at") return &payment.capturedAt;
    return nullptr;
}

// One payment object; a later equal key replaces the value, as decoding does.
std::optional<PlainPayment> payment(StrictJsonScanner& json) {
    if (!json.take('{')) return std::nullopt;
    PlainPayment payment;
    std::optional<std::string> id;
    std::string key;
    std::string value;
    // An empty object skips the member loop and then fails on the missing id below.
    if (!json.take('}')) {
        do {
            if (!json.string(key) || !json.take(':')) return std::nullopt;
            std::optional<std::string>* member = memberOf(payment, id, key);
            if (json.next('"')) {
                if (!json.string(value)) return std::nullopt;
                if (member != nullptr) *member = std::move(value);
                // In a do-while loop, continue jumps to the condition, so the comma after this
                // member is still consumed.
                continue;
            }
            const StrictJsonScanner::Scalar scalar = json.scalar();
            if (scalar == StrictJsonScanner::Scalar::none) return std::nullopt;
            if (member == nullptr) continue;
            // An id must be text, and only null reads as absent.
            if (member == &id || scalar != StrictJsonScanner::Scalar::null) return std::nullopt;
            // Null also clears a text set by an earlier equal key, so the last occurrence wins.
            member->reset();
        } while (json.take(','));
        if (!json.take('}')) return std::nullopt;
    }
    // Checked after the whole object, since the id may stand anywhere among the members.
    if (!id) return std::nullopt;
    payment.id = std::move(*id);
    return payment;
}

}  // namespace

std::optional<std::vector<PlainPayment>> plainPayments(std::string_view text) {
    StrictJsonScanner json(text);
    if (!json.take('[')) return std::nullopt;
    std::vector<PlainPayment> payments;
    if (!json.take(']')) {
        do {
            std::optional<PlainPayment> read = payment(json);
            if (!read) return std::nullopt;
            payments.push_back(std::move(*read));
        } while (json.take(','));
        if (!json.take(']')) return std::nullopt;
    }
    // Anything left after the closing bracket makes the whole text none, even though the list
    // itself was read.
    if (!json.atEnd()) return std::nullopt;
    return payments;
}

std::optional<std::vector<std::pair<std::string, std::string>>> plainTextPairs(std::string_view text) {
    StrictJsonScanner json(text);
    if (!json.take('[')) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!json.take(']')) {
        do {
            std::pair<std::string, std::string> pair;
            // The short-circuit order is the grammar itself: exactly two texts, so a list of one
            // or three fails.
            if (!json.take('[') || !json.string(pair.first) || !json.take(',') || !json.string(pair.second) ||
                !json.take(']')) {
                return std::nullopt;
            }
            pairs.push_back(std::move(pair));
        } while (json.take(','));
        if (!json.take(']')) return std::nullopt;
    }
    if (!json.atEnd()) return std::nullopt;
    return pairs;
}

}  // namespace tovera
