/*
 * Reads a barcode text as a GS1 element string or a plain code and compares it with lists of known
 * codes. ScannedCode::parse gathers readings through bracketedReading or plainReadings, keeps
 * those with a valid GTIN as candidates_, and derives batch, expiry and price from them; with no
 * candidate only text_ is set. A plain text without separators can be read in several ways, so
 * candidates_ may hold rival readings until withBatch narrows them. Matching starts from number(),
 * which prefers the GTIN to a digit text.
 */
#include "features/scanning/scanned_code.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "features/scanning/gs1_field.h"
#include "features/scanning/symbology_identifier.h"
#include "protocol/catalogue/gtin_rule.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr char kGroupSeparator = '\x1D';
constexpr std::size_t kGtinLength = 14;
// Enough readings of one ambiguous scan to offer every sensible batch.
constexpr std::size_t kReadingBound = 20;

using Readings = std::vector<Gs1Reading>;

// The GS1 AI encodable character set 82.
bool isGs1Character(char c) {
    if (isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    constexpr std::string_view symbols = "!\"%&'()*+,-./:;<=>?_";
    return symbols.find(c) != std::string_view::npos;
}

bool isGs1Text(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isGs1Character); }

// Where a variable-length value may end without a GS: before these AIs.
bool startsSplitAi(std::string_view text, std::size_t at) {
    static constexpr std::array<std::string_view, 7> ais{"01", "10", "11", "13", "15", "17", "21"};
    // Near the end substr yields fewer than two characters, which match no AI. A position past the
    // end would throw; the loop bound in plainReadings rules that out.
    const std::string_view two = text.substr(at, 2);
    return std::find(ais.begin(), ais.end(), two) != ais.end();
}

// The byte just past `count` UTF-16 code units from `at`, or none when the text is shorter.
std::optional<std::size_t> afterUnits(std::string_view text, std::size_t at, std::size_t count) {
    std::size_t units = 0;
    while (units < count) {
        if (at >= text.size()) return std::nullopt;
        const DecodedCodePoint point = decodeCodePoint(text, at);
        at += point.length;
        // Code points from 0x10000 up count as two UTF-16 units. One that straddles the count is
        // taken whole, so the result never falls inside a character.
        units += point.value >= 0x10000 ? 2 : 1;
    }
    return at;
}

// Takes the reading by value, so each branch of plainReadings extends its own copy and rival
// branches do not see each other's entries.
Gs1Reading with(Gs1Reading reading, const std::string& ai, std::string_view value) {
    reading.set(ai, std::string(value));
    return reading;
}

