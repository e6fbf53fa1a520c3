/*
 * Connects a counter terminal to Main over the local network: it pairs with Main, reads the
 * counter view, prepares and executes actions, looks up products and customers, and stores the
 * terminal's UI state. The network methods go through call(), which builds the URL and headers and
 * turns a reply into a JSON object or an exception. Pairing yields a token and a certificate
 * fingerprint, the two values the constructor needs for an encrypted, authorized connection.
 * Successive reads share heldChoices_, a short list of earlier choices against which Main may send
 * just the changes; it has to be searched before it is updated.
 */
#include "transport/lan_counter_client.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/identity/lan_pairing_proof.h"
#include "transport/answer_kinds.h"
#include "transport/lan_view_choices.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

bool isLoopback(const QUrl& origin) {
    const QString host = origin.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

std::string statusText(int status) { return std::to_string(status); }

// Runs before the status is looked at. A 500 with an HTML page is therefore reported as
// MainLanDisconnected, and only a reply that holds a JSON object can become a MainLanRefused.
Json answerObject(const LanAnswer& answer) {
    Json parsed;
    try {
        parsed = parseJsonText(textOfBytes(answer.body));
    } catch (const FormatException&) {
        throw MainLanDisconnected("unreadable response (" + statusText(answer.status) + ")");
    }
    if (!parsed.is_object()) throw MainLanDisconnected("unexpected response (" + statusText(answer.status) + ")");
    return parsed;
}

// A refusal without a code gets "UNKNOWN", so handlers that compare codes treat it as none of the
// cases they know.
MainLanRefused refusalOf(int status, const Json& object) {
    return MainLanRefused(status, textOrNone(object, "code").value_or("UNKNOWN"),
                          textOrNone(object, "detail").value_or(""));
}

// A customer identifier put into a path: a UUID, sent as given.
std::string validatedId(const std::string& id) {
    requireUuidId(id);
    return encodePathComponent(id);
}

// Writes the text beside the target and then renames it over the target, so the old file stays
// whole until the new one is complete. The order is essential: renaming before the sync could
// leave a cut-off file after a power failure. A failed attempt may leave the ".next" file behind,
// and the next save truncates it.
void writeDurably(const QString& path, const std::string& text) {
    QFile next(path + QStringLiteral(".next"));
    // A short write counts as failure. The flush moves QFile's own buffer to the system; without
    // it the sync below could miss bytes.
    if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        next.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !next.flush()) {
        throw StateError("Terminal state could not be saved");
    }
#ifdef _WIN32
    const bool synced = _commit(next.handle()) == 0;
#else
    const bool synced = ::fsync(next.handle()) == 0;
#endif
    // Closed ahead of the rename, because Windows can refuse to rename a file that is still open.
    next.close();
    if (!synced) throw StateError("Terminal state could not be saved");
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(next.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), failed);
    if (failed) throw StateError("Terminal state could not be saved");
}

}  // namespace

std::string normalizePairingCode(std::string_view code) {
    std::string normalized;
    for (std::size_t at = 0; at < code.size();) {
        const DecodedCodePoint point = decodeCodePoint(code, at);
        const std::string_view piece = code.substr(at, point.length);
        at += point.length;
        if (isWhiteSpace(point.value) || point.value == U'-') continue;
        // Raised before the replacements so that o, i and l are caught too. Whole code points are
        // converted, and the byte loop cannot hit part of a longer character because UTF-8 uses no
        // ASCII bytes there.
        std::string upper = QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())).toUpper().toStdString();
        for (char& c : upper) {
            if (c == 'O') c = '0';
            if (c == 'I' || c == 'L') c = '1';
        }
        normalized += upper;
    }
    return normalized;
}

