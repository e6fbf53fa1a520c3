// Canonical text and hashes of protocol documents, measured beside nlohmann's
// own dump() + SHA-256 of the same documents, and the exact-value readers.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

std::string uuidNumber(int n) {
    // Adding to a twelve-digit base keeps the last group at twelve digits for the small,
    // non-negative n used here, so the texts are all of one length: 7 gives 100000000007.
    std::string digits = std::to_string(100000000000 + n);
    return "3f2a9c1e-7b4d-4e8a-9c2f-" + digits;
}

// An order-like record of about 2 KB: nested lines, money and quantity texts,
// Arabic names, keys out of order.
Json orderRecord(int seed) {
    Json lines = Json::array();
    for (int i = 0; i < 5; ++i) {
        lines.push_back({{"line_id", uuidNumber(seed * 10 + i)},
                         {"product_id", uuidNumber(seed * 10 + i + 5)},
                         {"name", "\xD8\xA8\xD8\xA7\xD8\xB1\xD8\xA7\xD8\xB3\xD9\x8A\xD8\xAA\xD8\xA7\xD9\x85\xD9\x88\xD9\x84 500"},
                         {"quantity", "2.000000"},
                         {"unit_price", "37.5000"},
                         {"discount", "0.0000"},
                         {"tax", {{"rate", "14.0000"}, {"amount", "10.5000"}}},
                         {"lot_id", uuidNumber(seed * 10 + i + 7)}});
    }
    return {{"order_id", uuidNumber(seed)},
            {"branch_id", uuidNumber(1)},
            {"status", "CLOSED"},
            {"local_sequence", std::to_string(1000 + seed)},
            {"created_at", "2024-05-01T10:00:00.250000+02:00"},
            {"customer", {{"id", uuidNumber(2)}, {"name", "Customer \"A\"\tB"}, {"phone", nullptr}}},
            {"lines", lines},
            {"totals", {{"subtotal", "150.0000"}, {"tax", "42.0000"}, {"grand_total", "192.0000"}}},
            {"paid", true},
            {"payments", Json::array({{{"method", "CASH"}, {"amount", "192.0000"}}})}};
}

// A change-feed page of about 200 KB: 100 changes, each carrying a record.
Json changePage() {
    Json changes = Json::array();
    for (int i = 0; i < 100; ++i) {
        // Revisions run from 5000 to 5099, which is why the page below names 5100 as the next one.
        // Each payload takes its own seed, so no two records are the same text.
        changes.push_back({{"revision", std::to_string(5000 + i)},
                           {"entity_type", "ORDER"},
                           {"schema_version", 1},
                           {"correlation_id", uuidNumber(i + 300)},
                           {"payload", orderRecord(i)}});
    }
    return {{"changes", changes}, {"next_revision", "5100"}, {"has_more", false}};
}

// Both documents are built once, on the first call, and live until the program ends, so the
// returned reference stays valid. Callers fetch it before their loop, which keeps the building out
// of the timing. Argument 0 picks the record and anything else the page.
const Json& documentFor(const benchmark::State& state) {
    static const Json record = orderRecord(7);
    static const Json page = changePage();
    return state.range(0) == 0 ? record : page;
}

// Called after the loop, when the iteration count is final and the extra serialisation costs no
// measured time. The size is that of the WireJson::javascript text for all three hash benchmarks,
// the dump() one included, so their bytes per second compare on the same count.
void labelSize(benchmark::State& state, const Json& document) {
    const auto bytes = static_cast<std::int64_t>(WireJson::javascript(document).size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(state.range(0) == 0 ? "record " + std::to_string(bytes) + " B"
                                       : "page " + std::to_string(bytes) + " B");
}

void canonicalHash(benchmark::State& state) {
    const Json& document = documentFor(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WireJson::canonicalHash(document));
    }
    labelSize(state, document);
}

void bundleHash(benchmark::State& state) {
    const Json& document = documentFor(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WireJson::bundleHash(document));
    }
    labelSize(state, document);
}

// The baseline: it writes the whole text into a string first and then hashes that, over the same
// two documents as the benchmarks above.
void nlohmannDumpHash(benchmark::State& state) {
    const Json& document = documentFor(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sha256Hex(document.dump()));
    }
    labelSize(state, document);
}

// Argument 0 runs the single record and 1 the page of 100 changes.
BENCHMARK(canonicalHash)->Arg(0)->Arg(1);
BENCHMARK(bundleHash)->Arg(0)->Arg(1);
BENCHMARK(nlohmannDumpHash)->Arg(0)->Arg(1);

void parseMoney(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Money("123456.7891"));
    }
}
BENCHMARK(parseMoney);

// The text has a leap day, six fraction digits and an offset with minutes, so one pass goes
// through all of these parts.
void parseInstant(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProtocolInstant::parse("2024-02-29T23:59:59.123456+02:00"));
    }
}
BENCHMARK(parseInstant);

// Unlike the text above, this one has a space in place of the T, two fraction digits and an offset
// of hours only.
void parseResponseInstant(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProtocolInstant::parseResponse("2024-05-01 10:00:00.25+02"));
    }
}
BENCHMARK(parseResponseInstant);

}  // namespace
}  // namespace tovera