void append(Readings& into, Readings more) {
    into.insert(into.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Every way of reading the plain shape from `start` on that reads through to the end.
Readings plainReadings(std::string_view text, std::size_t start, const Gs1Reading& read) {
    std::size_t i = start;
    while (i < text.size() && text[i] == kGroupSeparator) ++i;
    const bool skippedSeparator = i > start;
    // Only here does a branch succeed by using up the text. Empty text, or separators alone, gives
    // no reading.
    if (i == text.size()) return read.empty() ? Readings{} : Readings{read};
    if (read.empty() && text.substr(i, 2) != "01") return {};
    const std::optional<Gs1Field> field = gs1FieldAt(text, i);
    if (!field) {
        // A GS after the batch ends the useful part; what follows is ignored.
        if (skippedSeparator && read.has("10")) return {read};
        return {};
    }
    // A repeated AI kills the branch, unlike in the bracketed shape. It also limits the recursion
    // depth, since every level must add a new AI.
    if (read.has(field->ai)) return {};
    i += field->ai.size();
    if (field->fixedLength) {
        // Only the length is tested here; whether the characters make sense is left to validGtin
        // and gs1Date.
        const std::optional<std::size_t> end = afterUnits(text, i, *field->fixedLength);
        if (!end) return {};
        return plainReadings(text, *end, with(read, field->ai, text.substr(i, *end - i)));
    }
    const std::size_t end = std::min(text.find(kGroupSeparator, i), text.size());
    Readings readings;
    // Starting at i + 1 keeps the value from being empty, and j + 2 < end leaves at least one
    // character after the two-digit AI. The bound stops further splits but not the whole-value
    // reading below.
    for (std::size_t j = i + 1; j + 2 < end && readings.size() < kReadingBound; ++j) {
        const std::string_view value = text.substr(i, j - i);
        if (startsSplitAi(text, j) && value.size() <= field->maxLength && isGs1Text(value)) {
            append(readings, plainReadings(text, j, with(read, field->ai, value)));
        }
    }
    // The value up to the separator or the end is tried last, so split readings come before it in
    // candidates_. An empty value fails isGs1Text and ends the branch.
    const std::string_view whole = text.substr(i, end - i);
    if (whole.size() <= field->maxLength && isGs1Text(whole)) {
        append(readings, plainReadings(text, end, with(read, field->ai, whole)));
    }
    return readings;
}

// "(AI)value" pairs; a value runs to the next "(" and loses its GS characters.
// A repeated AI keeps its first place and takes the later value, found through
// an index so that the read stays linear in the number of AIs.
std::optional<Gs1Reading> bracketedReading(std::string_view text) {
    std::vector<Gs1Reading::Entry> entries;
    std::unordered_map<std::string, std::size_t> places;
    std::size_t at = text.find('(');
    while (at != std::string_view::npos) {
        // The scan stops after five digits, enough to tell that an AI is longer than the four
        // allowed.
        std::size_t close = at + 1;
        while (close < text.size() && close - at <= 5 && isAsciiDigit(text[close])) ++close;
        const std::size_t digits = close - at - 1;
        if (close < text.size() && text[close] == ')' && digits >= 2 && digits <= 4) {
            const std::size_t valueStart = close + 1;
            const std::size_t next = std::min(text.find('(', valueStart), text.size());
            std::string value(text.substr(valueStart, next - valueStart));
            std::erase(value, kGroupSeparator);
            const auto [place, added] = places.try_emplace(std::string(text.substr(at + 1, digits)), entries.size());
            if (added) {
                entries.emplace_back(place->first, std::move(value));
            } else {
                entries[place->second].second = std::move(value);
            }
            at = next == text.size() ? std::string_view::npos : next;
        } else {
            // Not an AI, so the text up to the next "(" is dropped: "(10)A(B)(17)251231" gives
            // batch "A" and AI 17, and "B)" is lost.
            at = text.find('(', at + 1);
        }
    }
    if (entries.empty()) return std::nullopt;
    return Gs1Reading(std::move(entries));
}

bool validGtin(const std::string* value) {
    // The length is tested apart from the check digit because matchesItem puts shorter numbers to
    // gtinCheckDigitValid as well.
    return value != nullptr && value->size() == kGtinLength && gtinCheckDigitValid(*value);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int lastDayOf(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must be 1 to 12; gs1Date checks that before calling.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::string twoDigits(int value) { return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)}; }

// YYMMDD of the years 2000 to 2099; day 00 is the month's last day.
std::optional<std::string> gs1Date(const std::string* value) {
    if (value == nullptr || value->size() != 6 || !isAsciiDigits(*value)) return std::nullopt;
    const int year = 2000 + asciiDigitsValue(value->substr(0, 2));
    const int month = asciiDigitsValue(value->substr(2, 2));
    if (month < 1 || month > 12) return std::nullopt;
    const int last = lastDayOf(year, month);
    const int written = asciiDigitsValue(value->substr(4, 2));
    // "240200" becomes 2024-02-29 because 2024 is a leap year, while "250230" is refused below, as
    // that February ends on the 28th.
    const int day = written == 0 ? last : written;
    if (day > last) return std::nullopt;
    return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

// The amount payable: the first AI of the first family present decides.
std::optional<std::string> gs1Price(const Gs1Reading& reading) {
    struct Family {
        std::string_view prefix;
        bool currency;
    };
    static constexpr std::array<Family, 4> families{
        Family{"392", false}, Family{"390", false}, Family{"393", true}, Family{"391", true}};
    // Families form the outer loop, so their order beats the order in the text: a 392n entry wins
    // even when a 391n entry was read before it.
    for (const Family& family : families) {
        for (const auto& [ai, value] : reading.entries()) {
            if (ai.size() != 4 || !ai.starts_with(family.prefix)) continue;
            std::string_view amount = value;
            if (family.currency) {
                // Three characters of currency and at least one digit are needed. A malformed
                // amount ends the search with no price instead of trying the next family.
                if (amount.size() < 4) return std::nullopt;
                amount.remove_prefix(3);
            }
            if (amount.size() > 15 || !isAsciiDigits(amount)) return std::nullopt;
            // The AI's last digit is the number of decimals: "3932" with "978001250" drops "978",
            // splits "001250" into "0012" and "50", and gives "12.50".
            const std::size_t decimals = static_cast<std::size_t>(ai.back() - '0');
            std::string digits(amount);
            // Padding guarantees a digit before the point: "5" with two decimals becomes "005" and
            // then "0.05".
            if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
            std::string whole = digits.substr(0, digits.size() - decimals);
            // For a whole part of zeros the search finds nothing, and the size - 1 limit keeps one
            // "0".
            whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
            if (decimals == 0) return whole;
            return whole + "." + digits.substr(digits.size() - decimals);
        }
    }
    return std::nullopt;
}

std::optional<std::string> copyOf(const std::string* value) {
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Trimmed, leading zeros removed ("000" becomes empty).
std::string withoutLeadingZeros(std::string_view code) {
    const std::string_view trimmed = trimWhiteSpace(code);
    return std::string(trimmed.substr(std::min(trimmed.find_first_not_of('0'), trimmed.size())));
}

}  // namespace

// The pointer leads into entries_, so it must not be used after set() appends an entry or the
// reading is gone.
const std::string* Gs1Reading::find(std::string_view ai) const {
    for (const auto& [key, value] : entries_) {
        if (key == ai) return &value;
    }
    return nullptr;
}

void Gs1Reading::set(std::string ai, std::string value) {
    for (auto& [key, held] : entries_) {
        if (key == ai) {
            held = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(ai), std::move(value));
}

ScannedCode ScannedCode::parse(std::string_view input) {
    ScannedCode code;
    const std::string_view text = withoutSymbologyIdentifier(trimWhiteSpace(input));
    code.text_ = std::string(text);

    // text_ is already set, so an overlong text can still match a code exactly. The size counts
    // bytes, so non-ASCII text reaches the limit with fewer characters.
    if (text.size() > kMostGs1Characters) return code;

    Readings readings;
    if (text.starts_with('(')) {
        if (auto reading = bracketedReading(text)) readings.push_back(std::move(*reading));
    } else {
        readings = plainReadings(text, 0, {});
    }
    for (Gs1Reading& reading : readings) {
        if (validGtin(reading.find("01"))) code.candidates_.push_back(std::move(reading));
    }
    // Everything below calls candidates_.front() or points into the list, so it needs at least one
    // candidate.
    if (code.candidates_.empty()) return code;

    for (const Gs1Reading& candidate : code.candidates_) {
        const std::string* batch = candidate.find("10");
        if (batch && std::find(code.batches_.begin(), code.batches_.end(), *batch) == code.batches_.end()) {
            code.batches_.push_back(*batch);
        }
    }
    // The stable sort keeps batches of equal length in reading order, which makes the preferred
    // one predictable.
    std::stable_sort(code.batches_.begin(), code.batches_.end(), [](const std::string& a, const std::string& b) {
        return utf16Length(a) < utf16Length(b);
    });

    // The preferred reading is the first with the shortest batch, or simply the first when no
    // candidate has a batch. The pointer stays valid because candidates_ is not changed from here
    // on.
    const Gs1Reading* preferred = &code.candidates_.front();
    if (!code.batches_.empty()) {
        for (const Gs1Reading& candidate : code.candidates_) {
            const std::string* batch = candidate.find("10");
            if (batch && *batch == code.batches_.front()) {
                preferred = &candidate;
                break;
            }
        }
        code.batch_ = code.batches_.front();
    }

    // The outer optional is empty when candidates disagree, the inner one when they all lack the
    // AI. With the batches "AB" and "AB17251231" only one reading has AI 17, so expiry stays
    // unset.
    const auto agreed = [&](std::string_view ai) -> std::optional<std::optional<std::string>> {
        const std::optional<std::string> first = copyOf(code.candidates_.front().find(ai));
        for (const Gs1Reading& candidate : code.candidates_) {
            if (copyOf(candidate.find(ai)) != first) return std::nullopt;
        }
        return first;
    };
    if (const auto gtin = agreed("01")) code.gtin_ = *gtin;
    if (const auto expiry = agreed("17")) code.expiry_ = gs1Date(expiry->has_value() ? &**expiry : nullptr);
    // Unlike the GTIN and expiry, the price needs no agreement and follows the preferred reading.
    code.price_ = gs1Price(*preferred);
    return code;
}

ScannedCode ScannedCode::withBatch(std::string_view batch) const {
    std::vector<Gs1Reading> remaining;
    for (const Gs1Reading& candidate : candidates_) {
        const std::string* value = candidate.find("10");
        if (value && *value == batch) remaining.push_back(candidate);
    }
    if (remaining.empty()) return *this;
    ScannedCode narrowed;
    narrowed.text_ = text_;
    narrowed.gtin_ = gtin_;
    // Once the batch is chosen, expiry and price come from the first remaining candidate without
    // an agreement check. Choosing "AB" in the case above brings out 2025-12-31.
    narrowed.expiry_ = gs1Date(remaining.front().find("17"));
    narrowed.price_ = gs1Price(remaining.front());
    narrowed.batch_ = std::string(batch);
    narrowed.batches_ = {std::string(batch)};
    narrowed.candidates_ = std::move(remaining);
    return narrowed;
}

std::optional<std::string> ScannedCode::number() const {
    if (gtin_) return gtin_;
    if (text_.size() >= 8 && text_.size() <= kGtinLength && isAsciiDigits(text_)) return text_;
    return std::nullopt;
}

bool ScannedCode::matchesExactly(const std::vector<std::string>& codes) const {
    const std::optional<std::string> scanned = number();
    const std::optional<std::string> scannedDigits =
        scanned ? std::optional<std::string>(withoutLeadingZeros(*scanned)) : std::nullopt;
    return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
        const std::string_view trimmed = trimWhiteSpace(code);
        // Comparing the text itself first lets codes with letters match, for which number() may
        // give nothing.
        if (trimmed == text_) return true;
        // A scanned "0012345678" matches a listed "12345678", since both sides lose their leading
        // zeros.
        return scannedDigits && isAsciiDigits(trimmed) && withoutLeadingZeros(trimmed) == *scannedDigits;
    });
}

bool ScannedCode::matchesItem(const std::vector<std::string>& codes) const {
    const std::optional<std::string> scanned = number();
    if (!scanned || !gtinCheckDigitValid(*scanned)) return false;
    // number() returns at most 14 digits, which keeps this unsigned subtraction from wrapping.
    const std::string padded = std::string(kGtinLength - scanned->size(), '0') + *scanned;
    std::unordered_set<std::string> forms;
    // The forms are stored without leading zeros, so each listed code needs one lookup in the same
    // normal form.
    for (const std::string& form : gtinItemForms(padded)) forms.insert(withoutLeadingZeros(form));
    return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
        const std::string_view trimmed = trimWhiteSpace(code);
        return isAsciiDigits(trimmed) && forms.contains(withoutLeadingZeros(trimmed));
    });
}

bool ScannedCode::matches(const std::vector<std::string>& codes) const {
    // An exact match returns at once and spares building the set of item forms.
    return matchesExactly(codes) || matchesItem(codes);
}

}  // namespace tovera
