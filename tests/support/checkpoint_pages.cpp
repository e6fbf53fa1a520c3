/*
 * Turns rows into numbered, hashed pages and a manifest that lists them, then serves both through
 * handlers for a FakeCloud. Datasets and extra keys have to be added before a handler is made,
 * because the handler copies the finished answers and does not see later additions.
 * requestedPages() reads the cloud's record afterwards to tell which pages were fetched.
 */
#include "support/checkpoint_pages.h"

#include <algorithm>
#include <memory>

#include "protocol/core/wire_json.h"

namespace tovera::test {

namespace {

// Used both to build page paths and to find them again in recorded requests. It is an array and
// not a pointer so that sizeof gives its length.
constexpr char kPagesPath[] = "/pages/";
constexpr char kCapturePath[] = "/api/v1/sync/replica/checkpoints";

std::string checkpointPath(const std::string& checkpointId) {
    return "/api/v1/sync/replica/checkpoints/" + checkpointId + kPagesPath;
}

}  // namespace

// The hash covers the kind and the rows but not the number, so equal rows of one kind hash alike
// wherever the page stands.
Json checkpointPage(int number, const std::string& kind, const Json& rows) {
    return Json{{"number", number},
                {"kind", kind},
                {"hash", WireJson::canonicalHash(Json{{"kind", kind}, {"rows", rows}})},
                {"rows", rows}};
}

// Copies what it needs from the context and keeps no reference to it. The page list, the extra
// keys and the hash are left to manifest().
CheckpointPages::CheckpointPages(const CheckpointContext& context) : checkpointId_(context.checkpointId()) {
    const std::string sequence = context.afterSequence().toWire();
    base_ = Json{
        {"id", context.checkpointId()},
        {"schema_version", "1"},
        {"run_id", context.runId()},
        {"retry_count", context.retryCount()},
        {"session_id", context.sessionId()},
        {"main_terminal_id", context.scope().terminalId()},
        {"branch_id", context.scope().branchId()},
        {"pharmacy_id", context.scope().pharmacyId()},
        {"captured_at", "2025-03-01T04:00:00Z"},
        {"history_cutoff_at", "2025-01-30T04:00:00Z"},
        {"after_sequence", sequence},
        {"server_sequence", sequence},
        {"incorporated_through_sequence", sequence},
        {"branch_revision", "1"},
        {"projection_policy", "BASELINE_WITH_PENDING_EFFECTS"},
        {"cloud_deletes_allowed", false},
    };
}

// Numbers run on across datasets. With 600 rows the first gets pages 0, 1 and 2 of 250, 250 and
// 100 rows, and the next dataset starts at page 3. A dataset without rows adds no page.
CheckpointPages& CheckpointPages::dataset(const std::string& kind, const std::vector<Json>& rows) {
    for (std::size_t first = 0; first < rows.size(); first += kPageRows) {
        const std::size_t end = std::min(rows.size(), first + kPageRows);
        Json pageRows = Json::array();
        for (std::size_t n = first; n < end; ++n) pageRows.push_back(rows[n]);
        pages_.push_back(checkpointPage(static_cast<int>(pages_.size()), kind, pageRows));
    }
    return *this;
}

CheckpointPages& CheckpointPages::manifestKey(const std::string& key, Json value) {
    extra_[key] = std::move(value);
    return *this;
}

Json CheckpointPages::manifest() const {
    Json manifest = base_;
    Json descriptors = Json::array();
    for (const Json& page : pages_) {
        descriptors.push_back(Json{{"number", page.at("number")},
                                   {"kind", page.at("kind")},
                                   {"hash", page.at("hash")},
                                   {"count", page.at("rows").size()}});
    }
    manifest["pages"] = descriptors;
    // Merged after the base keys and the page list, so an extra key can replace either.
    for (const auto& [key, value] : extra_.items()) manifest[key] = value;
    // The hash is taken over the manifest without its own hash key, so one set through
    // manifestKey() is dropped here.
    manifest.erase("hash");
    manifest["hash"] = WireJson::canonicalHash(manifest);
    return manifest;
}

std::string CheckpointPages::manifestText() const { return WireJson::javascript(manifest()); }

std::string CheckpointPages::pageText(std::size_t number) const { return WireJson::javascript(page(number)); }

FakeAnswer CheckpointPages::captureAnswer() const { return FakeAnswer::json(201, manifestText()); }

FakeCloud::Handler CheckpointPages::captureAnswerer(std::set<std::string> knownSwitches, int refusal) const {
    return [known = std::move(knownSwitches), refusal,
            accepted = captureAnswer()](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        // No answer means the request is not a capture and is left unanswered by this handler.
        if (request.method != "POST" || request.target != kCapturePath) return std::nullopt;
        const std::set<std::string> identity{"checkpoint_id", "run_id", "after_sequence"};
        const Json body = Json::parse(request.body);
        for (const auto& [key, value] : body.items()) {
            // Only the key counts, so an unknown switch is refused even when its value is false.
            if (!identity.contains(key) && !known.contains(key)) {
                return FakeAnswer::json(refusal, R"({"code":"UNSUPPORTED_CHECKPOINT_REQUEST"})");
            }
        }
        return accepted;
    };
}

FakeAnswer CheckpointPages::pageAnswer(std::size_t number) const { return FakeAnswer::json(200, pageText(number)); }

FakeCloud::Handler CheckpointPages::pageAnswerer(std::map<int, FakeAnswer> overrides) const {
    // Shared so that copies of the handler use up the same overrides; with a map of its own, each
    // copy would give an override again.
    auto pending = std::make_shared<std::map<int, FakeAnswer>>(std::move(overrides));
    std::vector<FakeAnswer> answers;
    for (std::size_t number = 0; number < pages_.size(); ++number) answers.push_back(pageAnswer(number));
    return [path = checkpointPath(checkpointId_), answers = std::move(answers),
            pending](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.method != "GET" || !request.target.starts_with(path)) return std::nullopt;
        const int number = std::stoi(request.target.substr(path.size()));
        // Looked up before the range check, so an override can also answer for a number past the
        // last page. Once given it is erased, and the next request for that number gets the real
        // page.
        if (const auto given = pending->find(number); given != pending->end()) {
            FakeAnswer answer = std::move(given->second);
            pending->erase(given);
            return answer;
        }
        if (number < 0 || static_cast<std::size_t>(number) >= answers.size()) return std::nullopt;
        return answers[static_cast<std::size_t>(number)];
    };
}

std::vector<int> requestedPages(const FakeCloud& cloud) {
    std::vector<int> numbers;
    for (const RecordedRequest& request : cloud.requests()) {
        const std::size_t at = request.target.rfind(kPagesPath);
        // sizeof counts the closing null, so one is taken off: "/pages/" has 7 characters and a
        // size of 8. The number starts right after it.
        if (at != std::string::npos) numbers.push_back(std::stoi(request.target.substr(at + sizeof kPagesPath - 1)));
    }
    return numbers;
}

}  // namespace tovera::test
