/*
 * Keeps payout requests in a stored document per login scope and drives them towards an answer. A
 * public call takes a turn from the queue, holds it until the coroutine ends and loads the
 * document; `send` and `settle` then let `settleKept` work through older requests before the
 * document is written or given back. A new request is written before its sender runs, so an
 * interrupted try leaves an entry that a later call can look up or send again under the same id.
 * Entries are decoded through `PayoutRequest::fromJson` whenever they are loaded.
 */
#include "features/journals/payout_intents.h"

#include <algorithm>

#include "features/journals/journal_requests.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/members.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

namespace {

const char* const kEntries = "payouts";
constexpr char kDiffers[] = "Original payout request differs";

// An unset field leaves no key at all, and `optionalText` reads a missing key back as unset, so a
// round trip keeps unset apart from empty text.
void putWhenGiven(Json& entry, const char* key, const std::optional<std::string>& value) {
    if (value) entry[key] = *value;
}

std::optional<std::string> optionalText(const Json& entry, const char* key) {
    const Json* value = findMember(entry, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) throw FormatException(kDiffers);
    return value->get<std::string>();
}

// Whether the branch's payouts list the request; a list that cannot be read
// proves nothing.
QCoro::Task<bool> listed(PayoutRequest request, HumanPayoutIntents::List list) {
    // The catch covers both the call to `list` and the wait for its result. A failed lookup
    // therefore counts as not listed, and `settleKept` goes on to send the request again under its
    // own id.
    try {
        QCoro::Task<std::vector<Json>> reading = list(request.branchId);
        const std::vector<Json> payouts = co_await std::move(reading);
        co_return std::any_of(payouts.begin(), payouts.end(), [&](const Json& payout) {
            const Json* id = findMember(payout, "id");
            return id != nullptr && id->is_string() && sameIdText(id->get<std::string>(), request.requestId);
        });
    } catch (...) {
        co_return false;
    }
}

}  // namespace

// The key names must match those `fromJson` reads, or entries already kept could no longer be
// loaded.
Json PayoutRequest::toJson() const {
    Json entry = {{"kind", kind}, {"branch_id", branchId}, {"request_id", requestId}, {"amount", amount}};
    putWhenGiven(entry, "category_id", categoryId);
    putWhenGiven(entry, "reason", reason);
    putWhenGiven(entry, "shift_id", shiftId);
    return entry;
}

PayoutRequest PayoutRequest::fromJson(const Json& entry) {
    if (!entry.is_object()) throw FormatException(kDiffers);
    PayoutRequest request;
    const std::optional<std::string> kind = optionalText(entry, "kind");
    // A missing kind is an empty optional, which equals neither constant, so it throws here and
    // the dereference below has a value.
    if (kind != std::optional<std::string>(kDraw) && kind != std::optional<std::string>(kShort)) {
        throw FormatException(kDiffers);
    }
    request.kind = *kind;
    // Pairs each required key with the member it fills. A missing key throws instead of leaving an
    // empty string, and the amount stays text, so "50.00" goes out again as "50.00".
    for (const auto& [key, field] : {std::pair{"branch_id", &request.branchId}, std::pair{"request_id", &request.requestId},
                                     std::pair{"amount", &request.amount}}) {
        const std::optional<std::string> value = optionalText(entry, key);
        if (!value) throw FormatException(kDiffers);
        *field = *value;
    }
    requireUuidId(request.branchId);
    requireUuidId(request.requestId);
    request.categoryId = optionalText(entry, "category_id");
    request.reason = optionalText(entry, "reason");
    request.shiftId = optionalText(entry, "shift_id");
    return request;
}

struct HumanPayoutIntents::Document {
    std::string key;
    Json json;

    Json& payouts() { return json[kEntries]; }

    // Returns decoded copies, which lets `settleKept` drop entries from the JSON while it walks
    // the result.
    std::vector<PayoutRequest> requests() {
        std::vector<PayoutRequest> kept;
        for (const Json& entry : payouts()) kept.push_back(PayoutRequest::fromJson(entry));
        return kept;
    }

    std::optional<std::size_t> indexOf(const std::string& requestId) { return requestIndex(payouts(), requestId); }
    bool drop(const std::string& requestId) { return dropRequest(payouts(), requestId); }
};

HumanPayoutIntents::HumanPayoutIntents(SecureStore& store, std::string origin)
    : documents_(store, kJournal, JournalShape{.entries = kEntries, .current = false}), origin_(std::move(origin)) {}

