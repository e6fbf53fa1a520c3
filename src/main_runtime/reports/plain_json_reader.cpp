#include "main_runtime/reports/plain_json_reader.h"

#include "protocol/core/text.h"

namespace tovera {

namespace {

// A strict reader of the plain JSON the reports pick out of their columns.
// Whatever it refuses is decoded in full instead, so it accepts only text
// that decodes without failure to exactly what it reads.
class PlainJson {
public:
    enum class Scalar { null, other, none };

    explicit PlainJson(std::string_view text) : text_(text) {}

    bool take(char expected) {
        space();
        if (at_ == text_.size() || text_[at_] != expected) return false;
        ++at_;
        return true;
    }
    bool next(char expected) {
        space();
        return at_ < text_.size() && text_[at_] == expected;
    }
    bool atEnd() {
        space();
        return at_ == text_.size();
    }
    // A string's text. Refused: \u escapes (lone surrogates decode apart),
    // control characters and malformed UTF-8, which decoding refuses too.
    bool string(std::string& text);
    // A literal, or a number without an exponent (whose range decoding would check).
    Scalar scalar();

private:
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool digits() {
        const std::size_t first = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > first;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool PlainJson::string(std::string& text) {
    if (!take('"')) return false;
    text.clear();
    bool wide = false;
    while (at_ < text_.size()) {
        const std::size_t first = at_;
        while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\' &&
               static_cast<unsigned char>(text_[at_]) >= 0x20) {
            wide = wide || static_cast<unsigned char>(text_[at_]) >= 0x80;
            ++at_;
        }
        text.append(text_.substr(first, at_ - first));
        if (at_ == text_.size() || static_cast<unsigned char>(text_[at_]) < 0x20) return false;
        if (text_[at_++] == '"') return !wide || isValidUtf8(text);
        if (at_ == text_.size()) return false;
        switch (text_[at_++]) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            default: return false;
        }
    }
    return false;
}

PlainJson::Scalar PlainJson::scalar() {
    space();
    const std::string_view rest = text_.substr(at_);
    for (const std::string_view literal : {"null", "true", "false"}) {
        if (!rest.starts_with(literal)) continue;
        at_ += literal.size();
        return literal == "null" ? Scalar::null : Scalar::other;
    }
    const std::size_t first = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
        ++at_;
    } else if (!digits()) {
        return Scalar::none;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
        ++at_;
        if (!digits()) return Scalar::none;
    }
    constexpr std::size_t kLongestNumber = 40;
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) return Scalar::none;
    return at_ - first <= kLongestNumber ? Scalar::other : Scalar::none;
}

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
std::optional<PlainPayment> payment(PlainJson& json) {
    if (!json.take('{')) return std::nullopt;
    PlainPayment payment;
    std::optional<std::string> id;
    std::string key;
    std::string value;
    if (!json.take('}')) {
        do {
            if (!json.string(key) || !json.take(':')) return std::nullopt;
            std::optional<std::string>* member = memberOf(payment, id, key);
            if (json.next('"')) {
                if (!json.string(value)) return std::nullopt;
                if (member != nullptr) *member = value;
                continue;
            }
            const PlainJson::Scalar scalar = json.scalar();
            if (scalar == PlainJson::Scalar::none) return std::nullopt;
            if (member == nullptr) continue;
            // An id must be text, and only null reads as absent.
            if (member == &id || scalar != PlainJson::Scalar::null) return std::nullopt;
            member->reset();
        } while (json.take(','));
        if (!json.take('}')) return std::nullopt;
    }
    if (!id) return std::nullopt;
    payment.id = std::move(*id);
    return payment;
}

}  // namespace

std::optional<std::vector<PlainPayment>> plainPayments(std::string_view text) {
    PlainJson json(text);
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
    if (!json.atEnd()) return std::nullopt;
    return payments;
}

std::optional<std::vector<std::pair<std::string, std::string>>> plainTextPairs(std::string_view text) {
    PlainJson json(text);
    if (!json.take('[')) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!json.take(']')) {
        do {
            std::pair<std::string, std::string> pair;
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
