/*
 * Checks and holds a branch's payment policy, the requests to change it and the service's answers
 * about them. A PaymentChangeRequest is built from user input, while PaymentConfiguration reads an
 * answer by building an EffectivePaymentPolicy and, when one is given, a PendingPaymentChange with
 * an effective policy of its own. requirePair holds the rule between flag and terminal for
 * requested, effective and desired policies alike. The request and the pending change gather
 * checked values in a Fields struct first, so their members are set from values that have passed.
 */
#include "protocol/sales/payment_configuration.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// The policy is on exactly when a terminal is named, and a named terminal is a UUID.
void requirePair(bool enabled, const std::optional<std::string>& terminalId) {
    // On with no terminal and off with a terminal both fail; on with one and off with none pass.
    if (enabled != terminalId.has_value()) {
        throw FormatException("Payment enabled/terminal pair differs");
    }
    if (terminalId) {
        requireUuidId(*terminalId);
    }
}

std::string lowerUuidId(const std::string& text) {
    requireUuidId(text);
    return lowerAscii(text);
}

}  // namespace

// Carries the checked values from the public constructor to the private one, which needs them
// before the FrozenRecord base is built.
struct PaymentChangeRequest::Fields {
    std::string changeId;
    ProtocolInt64 expectedEffectiveVersion;
    bool enabled;
    std::optional<std::string> paymentTerminalId;
};

// The lambda runs before the base and the members exist, so a bad argument throws before a record
// is frozen. Ids are lower-cased here, so requests that differ in id case alone freeze the same
// values.
PaymentChangeRequest::PaymentChangeRequest(const std::string& changeId, bool enabled,
                                           const std::string& expectedEffectiveVersion,
                                           const std::optional<std::string>& paymentTerminalId)
    : PaymentChangeRequest([&] {
          std::string id = lowerUuidId(changeId);
          const ProtocolInt64 expected = ProtocolInt64::parse(expectedEffectiveVersion);
          std::optional<std::string> terminal =
              paymentTerminalId ? std::optional<std::string>(lowerAscii(*paymentTerminalId)) : std::nullopt;
          requirePair(enabled, terminal);
          // desiredVersion adds 1 to this value, so the largest version is refused here to keep
          // that sum in range.
          if (expected.value() == ProtocolInt64::maximum) {
              throw FormatException("Payment version cannot advance");
          }
          return Fields{std::move(id), expected, enabled, std::move(terminal)};
      }()) {}

// The base is initialised first and copies the field values into its JSON; the members may then
// move the strings out. Reading fields in the base after a move would freeze empty text.
PaymentChangeRequest::PaymentChangeRequest(Fields&& fields)
    : FrozenRecord(Json{{"change_id", fields.changeId},
                        {"expected_effective_version", fields.expectedEffectiveVersion.toWire()},
                        {"enabled", fields.enabled},
                        {"payment_terminal_id", fields.paymentTerminalId ? Json(*fields.paymentTerminalId)
                                                                         : Json(nullptr)}}),
      changeId_(std::move(fields.changeId)),
      expectedEffectiveVersion_(fields.expectedEffectiveVersion),
      enabled_(fields.enabled),
      paymentTerminalId_(std::move(fields.paymentTerminalId)) {}

// The service is expected to advance by one step: a request made against version 7 becomes version
// 8.
std::string PaymentChangeRequest::desiredVersion() const {
    return ProtocolInt64::fromValue(expectedEffectiveVersion_.value() + 1).toWire();
}

std::string PaymentChangeRequest::scopedHash(const std::string& pharmacyId, const std::string& branchId,
                                             const std::string& userId) const {
    // Works on a copy, so the scope members enter the hash but not the stored request. The same
    // change asked for by another user or for another branch is thus hashed over different
    // content.
    Json scoped = toJson();
    scoped["pharmacy_id"] = lowerUuidId(pharmacyId);
    scoped["branch_id"] = lowerUuidId(branchId);
    scoped["requested_by_user_id"] = lowerUuidId(userId);
    return WireJson::canonicalHash(scoped);
}