QCoro::Task<HumanPayoutIntents::Document> HumanPayoutIntents::load(HumanLoginResponse login) {
    Json scope = journalScope(origin_, login);
    // The key has to be computed before `scope` is moved into the read.
    Document document{"payouts." + journalKey(scope), Json::object()};
    QCoro::Task<Json> reading =
        documents_.read(document.key, std::move(scope), "Foreign payout journal", [](const Json& json) {
            // Decoded only for the exceptions; the result is discarded.
            for (const Json& entry : json.at(kEntries)) PayoutRequest::fromJson(entry);
        });
    document.json = co_await std::move(reading);
    co_return document;
}

QCoro::Task<std::vector<PayoutRequest>> HumanPayoutIntents::pending(HumanLoginResponse login) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(std::move(login));
    Document document = co_await std::move(reading);
    // Copied out first, because the next line moves the JSON away.
    std::vector<PayoutRequest> kept = document.requests();
    documents_.giveBack(document.key, std::move(document.json));
    co_return kept;
}

// Asks the list first and sends only what is not listed. With A, B and C kept, A listed and B's
// try unanswered, A is dropped, B and C stay, and B's failure is rethrown. A true result means the
// caller still has to write the document.
QCoro::Task<bool> HumanPayoutIntents::settleKept(Document& document, std::function<bool(const PayoutRequest&)> picked,
                                                 List list, Send sender) {
    bool changed = false;
    std::exception_ptr inDoubt;
    for (const PayoutRequest& request : document.requests()) {
        if (!picked(request)) continue;
        QCoro::Task<bool> looking = listed(request, list);
        bool settled = co_await std::move(looking);
        if (!settled) {
            QCoro::Task<RequestTry> trying = tryOnce(request, sender);
            const RequestTry tried = co_await std::move(trying);
            settled = tried.answered;
            if (!settled) inDoubt = tried.failure;
        }
        if (!settled) break;
        changed = document.drop(request.requestId) || changed;
    }
    // The exception skips the caller's own write or give-back, so the document is finished here,
    // with earlier drops stored.
    if (inDoubt) {
        if (changed) {
            QCoro::Task<void> keeping = documents_.write(document.key, document.json);
            co_await std::move(keeping);
        } else {
            documents_.giveBack(document.key, document.json);
        }
        std::rethrow_exception(inDoubt);
    }
    co_return changed;
}

QCoro::Task<Json> HumanPayoutIntents::send(HumanLoginResponse login, PayoutRequest request, List list, Send sender) {
    requireUuidId(request.branchId);
    requireUuidId(request.requestId);
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(std::move(login));
    Document document = co_await std::move(reading);
    // Copied because `request` may be replaced by the kept one and is moved into the try, while
    // the id is needed afterwards.
    const std::string kind = request.kind;
    const std::string requestId = request.requestId;
    // The request's own id is left out, as it is sent below. Sending DRAW r2 while DRAW r1 and
    // SHORT s1 are kept settles r1 only.
    QCoro::Task<bool> settling = settleKept(
        document,
        [&](const PayoutRequest& kept) { return kept.kind == kind && !sameIdText(kept.requestId, requestId); },
        list, sender);
    // The result can be ignored, since the write before sending stores the drops as well.
    co_await std::move(settling);
    if (const std::optional<std::size_t> index = document.indexOf(requestId)) {
        // The kept values win: an id kept with amount "50.00" goes out with that amount even if
        // this call says "60.00".
        request = PayoutRequest::fromJson(document.payouts().at(*index));
    } else {
        document.payouts().push_back(request.toJson());
    }
    QCoro::Task<Json> keeping = documents_.writeAndHold(document.key, document.json);
    document.json = co_await std::move(keeping);
    QCoro::Task<RequestTry> trying = tryOnce(std::move(request), std::move(sender));
    RequestTry tried = co_await std::move(trying);
    if (tried.answered && document.drop(requestId)) {
        QCoro::Task<void> settled = documents_.write(document.key, std::move(document.json));
        co_await std::move(settled);
    } else {
        documents_.giveBack(document.key, std::move(document.json));
    }
    // Tested apart from `answered`, because a request can be dropped as answered and still end in
    // a failure for the caller.
    if (tried.failure) std::rethrow_exception(tried.failure);
    co_return std::move(*tried.answer);
}

QCoro::Task<bool> HumanPayoutIntents::settle(HumanLoginResponse login, std::optional<std::string> kind, List list,
                                             Send sender) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(std::move(login));
    Document document = co_await std::move(reading);
    QCoro::Task<bool> settling = settleKept(
        document, [&](const PayoutRequest& kept) { return !kind || kept.kind == *kind; }, std::move(list),
        std::move(sender));
    // If a request stays in doubt this throws, and `settleKept` has already written or given back
    // the document.
    const bool changed = co_await std::move(settling);
    if (changed) {
        QCoro::Task<void> settled = documents_.write(document.key, std::move(document.json));
        co_await std::move(settled);
    } else {
        documents_.giveBack(document.key, std::move(document.json));
    }
    co_return changed;
}

}  // namespace tovera
