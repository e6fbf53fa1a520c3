/*
 * Decodes a checkpoint's manifest and pages and refuses those that are incomplete or inconsistent.
 * The constructors do the checking, so a finished manifest or page has passed its key, range and
 * hash checks, and it keeps the text it was given. Two further steps are left to the caller:
 * requireContext ties a manifest to the request that was made, and requireDescriptor ties a page
 * to its entry in the manifest.
 */
#include "protocol/full_sync/checkpoint_manifest.h"

#include <utility>

#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/checkpoint_readers.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// Limits both the count a descriptor declares and the rows a page really holds.
constexpr int kMaxPageRows = 250;
constexpr std::size_t kRequiredManifestKeys = 18;
// Thirty days, or 2,592,000,000,000 microseconds; the LL keeps the product in 64 bits.
constexpr std::int64_t kHistoryWindowMicroseconds = 30LL * 24 * 60 * 60 * 1'000'000;

// Another type gives none here without a fault; countOptionalKeys refuses it later in the manifest
// constructor, so in a finished manifest none means that the member is absent.
std::optional<Json> blockIfObject(const Json& manifest, std::string_view key) {
    const Json* block = findMember(manifest, key);
    return block != nullptr && block->is_object() ? std::optional<Json>(*block) : std::nullopt;
}

// Shape faults of the lists are type errors, not format errors.
const Json& checkpointList(const Json& owner, std::string_view key, const char* what) {
    const Json* list = findMember(owner, key);
    if (list == nullptr || !list->is_array()) {
        throw TypeError(std::string(what) + " must be a list");
    }
    return *list;
}

const Json& objectItem(const Json& item, const char* what) {
    if (!item.is_object()) {
        throw TypeError(std::string(what) + " must be objects");
    }
    return item;
}

std::vector<CheckpointPageDescriptor> readDescriptors(const Json& manifest) {
    std::vector<CheckpointPageDescriptor> pages;
    for (const Json& descriptor : checkpointList(manifest, "pages", "Checkpoint pages")) {
        pages.push_back(CheckpointPageDescriptor::fromJson(objectItem(descriptor, "Checkpoint pages")));
    }
    return pages;
}

// Copies the rows and checks only that each is an object; the page constructor limits their
// number, and their fields are not looked at.
std::vector<Json> readRows(const Json& page) {
    std::vector<Json> rows;
    for (const Json& row : checkpointList(page, "rows", "Checkpoint rows")) {
        rows.push_back(objectItem(row, "Checkpoint rows"));
    }
    return rows;
}

// Each optional key present with an allowed value counts once towards the key total.
std::size_t countOptionalKeys(const Json& manifest) {
    std::size_t optional = 0;
    for (const char* block : {"credit_snapshot", "loyalty_snapshot"}) {
        if (const Json* value = findMember(manifest, block)) {
            if (!value->is_object()) {
                throw FormatException(std::string(block) + " block must be an object");
            }
            ++optional;
        }
    }
    if (manifest.contains("catalogue")) {
        if (!memberIs(manifest, "catalogue", "separate")) {
            throw FormatException("Unknown checkpoint catalogue mode");
        }
        ++optional;
    }
    return optional;
}

bool hasSupportedPolicy(const Json& manifest, std::size_t optionalKeys) {
    // Size and names together prove the exact key set. Object keys are unique, and with
    // credit_snapshot and catalogue present the size must be 20; if all 20 names are known, none
    // of the 18 required ones can be missing. A new manifest key needs both the list and the count
    // changed.
    if (manifest.size() != kRequiredManifestKeys + optionalKeys) {
        return false;
    }
    for (const auto& [key, value] : manifest.items()) {
        if (!isOneOf(key, {"id", "schema_version", "run_id", "retry_count", "session_id", "main_terminal_id",
                              "branch_id", "pharmacy_id", "captured_at", "history_cutoff_at", "after_sequence",
                              "server_sequence", "incorporated_through_sequence", "branch_revision",
                              "projection_policy", "cloud_deletes_allowed", "pages", "hash", "credit_snapshot",
                              "loyalty_snapshot", "catalogue"})) {
            return false;
        }
    }
    // Deletes must be ruled out explicitly: a missing member, null or the text "false" is refused
    // just as true is.
    const Json* deletes = findMember(manifest, "cloud_deletes_allowed");
    return memberIs(manifest, "schema_version", "1") &&
           memberIs(manifest, "projection_policy", "BASELINE_WITH_PENDING_EFFECTS") &&
           deletes != nullptr && deletes->is_boolean() && !deletes->get<bool>();
}

}  // namespace

CheckpointPageDescriptor::CheckpointPageDescriptor(const Json& descriptor)
    : number_(checkpointSmallInteger(findMember(descriptor, "number"), "page number")),
      kind_(stringField(descriptor, "kind")),
      hash_(hashField(descriptor, "hash")),
      count_(checkpointSmallInteger(findMember(descriptor, "count"), "page count", kMaxPageRows)) {
    // The reader allows 0 to 250, so a page without rows is refused here. A size of four leaves no
    // room for keys besides the four read above.
    if (count_ == 0 || descriptor.size() != 4) {
        throw FormatException("Invalid declared checkpoint page");
    }
}

CheckpointPageDescriptor CheckpointPageDescriptor::fromJson(const Json& descriptor) {
    return CheckpointPageDescriptor(descriptor);
}