LanCounterBackend::LanCounterBackend(QUrl origin, std::string token, Options options)
    : fingerprint_(std::move(options.fingerprint)),
      origin_(std::move(origin)),
      token_(std::move(token)),
      uiFile_(std::move(options.uiFile)),
      timeout_(options.timeout),
      client_(std::move(options.client)),
      device_(std::move(options.device)) {
    const bool encrypted = origin_.scheme() == QLatin1String("https");
    // Plain http is accepted for a loopback host only; any other address must use https.
    if (!encrypted && !(origin_.scheme() == QLatin1String("http") && isLoopback(origin_))) {
        throw ArgumentError("Main's encrypted address is required");
    }
    // An empty token is let through without a fingerprint because pairing starts with neither.
    if (encrypted && !token_.empty() && !fingerprint_) {
        throw ArgumentError("Main's certificate fingerprint is required");
    }
    if (!client_) client_ = std::make_shared<LanHttpClient>(std::move(options.clock));
    // Without a fingerprint the client's present pin is left alone. Pairing relies on this: it
    // sets its own pin on the client before building backends around it.
    if (fingerprint_) client_->setPin(std::make_shared<CertificatePin>(CertificatePin::exact(*fingerprint_)));
}

QCoro::Task<Json> LanCounterBackend::call(std::string verb, std::string path, bool authorized,
                                          std::optional<Json> body, std::optional<Query> query) {
    LanRequest request;
    request.verb = std::move(verb);
    request.url = origin_;
    // Strict mode takes the path as already percent-encoded, so callers must encode each variable
    // part themselves, as execute() does with the action id.
    request.url.setPath(QString::fromStdString("/local/v1/" + path), QUrl::StrictMode);
    // Clears any query carried by the origin, so only the parameters of this call are sent.
    request.url.setQuery(QString());
    if (query) {
        const std::string parameters = queryString({query->begin(), query->end()});
        // queryString puts a question mark in front, which setQuery does not want; substr(1)
        // removes it.
        if (!parameters.empty()) request.url.setQuery(QString::fromStdString(parameters.substr(1)), QUrl::StrictMode);
    }
    if (authorized) request.headers.emplace_back("authorization", "Bearer " + token_);
    for (auto& header : device_.toHeaders()) request.headers.push_back(std::move(header));
    if (body) {
        request.headers.emplace_back("content-type", "application/json; charset=utf-8");
        request.body = WireJson::javascript(*body);
    }
    // A local owner keeps the client alive until the exchange ends, even if the backend lets go of
    // its pointer meanwhile.
    const std::shared_ptr<LanHttpClient> client = client_;
    const LanAnswer answer = co_await client->exchange(std::move(request), timeout_);
    Json object = answerObject(answer);
    // Only 200 counts as success, so a 201 carrying an object would also be thrown as a refusal.
    if (answer.status != 200) throw refusalOf(answer.status, object);
    co_return object;
}