// The members are read first and the body then checks them together; a throw there means that no
// policy object comes into being.
EffectivePaymentPolicy::EffectivePaymentPolicy(const Json& policy, const std::string& pharmacyId,
                                               const std::string& branchId)
    : enabled_(memberIsTrue(policy, "enabled")),
      paymentTerminalId_(nullableString(policy, "payment_terminal_id")),
      appliedChangeId_(nullableString(policy, "applied_change_id")),
      effectiveVersion_(int64Field(policy, "effective_version")) {
    const std::string pharmacy = uuidField(policy, "pharmacy_id");
    const std::string branch = uuidField(policy, "branch_id");
    // enabled_ is a plain bool and cannot show whether the member was missing or of another kind,
    // so the raw member is looked up again. The ids are compared as exact text with the caller's,
    // case included.
    const Json* enabled = findMember(policy, "enabled");
    if (pharmacy != pharmacyId || branch != branchId || enabled == nullptr || !enabled->is_boolean()) {
        throw FormatException("Foreign or invalid applied payment policy");
    }
    requirePair(enabled_, paymentTerminalId_);
    // Version 0 means that no change was applied yet, so it must come without a change id, and a
    // version other than 0 must name one. Version 0 with an id fails, and so does version 3
    // without one.
    if ((effectiveVersion_.value() == 0) == appliedChangeId_.has_value()) {
        throw FormatException("Applied version/change identity differs");
    }
    if (appliedChangeId_) {
        requireUuidId(*appliedChangeId_);
    }
}

bool EffectivePaymentPolicy::sameAs(const EffectivePaymentPolicy& other) const {
    return effectiveVersion_ == other.effectiveVersion_ && appliedChangeId_ == other.appliedChangeId_ &&
           enabled_ == other.enabled_ && paymentTerminalId_ == other.paymentTerminalId_;
}

// EffectivePaymentPolicy has no default constructor, so the whole set is read and checked first
// and then moved into the members in one go.
struct PendingPaymentChange::Fields {
    std::string changeId;
    std::string state;
    EffectivePaymentPolicy effective;
    bool desiredEnabled;
    std::optional<std::string> desiredTerminalId;
    ProtocolInt64 desiredVersion;
    std::string commandState;
    std::string payloadHash;
    int retryCount;
};

// The parts are checked one by one and then against each other, and the received object is kept
// beside them as raw. The ids passed in also bind the nested effective policy to this pharmacy and
// branch.
PendingPaymentChange::PendingPaymentChange(const Json& change, const std::string& pharmacyId,
                                           const std::string& branchId)
    : PendingPaymentChange(change, [&] {
          std::string changeId = uuidField(change, "change_id");
          std::string state = stringField(change, "state");
          EffectivePaymentPolicy effective(objectField(change, "effective"), pharmacyId, branchId);
          const Json& desired = objectField(change, "desired");
          const Json& command = objectField(change, "command");

          const Json* desiredEnabled = findMember(desired, "enabled");
          if (desiredEnabled == nullptr || !desiredEnabled->is_boolean()) {
              throw FormatException("Invalid desired policy");
          }
          std::optional<std::string> desiredTerminalId = nullableString(desired, "payment_terminal_id");
          requirePair(desiredEnabled->get<bool>(), desiredTerminalId);
          const ProtocolInt64 desiredVersion = int64Field(desired, "effective_version");

          std::string commandState = stringField(command, "state");
          const int retryCount = attemptField(command, "retry_count");
          std::string payloadHash = hashField(command, "payload_hash");
          const Json* payloadVersion = findMember(command, "payload_version");
          // The command must carry the id of its change and payload version 1 as a JSON integer;
          // the text "1" is refused. The null test stands before the reads of payloadVersion
          // because && stops at the first false part. The last part ties the two states: APPLIED
          // goes with ACKNOWLEDGED and nothing else, so PENDING with FAILED passes while APPLIED
          // with SENT does not.
          const bool consistent =
              uuidField(command, "id") == changeId && payloadVersion != nullptr &&
              payloadVersion->is_number_integer() && payloadVersion->get<std::int64_t>() == 1 &&
              isOneOf(state, {"PENDING", "APPLIED"}) &&
              isOneOf(commandState, {"PENDING", "SENT", "FAILED", "ACKNOWLEDGED"}) &&
              (state == "APPLIED") == (commandState == "ACKNOWLEDGED");
          if (!consistent) {
              throw FormatException("Invalid payment command result");
          }

          if (state == "APPLIED") {
              // With desired version 5, an effective version 4 contradicts the acknowledgement and
              // is refused. At 5 the policy must carry this change's id, flag and terminal. At 6 a
              // later change has replaced it, so its values are not compared.
              const int order = effective.effectiveVersion().compareTo(desiredVersion);
              if (order < 0) {
                  throw FormatException("Effective policy predates acknowledged change");
              }
              if (order == 0 && (effective.appliedChangeId() != changeId ||
                                 effective.enabled() != desiredEnabled->get<bool>() ||
                                 effective.paymentTerminalId() != desiredTerminalId)) {
                  throw FormatException("Applied policy is not the requested change");
              }
          }
          // The strings are moved out here, so checks that use them must stay above this point.
          return Fields{std::move(changeId),     std::move(state),       std::move(effective),
                        desiredEnabled->get<bool>(), std::move(desiredTerminalId), desiredVersion,
                        std::move(commandState), std::move(payloadHash), retryCount};
      }()) {}