CheckpointManifest::CheckpointManifest(std::string text, const Json& manifest)
    : storedText_(std::move(text)),
      checkpointId_(uuidField(manifest, "id")),
      runId_(uuidField(manifest, "run_id")),
      sessionId_(uuidField(manifest, "session_id")),
      mainTerminalId_(uuidField(manifest, "main_terminal_id")),
      branchId_(uuidField(manifest, "branch_id")),
      pharmacyId_(uuidField(manifest, "pharmacy_id")),
      retryCount_(checkpointSmallInteger(findMember(manifest, "retry_count"), "retry_count")),
      hash_(hashField(manifest, "hash")),
      capturedAt_(instantField(manifest, "captured_at")),
      historyCutoffAt_(instantField(manifest, "history_cutoff_at")),
      afterSequence_(int64Field(manifest, "after_sequence")),
      serverSequence_(int64Field(manifest, "server_sequence")),
      incorporatedThroughSequence_(int64Field(manifest, "incorporated_through_sequence")),
      branchRevision_(int64Field(manifest, "branch_revision")),
      creditBlock_(blockIfObject(manifest, "credit_snapshot")),
      loyaltyBlock_(blockIfObject(manifest, "loyalty_snapshot")),
      pages_(readDescriptors(manifest)) {
    if (!hasSupportedPolicy(manifest, countOptionalKeys(manifest))) {
        throw FormatException("Unsupported checkpoint manifest policy/schema");
    }
    // The hash cannot cover itself, so it is removed from a copy before hashing. The result
    // depends on the parsed value, not on the stored text.
    Json unhashed = manifest;
    unhashed.erase("hash");
    if (WireJson::canonicalHash(unhashed) != hash_) {
        throw FormatException("Checkpoint manifest hash mismatch");
    }
    // Neither sequence may lie beyond the server's, and the cutoff must be exactly thirty days
    // before the capture, to the microsecond: a capture at 2024-03-31T00:00:00Z needs
    // 2024-03-01T00:00:00Z.
    if (afterSequence_.compareTo(serverSequence_) > 0 || incorporatedThroughSequence_.compareTo(serverSequence_) > 0 ||
        capturedAt_.microseconds() - historyCutoffAt_.microseconds() != kHistoryWindowMicroseconds) {
        throw FormatException("Invalid checkpoint boundaries or history cutoff");
    }
    // Each number must equal its place in the list, counted from 0, so gaps, duplicates and a
    // changed order all fail: 0, 2 stops at position 1.
    for (std::size_t position = 0; position < pages_.size(); ++position) {
        if (pages_[position].number() != static_cast<int>(position)) {
            throw FormatException("Checkpoint page set is not contiguous");
        }
    }
}

CheckpointManifest CheckpointManifest::decode(std::string text) {
    // Parsing must come before the move, which may leave text empty.
    const Json manifest = checkpointObject(text);
    return CheckpointManifest(std::move(text), manifest);
}

CheckpointManifest CheckpointManifest::fromJson(std::string text, const Json& manifest) {
    // The text is not compared with the manifest; the caller must pass two that belong together.
    return CheckpointManifest(std::move(text), manifest);
}

void CheckpointManifest::requireContext(const CheckpointContext& context) const {
    const MainStoreScope& scope = context.scope();
    // The hash says nothing about which request the manifest answers; one from an earlier attempt,
    // for example, differs in retry_count.
    if (checkpointId_ != context.checkpointId() || runId_ != context.runId() || sessionId_ != context.sessionId() ||
        retryCount_ != context.retryCount() || mainTerminalId_ != scope.terminalId() ||
        branchId_ != scope.branchId() || pharmacyId_ != scope.pharmacyId() ||
        afterSequence_.compareTo(context.afterSequence()) != 0) {
        throw FormatException("Checkpoint request/session/scope/attempt mismatch");
    }
}

CheckpointPage::CheckpointPage(std::string text, const Json& page)
    : storedText_(std::move(text)),
      number_(checkpointSmallInteger(findMember(page, "number"), "page number")),
      kind_(stringField(page, "kind")),
      hash_(hashField(page, "hash")),
      rows_(readRows(page)) {
    const bool rowCountAllowed = !rows_.empty() && rows_.size() <= static_cast<std::size_t>(kMaxPageRows);
    // The page number is outside the hash, which covers kind and rows only, so it is
    // requireDescriptor that checks the number.
    if (page.size() != 4 || !rowCountAllowed ||
        WireJson::canonicalHash(Json{{"kind", kind_}, {"rows", rows_}}) != hash_) {
        throw FormatException("Checkpoint page shape/count/hash mismatch");
    }
}

CheckpointPage CheckpointPage::decode(std::string text) {
    const Json page = checkpointObject(text);
    return CheckpointPage(std::move(text), page);
}

CheckpointPage CheckpointPage::fromJson(std::string text, const Json& page) {
    return CheckpointPage(std::move(text), page);
}

void CheckpointPage::requireDescriptor(const CheckpointPageDescriptor& descriptor) const {
    // The constructor has already recomputed the hash from kind and rows, so an equal hash here
    // ties the content to the manifest without hashing again.
    if (number_ != descriptor.number() || kind_ != descriptor.kind() || hash_ != descriptor.hash() ||
        static_cast<std::size_t>(descriptor.count()) != rows_.size()) {
        throw FormatException("Page does not match declared manifest");
    }
}

}  // namespace tovera