// Pairs in a fixed order: a status request lets the pin learn Main's certificate, the proof
// version is compared, a key is derived from code, fingerprint and nonce, and then the proof is
// posted and Main's confirmation checked. The code itself is not sent. Because the fingerprint
// goes into the key, two sides that saw different certificates derive different keys and the
// proofs do not match.
QCoro::Task<LanPairingResult> LanCounterBackend::pairWithMain(QUrl origin, std::string code, std::string role,
                                                              PairingOptions options) {
    if (origin.scheme() != QLatin1String("https")) throw FormatException("Pairing needs Main's encrypted address");
    const bool ownClient = options.client == nullptr;
    std::shared_ptr<LanHttpClient> client =
        ownClient ? std::make_shared<LanHttpClient>(options.clock) : options.client;
    // Starts without a fingerprint; the status exchange has to supply one. Both backends below use
    // this client, so the pair request runs under the same pin.
    auto pin = std::make_shared<CertificatePin>(CertificatePin::firstSeen());
    client->setPin(pin);
    // Forceful either way: a client made for pairing never outlives it.
    struct CloseOwn {
        std::shared_ptr<LanHttpClient> client;
        bool own;
        ~CloseOwn() {
            if (own) client->closeNow();
        }
    } closeOwn{client, ownClient};

    const std::string nonce = pairingNonce();
    const Options backendOptions{.client = client, .device = options.device, .timeout = options.timeout};
    LanCounterBackend status(origin, "", backendOptions);
    const Json answered = co_await status.call("GET", "status", false);
    if (!pin->fingerprint()) throw MainNotProven();
    // Before any key is derived: a proof of another version could only ever read as a wrong code.
    const auto version = answered.find("pairing_proof");
    // A missing version is read as 1, an integer as itself, and any other type as 0: the text "2"
    // gives 0, not 2.
    const int mainVersion = version == answered.end() ? 1
                            : version->is_number_integer() ? version->get<int>()
                                                           : 0;
    if (mainVersion != kLanPairingProofVersion) throw MainPairingVersion(mainVersion, kLanPairingProofVersion);
    const std::string fingerprint = *pin->fingerprint();
    const int iterations = options.iterations > 0 ? options.iterations : LanPairingKey::kIterations;
    // The derivation repeats its work many times, so it runs on a pool thread and leaves the
    // calling thread free. The lambda holds its own copies and refers to nothing in this
    // coroutine.
    QFuture<LanPairingKey> deriving = QtConcurrent::run(
        [code = normalizePairingCode(code), fingerprint, nonce, iterations] {
            return LanPairingKey::derive(code, fingerprint, nonce, iterations);
        });
    const LanPairingKey key = co_await deriving;

    LanCounterBackend pairing(origin, "", backendOptions);
    Json body = {{"role", role}, {"nonce", nonce}, {"proof", key.terminalProof()}};
    const Json answer = co_await pairing.call("POST", "pair", false, std::move(body));
    const std::string token = stringField(answer, "token");
    const std::optional<std::string> confirmation = textOrNone(answer, "confirmation");
    // Main must prove the key too, and its confirmation covers the token, so a changed token fails
    // here. This has to come before the token is returned; a missing confirmation counts as a
    // failed one.
    if (!confirmation || !sameProof(key.mainConfirmation(token), *confirmation)) throw MainNotProven();
    if (!memberIs(answer, "role", role)) throw FormatException("Main paired another kind of terminal");
    co_return LanPairingResult{token, uuidField(answer, "terminal_id"), fingerprint};
}

// Names the newest held version in the request, so Main can answer with changes against a base. If
// the base is held, the changes are merged. If it is not, the list is cleared and the view is read
// again without a version. Should that second answer still name a base, the empty list makes it
// throw instead of asking once more.
QCoro::Task<CounterView> LanCounterBackend::read(std::optional<std::string> orderId) {
    Query query;
    if (orderId) query.emplace("order_id", *orderId);
    if (!heldChoices_.empty()) query.emplace(lan_view_choices::kVersion, heldChoices_.front().version);
    const Json answer = co_await call("GET", "view", true, {}, std::move(query));
    CounterView view = counterViewFromJson(answer);
    const std::optional<std::string> base = textOrNone(answer, lan_view_choices::kBase);
    // choicesOf uses its search result without testing it, so this check must stay ahead of that
    // call.
    const bool baseHeld = std::any_of(heldChoices_.begin(), heldChoices_.end(),
                                      [&](const HeldChoices& held) { return held.version == base; });
    if (base && !baseHeld) {
        if (heldChoices_.empty()) throw FormatException("Main sent changes to choices not held here");
        // Changes to choices no longer held: read them all.
        heldChoices_.clear();
        QCoro::Task<CounterView> reading = read(std::move(orderId));
        CounterView whole = co_await std::move(reading);
        co_return whole;
    }
    view.choices = choicesOf(answer, view.choices);
    co_return view;
}

// Returns the full choices for an answer and remembers them under their version. Any base in the
// answer must be in heldChoices_ already. An answer without a base is taken as complete.
CounterChoices LanCounterBackend::choicesOf(const Json& answer, const CounterChoices& sent) {
    namespace choices = lan_view_choices;
    CounterChoices whole = sent;
    if (const std::optional<std::string> base = textOrNone(answer, choices::kBase)) {
        const auto held = std::find_if(heldChoices_.begin(), heldChoices_.end(),
                                       [&](const HeldChoices& kept) { return kept.version == *base; });
        const auto layout = answer.find(choices::kLayout);
        whole = choices::applied(held->choices, choices::layoutFromJson(layout == answer.end() ? Json() : *layout), sent);
    }
    const std::optional<std::string> version = textOrNone(answer, choices::kVersion);
    if (!version) {
        // A Main that keeps no versions sends every choice every time.
        heldChoices_.clear();
        return whole;
    }
    // The old entry of the same version goes first, so each version is held once: with B, A held,
    // a new A gives A, B. The newest stays in front for the next request, and the oldest drops off
    // past the limit. The merged result is a separate copy, so erasing its source does not touch
    // it.
    std::erase_if(heldChoices_, [&](const HeldChoices& held) { return held.version == *version; });
    heldChoices_.push_front({*version, whole});
    if (heldChoices_.size() > kHeldChoices) heldChoices_.pop_back();
    return whole;
}

