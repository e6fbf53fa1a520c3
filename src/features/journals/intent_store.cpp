/*
 * Keeps one text per key in a store whose entries are small, splitting a long text into parts that
 * the entry points to. Reading and writing both begin by clearing what an interrupted write left,
 * guided by the spare entry, then look at the entry to learn whether its text is whole or in
 * parts. A write puts down the spare, the parts and the entry in that order and removes the
 * replaced parts after that, so writing the entry is what switches from the old text to the new.
 * Calls for the same key must not overlap, because the tidying of one would take the unfinished
 * parts of another for leftovers.
 */
#include "features/journals/intent_store.h"

#include <algorithm>

#include "platform/secure_store.h"
#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"

namespace tovera {

namespace {

// An entry kept in parts holds "parts:<write id>:<count>", its parts are
// "<entry>.part.<write id>.<n>"; a journal's own text is JSON and never starts so.
constexpr std::string_view kPartsMark = "parts:";

std::string partName(const std::string& entry, const std::string& writeId, std::size_t index) {
    return entry + ".part." + writeId + "." + std::to_string(index);
}

// The names of the parts an entry's text points to; none for a text kept whole.
std::vector<std::string> partNames(const std::string& entry, const std::optional<std::string>& head) {
    if (!head || !head->starts_with(kPartsMark)) return {};
    // For "parts:ab:3" the rest is "ab:3", which gives the write id "ab" and the names
    // "<entry>.part.ab.0" to "<entry>.part.ab.2". The first colon ends the write id, so an id must
    // hold none.
    const std::string rest = head->substr(kPartsMark.size());
    const std::size_t colon = rest.find(':');
    const std::string count = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    // At most six digits keeps the count under a million, so std::stoul below can neither overflow
    // nor meet a sign or a blank.
    if (colon == std::string::npos || count.empty() || count.size() > 6 ||
        count.find_first_not_of("0123456789") != std::string::npos) {
        throw FormatException("Invalid journal parts");
    }
    std::vector<std::string> names;
    for (std::size_t index = 0; index < std::stoul(count); ++index) names.push_back(partName(entry, rest.substr(0, colon), index));
    return names;
}

std::string partsHead(const std::string& writeId, std::size_t count) {
    return std::string(kPartsMark) + writeId + ":" + std::to_string(count);
}

}  // namespace

std::vector<std::string> utf8Pieces(const std::string& text, std::size_t limit) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        // With limit 4, "abc€" is six bytes: the first end, 4, falls inside the euro sign and
        // backs off to 3, giving "abc" and then "€". Stopping at start + 1 keeps a piece from
        // becoming empty, so the loop moves on.
        std::size_t end = std::min(text.size(), start + limit);
        // Back off continuation bytes (10xxxxxx) so a character stays whole.
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

QCoro::Task<void> SecureHumanPaymentIntentStore::removeLeftParts(const std::string& entry) const {
    SecureStore& store = *store_;
    QCoro::Task<std::optional<std::string>> readingSpare = store.read(spareName(entry));
    const std::optional<std::string> spare = co_await std::move(readingSpare);
    // A finished write removes its spare entry, so without one there is nothing to clear.
    if (!spare) co_return;
    QCoro::Task<std::optional<std::string>> readingHead = store.read(entry);
    // The entry decides which parts live: the old ones if the write stopped before replacing it,
    // the new ones if it stopped later.
    const std::vector<std::string> kept = partNames(entry, co_await std::move(readingHead));
    std::size_t start = 0;
    while (start < spare->size()) {
        // The last line has no newline, so find gives npos and min turns that into the end of the
        // text.
        const std::size_t end = std::min(spare->find('\n', start), spare->size());
        for (const std::string& name : partNames(entry, spare->substr(start, end - start))) {
            if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
            QCoro::Task<void> removing = store.remove(name);
            co_await std::move(removing);
        }
        start = end + 1;
    }
    // The spare goes last: if a removal above fails, the names are still there for the next
    // attempt.
    QCoro::Task<void> removingSpare = store.remove(spareName(entry));
    co_await std::move(removingSpare);
}

QCoro::Task<std::optional<std::string>> SecureHumanPaymentIntentStore::read(std::string key) const {
    SecureStore& store = *store_;
    QCoro::Task<void> tidying = removeLeftParts(entryName(key));
    co_await std::move(tidying);
    QCoro::Task<std::optional<std::string>> reading = store.read(entryName(key));
    std::optional<std::string> head = co_await std::move(reading);
    const std::vector<std::string> names = partNames(entryName(key), head);
    // No names means either no entry or a text kept whole, and head is the right result for both.
    if (names.empty()) co_return head;
    std::string text;
    for (const std::string& name : names) {
        QCoro::Task<std::optional<std::string>> part = store.read(name);
        const std::optional<std::string> piece = co_await std::move(part);
        // A missing part fails the read, as joining the rest would pass off a shortened text as
        // the journal.
        if (!piece) throw FormatException("Missing journal part");
        text += *piece;
    }
    co_return text;
}

QCoro::Task<void> SecureHumanPaymentIntentStore::write(std::string key, std::string text) const {
    SecureStore& store = *store_;
    const std::string entry = entryName(key);
    QCoro::Task<void> tidying = removeLeftParts(entry);
    co_await std::move(tidying);
    QCoro::Task<std::optional<std::string>> reading = store.read(entry);
    const std::optional<std::string> old = co_await std::move(reading);
    const std::vector<std::string> replaced = partNames(entry, old);
    std::string head = std::move(text);
    // A short text that itself starts with the mark also goes into parts, or a later read would
    // take it for a list of parts.
    const bool inParts = head.size() > kWholeUpTo || head.starts_with(kPartsMark);
    const std::string writeId = inParts ? newId() : std::string();
    std::vector<std::string> pieces = inParts ? utf8Pieces(head, kWholeUpTo) : std::vector<std::string>{};
    // Until the old parts are gone, the spare entry names every part this
    // write may leave behind: the new ones while the entry still names the
    // old, the old ones once it names the new.
    const bool spares = inParts || !replaced.empty();
    if (spares) {
        // Replacing two parts of write a with three of write b notes "parts:a:2" and "parts:b:3"
        // on two lines; tidying then drops whichever the entry does not name.
        std::string spare = replaced.empty() ? std::string() : *old;
        if (inParts) spare += (spare.empty() ? "" : "\n") + partsHead(writeId, pieces.size());
        QCoro::Task<void> noting = store.write(spareName(entry), std::move(spare));
        co_await std::move(noting);
    }
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        QCoro::Task<void> writing = store.write(partName(entry, writeId, index), std::move(pieces[index]));
        co_await std::move(writing);
    }
    if (inParts) head = partsHead(writeId, pieces.size());
    // Until this write lands a read returns the old text, and afterwards the new one, whose parts
    // are all stored by now.
    QCoro::Task<void> writingHead = store.write(entry, std::move(head));
    co_await std::move(writingHead);
    for (const std::string& name : replaced) {
        QCoro::Task<void> removing = store.remove(name);
        co_await std::move(removing);
    }
    if (spares) {
        QCoro::Task<void> clearing = store.remove(spareName(entry));
        co_await std::move(clearing);
    }
}

}  // namespace tovera