PendingPaymentChange::PendingPaymentChange(Json raw, Fields&& fields)
    : raw_(std::move(raw)),
      changeId_(std::move(fields.changeId)),
      state_(std::move(fields.state)),
      effective_(std::move(fields.effective)),
      desiredEnabled_(fields.desiredEnabled),
      desiredTerminalId_(std::move(fields.desiredTerminalId)),
      desiredVersion_(fields.desiredVersion),
      commandState_(std::move(fields.commandState)),
      payloadHash_(std::move(fields.payloadHash)),
      retryCount_(fields.retryCount) {}

// The effective policy is built first, since the pending change is compared with it at the end.
PaymentConfiguration::PaymentConfiguration(const Json& configuration, const std::string& pharmacyId,
                                           const std::string& branchId)
    : effective_(objectField(configuration, "effective"), pharmacyId, branchId) {
    // A null pointer means that the member is absent, while a JSON null means that nothing is
    // pending. The first is refused further down and the second leaves pending_ empty.
    const Json* pending = findMember(configuration, "pending");
    if (pending != nullptr && !pending->is_null()) {
        pending_.emplace(objectField(configuration, "pending"), pharmacyId, branchId);
    }
    if (const Json* terminals = findMember(configuration, "payment_terminals");
        terminals != nullptr && !terminals->is_null()) {
        if (!terminals->is_array()) {
            throw TypeError("Expected a list of payment terminals");
        }
        for (const Json& terminal : *terminals) {
            const Json* id = findMember(terminal, "id");
            // An entry without a text id is skipped and the rest of the list is kept, whereas an
            // id that is text goes through the UUID check. A missing or non-text name leaves the
            // terminal listed without one.
            if (id == nullptr || !id->is_string()) {
                continue;
            }
            const Json* name = findMember(terminal, "name");
            paymentTerminals_.push_back(
                {lowerUuidId(id->get<std::string>()),
                 name != nullptr && name->is_string() ? std::optional<std::string>(name->get<std::string>())
                                                      : std::nullopt});
        }
    }
    if (pending == nullptr) {
        throw FormatException("Missing explicit pending configuration");
    }
    // An APPLIED change is no longer pending, so it may not stand here. The answer gives the
    // effective policy twice, and both must agree in version, change id, flag and terminal;
    // otherwise the two halves describe different moments.
    if (pending_ && (pending_->state() != "PENDING" || !pending_->effective().sameAs(effective_))) {
        throw FormatException("Pending/effective readback differs");
    }
}

}  // namespace tovera
