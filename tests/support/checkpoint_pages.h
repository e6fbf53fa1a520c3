#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// A checkpoint as the cloud service answers one capture request: each
// dataset cut into pages of at most 250 rows, every page hashed and the
// manifest sealed by the production WireJson. Captured at
// 2025-03-01T04:00:00Z with the history cutoff 30 days before; the sequences
// are the request's after-sequence unless set.
class CheckpointPages {
public:
    static constexpr std::size_t kPageRows = 250;

    explicit CheckpointPages(const CheckpointContext& context);

    CheckpointPages& dataset(const std::string& kind, const std::vector<Json>& rows);
    // Sets a manifest key beside or over the usual ones ("credit_snapshot", "server_sequence", ...).
    CheckpointPages& manifestKey(const std::string& key, Json value);

    Json manifest() const;
    std::string manifestText() const;
    std::size_t pageCount() const { return pages_.size(); }
    const Json& page(std::size_t number) const { return pages_.at(number); }
    std::string pageText(std::size_t number) const;

    FakeAnswer captureAnswer() const;
    // Answers capture requests as a service that knows only these switches
    // ("credit_snapshot", "loyalty", ...): a body asking for another one is
    // refused with `refusal` (400 or 409), as an older service refuses it.
    FakeCloud::Handler captureAnswerer(std::set<std::string> knownSwitches, int refusal) const;
    FakeAnswer pageAnswer(std::size_t number) const;
    // Answers the GET of each page of this checkpoint by the number in its
    // path; an override is given once, in place of the page.
    FakeCloud::Handler pageAnswerer(std::map<int, FakeAnswer> overrides = {}) const;

private:
    std::string checkpointId_;
    Json base_;
    std::vector<Json> pages_;
    Json extra_ = Json::object();
};

// A page of `kind` with these rows, hashed as the service hashes it.
Json checkpointPage(int number, const std::string& kind, const Json& rows);

// The page numbers of every page request the fake received, in arrival order.
std::vector<int> requestedPages(const FakeCloud& cloud);

}  // namespace tovera::test