// Some unset values are sent as null while others are left out: order, customer and expected
// version always appear, whereas payments, order type and delivery fee appear only when given.
QCoro::Task<CounterAction> LanCounterBackend::prepare(CounterPreparation preparation) {
    Json lines = Json::array();
    for (const CounterCartLine& line : preparation.lines) lines.push_back(line.toJson());
    Json body = {{"id", preparation.actionId},
                 {"kind", preparation.kind},
                 {"order_id", textOrNull(preparation.orderId)},
                 {"customer_id", textOrNull(preparation.customerId)},
                 {"lines", std::move(lines)},
                 {"expected_version", textOrNull(preparation.expectedVersion)},
                 {"amount", nullptr}};
    if (!preparation.payments.empty()) body["payments"] = jsonListOf(preparation.payments);
    if (preparation.orderType) body["order_type"] = *preparation.orderType;
    if (preparation.deliveryFeeId) body["delivery_fee_id"] = *preparation.deliveryFeeId;
    const Json answer = co_await call("POST", "actions", true, std::move(body));
    const CounterAction action(objectField(answer, "action"));
    // The answer must repeat the id and kind that were sent, so that the caller does not go on to
    // execute a different action.
    if (action.id() != preparation.actionId || action.kind() != preparation.kind) {
        throw FormatException("Main returned another action");
    }
    co_return action;
}

QCoro::Task<CounterResult> LanCounterBackend::execute(CounterAction action) {
    const Json answer = co_await call("POST", "actions/" + encodePathComponent(action.id()) + "/execute");
    std::string orderId = stringField(answer, "order_id");
    co_return CounterResult{std::move(orderId), WireJson::javascript(objectField(answer, "result"))};
}

// Despite its name this is not a plain question: it posts a cancel for the action and returns what
// Main says about its being committed. Call it only when the action should not go ahead any more.
// The answer must hold a real boolean, so a missing value is not mistaken for false.
QCoro::Task<bool> LanCounterBackend::committed(CounterAction action) {
    const Json answer = co_await call("POST", "actions/" + encodePathComponent(action.id()) + "/cancel");
    if (!isBooleanMember(answer, "committed")) throw FormatException("committed required");
    co_return memberIsTrue(answer, "committed");
}

// An existing file replaces the state in memory. With no file configured or present, the state
// last saved in this object is returned, or nothing. A damaged file throws instead of counting as
// empty.
QCoro::Task<std::optional<Json>> LanCounterBackend::readUi() {
    if (uiFile_) {
        QFile file(*uiFile_);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) throw StateError("Terminal state could not be read");
            const Json state = parseJsonText(file.readAll().toStdString());
            if (!state.is_object()) throw FormatException("Terminal state file is not an object");
            uiState_ = state;
        }
    }
    // A copy: co_return of a member would hand the state itself over, leaving it empty here.
    std::optional<Json> state = uiState_;
    co_return state;
}

QCoro::Task<void> LanCounterBackend::saveUi(Json state) {
    // The file comes first: if writing throws, the state in memory stays as it was and does not
    // run ahead of the disk.
    if (uiFile_) writeDurably(*uiFile_, WireJson::javascript(state));
    uiState_ = std::move(state);
    co_return;
}

