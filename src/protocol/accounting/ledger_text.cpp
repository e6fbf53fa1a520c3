/*
 * Fills a LedgerPage from parse events instead of from a finished Json value. key() matches each
 * key against the innermost open container to find a slot and resets that slot; the next event
 * stores a value in it or opens a container, and either way no slot stays pending. The page starts
 * with the defaults of an empty object, so keys that never come need no handling. A wrong type
 * under "lines" is only noted during the parse; take() turns the note into a TypeError, so
 * fromText calls it after the last event.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/accounting/ledger.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// Reads the page's members as they are parsed, each member as fromJson reads
// it: a key given twice counts once, with its last value, so every key first
// puts its member back to what fromJson gives when the key is missing.
class LedgerEvents final : public JsonEvents {
public:
    // Ends the object's use, since the page is moved out. The check waits until now because a
    // later "lines" key can still replace a bad one: "lines": 5 followed by "lines": [] decodes,
    // while the reverse order throws.
    LedgerPage take() {
        if (linesOfAnotherType_) throw TypeError("Expected list or null lines");
        return std::move(page_);
    }

    // Does not go through scalar(), which would flag a null under "lines". key() has already reset
    // the member, so null reads as if the key were missing.
    bool null() override {
        slot_ = Slot::none;
        return true;
    }
    bool boolean(bool value) override {
        if (slot_ == Slot::includeSubAccounts && !value) page_.includeSubAccounts = false;
        return scalar();
    }
    bool number_integer(number_integer_t value) override { return number(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return number(Json(value)); }
    bool string(string_t& value) override {
        // At most one of the two lookups finds a member. A text under a number, an object or an
        // unknown key finds neither and is dropped, so the member keeps its default.
        if (std::string* text = textOf(slot_)) {
            *text = std::move(value);
        } else if (std::optional<std::string>* optional = optionalTextOf(slot_)) {
            *optional = std::move(value);
        }
        return scalar();
    }
    bool binary(binary_t&) override { return scalar(); }

    bool start_object(std::size_t) override {
        Place place = Place::other;
        if (places_.empty()) {
            place = Place::page;
        } else if (places_.back() == Place::lines) {
            // The line is appended before any of its keys arrive, because line() refers to the
            // last one. Even an empty object therefore adds a line.
            page_.lines.emplace_back();
            place = Place::line;
        } else if (slot_ == Slot::account) {
            place = Place::account;
        } else if (slot_ == Slot::totals) {
            // key() put back the amounts of a page without totals; an object that is there starts
            // from empty texts instead, so {"debit": "5"} leaves credit empty.
            page_.debit.clear();
            page_.credit.clear();
            place = Place::totals;
        } else if (slot_ == Slot::contact) {
            place = Place::contact;
        }
        // An object under "lines" is noted here because open() clears slot_ without passing
        // through scalar(). Elements of the list do not trip this, as slot_ is none for them.
        linesOfAnotherType_ = linesOfAnotherType_ || slot_ == Slot::lines;
        return open(place);
    }
    bool start_array(std::size_t) override {
        return open(slot_ == Slot::lines ? Place::lines : Place::other);
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        slot_ = slotOf(places_.back(), key);
        clear(slot_);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Place { page, account, totals, lines, line, contact, other };
    enum class Slot {
        none, account, code, name, nameAr, includeSubAccounts, from, to, opening, closing, totals, debit, credit,
        total, page, pageSize, lines, entryId, number, entryDate, sourceType, narration, memo, contact, contactName,
        lineDebit, lineCredit, balance
    };

    static Slot slotOf(Place place, std::string_view key) {
        struct Named {
            Place place;
            std::string_view key;
            Slot slot;
        };
        // The place is part of the match because keys repeat: "debit" is a total under totals and
        // an amount of one line under a line, and "name" belongs to the account or to the contact.
        // A key in the wrong place gives Slot::none and its value is ignored.
        static constexpr Named named[] = {
            {Place::line, "entryId", Slot::entryId},       {Place::line, "number", Slot::number},
            {Place::line, "entryDate", Slot::entryDate},   {Place::line, "sourceType", Slot::sourceType},
            {Place::line, "narration", Slot::narration},   {Place::line, "memo", Slot::memo},
            {Place::line, "contact", Slot::contact},       {Place::line, "debit", Slot::lineDebit},
            {Place::line, "credit", Slot::lineCredit},     {Place::line, "balance", Slot::balance},
            {Place::contact, "name", Slot::contactName},   {Place::page, "account", Slot::account},
            {Place::page, "from", Slot::from},             {Place::page, "to", Slot::to},
            {Place::page, "opening", Slot::opening},       {Place::page, "closing", Slot::closing},
            {Place::page, "totals", Slot::totals},         {Place::page, "total", Slot::total},
            {Place::page, "page", Slot::page},             {Place::page, "pageSize", Slot::pageSize},
            {Place::page, "lines", Slot::lines},           {Place::account, "code", Slot::code},
            {Place::account, "name", Slot::name},          {Place::account, "nameAr", Slot::nameAr},
            {Place::account, "includeSubAccounts", Slot::includeSubAccounts},
            {Place::totals, "debit", Slot::debit},         {Place::totals, "credit", Slot::credit},
        };
        for (const Named& each : named) {
            if (each.place == place && each.key == key) return each.slot;
        }
        return Slot::none;
    }

    // Valid only for slots of Place::line and Place::contact, which lie inside an object for which
    // start_object appended a line.
    LedgerLine& line() { return page_.lines.back(); }

    std::string* textOf(Slot slot) {
        switch (slot) {
            case Slot::code: return &page_.code;
            case Slot::name: return &page_.name;
            case Slot::from: return &page_.from;
            case Slot::to: return &page_.to;
            case Slot::opening: return &page_.opening;
            case Slot::closing: return &page_.closing;
            case Slot::debit: return &page_.debit;
            case Slot::credit: return &page_.credit;
            case Slot::entryId: return &line().entryId;
            case Slot::number: return &line().number;
            case Slot::entryDate: return &line().entryDate;
            case Slot::sourceType: return &line().sourceType;
            case Slot::lineDebit: return &line().debit;
            case Slot::lineCredit: return &line().credit;
            case Slot::balance: return &line().balance;
            default: return nullptr;
        }
    }

    std::optional<std::string>* optionalTextOf(Slot slot) {
        switch (slot) {
            case Slot::nameAr: return &page_.nameAr;
            case Slot::narration: return &line().narration;
            case Slot::memo: return &line().memo;
            case Slot::contactName: return &line().contactName;
            default: return nullptr;
        }
    }

    std::int64_t* wholeOf(Slot slot) {
        switch (slot) {
            case Slot::total: return &page_.total;
            case Slot::page: return &page_.page;
            case Slot::pageSize: return &page_.pageSize;
            default: return nullptr;
        }
    }

    // The member as fromJson reads it when its key is missing.
    void clear(Slot slot) {
        // Built once, on first use, from fromJson itself, so these defaults follow any change made
        // there.
        static const LedgerPage missing = LedgerPage::fromJson(Json::object());
        if (std::string* text = textOf(slot)) {
            text->clear();
        } else if (std::optional<std::string>* optional = optionalTextOf(slot)) {
            optional->reset();
        } else if (std::int64_t* whole = wholeOf(slot)) {
            *whole = slot == Slot::total ? missing.total : slot == Slot::page ? missing.page : missing.pageSize;
        } else if (slot == Slot::account) {
            // All four go back, so a second "account" does not merge with the first: {"code":
            // "11"} then {"name": "Cash"} ends with an empty code.
            page_.code.clear();
            page_.name.clear();
            page_.nameAr.reset();
            page_.includeSubAccounts = missing.includeSubAccounts;
        } else if (slot == Slot::contact) {
            line().contactName.reset();
        } else if (slot == Slot::includeSubAccounts) {
            page_.includeSubAccounts = missing.includeSubAccounts;
        } else if (slot == Slot::totals) {
            page_.debit = missing.debit;
            page_.credit = missing.credit;
        } else if (slot == Slot::lines) {
            page_.lines.clear();
            linesOfAnotherType_ = false;
        }
    }

    bool number(const Json& value) {
        if (std::int64_t* whole = wholeOf(slot_)) *whole = optionalWhole(value).value_or(*whole);
        return scalar();
    }

    // A value that is neither null nor a list under "lines" fails the decode once the text is read.
    bool scalar() {
        // Must run before slot_ is reset, which loses the key the value belongs to.
        linesOfAnotherType_ = linesOfAnotherType_ || slot_ == Slot::lines;
        slot_ = Slot::none;
        return true;
    }

    bool open(Place place) {
        places_.push_back(place);
        // Dropped so that scalars in a list are not taken for the value of the key that holds the
        // list: "code": ["11"] leaves code empty.
        slot_ = Slot::none;
        return true;
    }

    bool close() {
        places_.pop_back();
        slot_ = Slot::none;
        return true;
    }

    LedgerPage page_ = LedgerPage::fromJson(Json::object());
    // Open containers, innermost last: at a contact's name it holds page, lines, line, contact.
    // Empty only before the root opens and after it closes.
    std::vector<Place> places_;
    Slot slot_ = Slot::none;
    bool linesOfAnotherType_ = false;
};

}  // namespace

LedgerPage LedgerPage::fromText(std::string_view text) {
    LedgerEvents events;
    readJsonEvents(text, events);
    return events.take();
}

}  // namespace tovera
