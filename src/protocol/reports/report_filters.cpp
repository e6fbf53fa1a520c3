/*
 * Checks what a user chose for a report and writes it as query text. The ReportFilters constructor
 * does all the validation, and query relies on it, above all on there being at least one branch.
 * query then decides by report which parameters apply, encodes the free values and hands them to
 * QueryText, which only joins them. The section key and resource name come from a single table,
 * factsOf.
 */
#include "protocol/reports/report_filters.h"

#include "protocol/core/business_days.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

struct ReportFacts {
    std::string_view sectionKey;
    std::string_view resource;
};

// The views point to string literals, which live as long as the program, so returning them is
// sound. A UserReport value without a case here ends in the throw, so a new report needs its own
// case.
ReportFacts factsOf(UserReport report) {
    switch (report) {
        case UserReport::sales: return {"report_sales", "sales"};
        case UserReport::profitability: return {"report_profitability", "profitability"};
        case UserReport::transfers: return {"report_transfers", "stock-transfers"};
        case UserReport::receiving: return {"report_receiving", "receiving"};
        case UserReport::expiration: return {"report_expiration", "expiration"};
        case UserReport::lotDiscounts: return {"report_lot_discounts", "lot-discounts"};
        case UserReport::loyalty: return {"report_loyalty", "loyalty"};
    }
    throw ArgumentError("Unknown report");
}

// Compares explicit ASCII ranges instead of calling isalnum, whose answer depends on the locale.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// A value cannot add or end a parameter: everything but the unreserved characters is escaped.
std::string percentEncoded(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        // char may be signed. Without the cast, a byte above 0x7F could be negative and give a
        // negative index into kHex. Each byte is escaped by itself, so "a&b" becomes "a%26b" and
        // the UTF-8 bytes C3 A9 become "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

class QueryText {
public:
    // Writes name and value as they are, so the caller must have encoded the value already.
    void add(std::string_view name, std::string_view encodedValue) {
        if (!text_.empty()) {
            text_ += '&';
        }
        text_ += name;
        text_ += '=';
        text_ += encodedValue;
    }
    // Moves the text out, so call it last.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace

std::string_view wireText(ReceivingSource source) {
    return source == ReceivingSource::transfer ? "TRANSFER" : "SUPPLIER";
}

std::string_view sectionKey(UserReport report) { return factsOf(report).sectionKey; }

std::string_view reportResource(UserReport report) { return factsOf(report).resource; }

ReportFilters::ReportFilters(std::vector<std::string> branchIds, std::string from, std::string to,
                             std::optional<std::string> category, std::optional<std::string> supplierId,
                             ReceivingSource source)
    : branchIds_(std::move(branchIds)),
      from_(std::move(from)),
      to_(std::move(to)),
      category_(std::move(category)),
      supplierId_(std::move(supplierId)),
      source_(source) {
    // The parameters have been moved from by now, so the checks must read the members.
    for (const std::string& id : branchIds_) {
        requireUuidId(id);
    }
    calendarDate(from_);
    calendarDate(to_);
    // This compares text, which matches date order for fixed-width, year-first days: "2024-02-09"
    // sorts before "2024-02-10". Equal days pass as a one-day period.
    if (to_ < from_) {
        throw FormatException("A period ends on or after its first day");
    }
    if (branchIds_.empty()) {
        throw FormatException("Choose a branch");
    }
}

std::string ReportFilters::query(UserReport report, std::string_view pharmacyId,
                                 const std::optional<std::string>& productId) const {
    QueryText query;
    query.add("pharmacy_id", percentEncoded(pharmacyId));
    // These three reports are asked for a single branch: the first one chosen is sent and further
    // ones are left out. front() needs the non-empty list that the constructor guarantees.
    if (report == UserReport::transfers || report == UserReport::receiving || report == UserReport::lotDiscounts) {
        query.add("branch_id", percentEncoded(branchIds_.front()));
    } else {
        std::string joined;
        for (const std::string& id : branchIds_) {
            // The comma is added outside percentEncoded and stays literal, giving "id1,id2";
            // passing the joined text through the encoder would turn it into "%2C".
            joined += joined.empty() ? "" : ",";
            joined += percentEncoded(id);
        }
        query.add("branch_ids", joined);
    }
    if (report == UserReport::receiving) {
        query.add("source", wireText(source_));
    }
    // A chosen category is silently left out for the two reports excluded here, just as a supplier
    // is for all but receiving. The same filters can therefore serve several reports.
    if (category_ && report != UserReport::sales && report != UserReport::transfers) {
        query.add("category", percentEncoded(*category_));
    }
    if (supplierId_ && report == UserReport::receiving) {
        query.add("supplier_id", percentEncoded(*supplierId_));
    }
    if (productId) {
        query.add("product_id", percentEncoded(*productId));
    }
    // The expiration request carries no period, although the constructor still demands a valid
    // one.
    if (report != UserReport::expiration) {
        query.add("from", percentEncoded(from_));
        query.add("to", percentEncoded(to_));
    }
    return query.take();
}

}  // namespace tovera