QCoro::Task<std::vector<CatalogueHit>> LanCounterBackend::searchCatalogue(std::string text) {
    try {
        Query query{{"q", text}};
        const Json answer = co_await call("GET", "catalogue", true, {}, std::move(query));
        co_return catalogueHitsFromJson(answer);
    } catch (const MainLanRefused& refused) {
        // A 404 gives an empty result, the same as a search without hits. Other refusals and lost
        // connections reach the caller.
        if (refused.status() != 404) throw;
    }
    co_return std::vector<CatalogueHit>{};
}

QCoro::Task<AlternativesAnswer> LanCounterBackend::alternatives(std::string productId) {
    try {
        Query query{{"product_id", lowerAscii(productId)}};
        const Json answer = co_await call("GET", "alternatives", true, {}, std::move(query));
        co_return AlternativesAnswer::fromJson(answer);
    } catch (const MainLanRefused& refused) {
        // Status and code must both match before a refusal becomes a specific exception; a 404
        // with another code is passed on unchanged.
        if (refused.status() == 404 && refused.code() == "UNKNOWN_PRODUCT") throw UnknownAlternativesProduct();
        if (refused.status() == 403 && refused.code() == "ALTERNATIVES_OFF") throw AlternativesOff();
        throw;
    }
}

QCoro::Task<ProductMedical> LanCounterBackend::productMedical(std::string productId) {
    try {
        Query query{{"product_id", lowerAscii(productId)}};
        const Json answer = co_await call("GET", "product-medical", true, {}, std::move(query));
        co_return ProductMedical::fromJson(answer);
    } catch (const MainLanRefused& refused) {
        if (refused.status() == 404 && refused.code() == "UNKNOWN_PRODUCT") throw UnknownMedicalProduct();
        // Here the status alone decides, whatever code comes with it.
        if (refused.status() == 423) throw MainNotSelling();
        throw;
    }
}

// The request id doubles as the new customer's id: Main must return the same value. It is copied
// out first because the body is moved into the call.
QCoro::Task<std::string> LanCounterBackend::postCustomer(Json body) {
    const std::string requestId = body.at("request_id").get<std::string>();
    const Json answer = co_await call("POST", "customers", true, std::move(body));
    if (stringField(answer, "id") != requestId) throw FormatException("Main returned another customer");
    co_return requestId;
}

QCoro::Task<std::string> LanCounterBackend::addCustomer(CounterNewCustomer customer) {
    Json body = {{"request_id", customer.requestId},
                 {"name", customer.name},
                 {"phone", textOrNull(customer.phone)},
                 {"addresses", customer.addresses}};
    co_return co_await postCustomer(std::move(body));
}

QCoro::Task<std::string> LanCounterBackend::addCustomerWithIdNumber(CounterNewCustomer customer, std::string idNumber) {
    Json body = {{"request_id", customer.requestId},
                 {"name", customer.name},
                 {"phone", textOrNull(customer.phone)},
                 {"addresses", customer.addresses},
                 {"id_number", idNumber}};
    co_return co_await postCustomer(std::move(body));
}

// Both fields are always sent, and an empty optional goes out as null rather than being left out.
// The id number comes before the phone, and the two have the same type, so a swap would compile.
QCoro::Task<Json> LanCounterBackend::changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                                    std::optional<std::string> phone) {
    const std::string path = "customers/" + validatedId(customerId);
    Json body = {{"phone", textOrNull(phone)}, {"id_number", textOrNull(idNumber)}};
    co_return co_await call("PATCH", path, true, std::move(body));
}

QCoro::Task<Json> LanCounterBackend::readCustomer(std::string customerId) {
    const std::string path = "customers/" + validatedId(customerId);
    co_return co_await call("GET", path);
}

// A refusal or a lost connection is ignored, so signing out at the terminal does not depend on
// reaching Main. Other exceptions still get through.
QCoro::Task<void> LanCounterBackend::logout() {
    try {
        co_await call("DELETE", "sessions/current");
    } catch (const MainLanDisconnected&) {
    } catch (const MainLanRefused&) {
    }
}

// The client may have been passed in through the options, in which case closing it also affects
// whoever else uses it.
void LanCounterBackend::close() { client_->closeNow(); }

}  // namespace tovera
