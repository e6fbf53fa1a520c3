#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovera {

// One reading of a GS1 element string: application identifiers ("01", "10",
// "3922") with their values, in the order they were read, each AI once.
class Gs1Reading {
public:
    using Entry = std::pair<std::string, std::string>;

    Gs1Reading() = default;
    // Entries whose AIs are all distinct, in their order.
    explicit Gs1Reading(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }
    const std::string* find(std::string_view ai) const;
    bool has(std::string_view ai) const { return find(ai) != nullptr; }
    // A new AI goes to the end; a known one keeps its place and takes the value.
    void set(std::string ai, std::string value);

    friend bool operator==(const Gs1Reading&, const Gs1Reading&) = default;

private:
    std::vector<Entry> entries_;
};

// A scanned or typed barcode text, parsed: GS1 element strings (bracketed
// "(01)…(10)…" or plain with GS after variable-length values) or a plain code.
// Texts are UTF-8.
class ScannedCode {
public:
    // Never fails: a text that is no GS1 element string is a plain code, and so
    // is one longer than kMostGs1Characters.
    static ScannedCode parse(std::string_view input);

    // The most characters of a GS1 element string a scan is read for: a Data
    // Matrix, the largest symbol read, holds at most 3,116 digits. A keyboard
    // wedge sends text of any length.
    static constexpr std::size_t kMostGs1Characters = 3116;

    // Every complete reading whose AI 01 holds a valid GTIN; empty for a plain code.
    const std::vector<Gs1Reading>& candidates() const noexcept { return candidates_; }
    // Trimmed, without an AIM symbology identifier; GS characters stay.
    const std::string& text() const noexcept { return text_; }
    // The 14-digit GTIN when all candidates carry the same one.
    const std::optional<std::string>& gtin() const noexcept { return gtin_; }
    // "YYYY-MM-DD" of AI 17 when all candidates agree on it.
    const std::optional<std::string>& expiry() const noexcept { return expiry_; }
    // AI 10 of the preferred reading.
    const std::optional<std::string>& batch() const noexcept { return batch_; }
    // The amount payable of the preferred reading as decimal text.
    const std::optional<std::string>& price() const noexcept { return price_; }
    // The distinct AI 10 values of all candidates, shortest first.
    const std::vector<std::string>& batches() const noexcept { return batches_; }

    // At most one batch reading.
    bool batchSure() const noexcept { return batches_.size() <= 1; }

    // Narrowed to the candidates read with this batch; unchanged when none is.
    ScannedCode withBatch(std::string_view batch) const;

    // A code equal to the text, or (digit codes) to the scanned number with
    // leading zeros ignored.
    bool matchesExactly(const std::vector<std::string>& codes) const;
    // Exactly, else at another packaging level of the same item.
    bool matches(const std::vector<std::string>& codes) const;

    // The items whose codes match exactly, in order; only when there are none,
    // those that match at another packaging level.
    template <typename Item, typename CodesOf>
    std::vector<Item> pick(const std::vector<Item>& items, CodesOf codesOf) const {
        std::vector<Item> exact;
        for (const Item& item : items) {
            if (matchesExactly(codesOf(item))) exact.push_back(item);
        }
        if (!exact.empty()) return exact;
        std::vector<Item> sameItem;
        for (const Item& item : items) {
            if (matchesItem(codesOf(item))) sameItem.push_back(item);
        }
        return sameItem;
    }

private:
    ScannedCode() = default;

    // The GTIN, else a text of 8 to 14 digits.
    std::optional<std::string> number() const;
    bool matchesItem(const std::vector<std::string>& codes) const;

    std::vector<Gs1Reading> candidates_;
    std::string text_;
    std::optional<std::string> gtin_;
    std::optional<std::string> expiry_;
    std::optional<std::string> batch_;
    std::optional<std::string> price_;
    std::vector<std::string> batches_;
};

}  // namespace tovera
