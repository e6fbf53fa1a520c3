/*
 * Works out whole loyalty points from money and splits a whole total over weighted ids, in exact
 * integers so that no point is lost to rounding.
 */
#include "main_runtime/loyalty/loyalty_math.h"

#include <algorithm>
#include <numeric>

namespace tovera {

BigInteger earnedPoints(const BigInteger& base, const BigInteger& earnAmount) {
    if (base <= 0 || earnAmount <= 0) return 0;
    return base / earnAmount;
}

std::map<std::string, BigInteger> shareOver(const std::vector<std::pair<std::string, BigInteger>>& weights,
                                            const BigInteger& total) {
    // Seeding each id with 0 lets the early return answer for every id, and the += at the end adds
    // up the shares of an id that occurs twice.
    std::map<std::string, BigInteger> shares;
    for (const auto& [id, weight] : weights) shares[id] = 0;
    BigInteger sum = 0;
    for (const auto& [id, weight] : weights) sum += weight > 0 ? weight : BigInteger(0);
    if (sum == 0 || total <= 0) return shares;

    std::vector<BigInteger> bases;
    std::vector<BigInteger> rests;
    BigInteger left = total;
    for (const auto& [id, weight] : weights) {
        const BigInteger counted = weight > 0 ? weight : BigInteger(0);
        bases.push_back(total * counted / sum);
        rests.push_back(total * counted % sum);
        left -= bases.back();
    }
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rests[a] > rests[b]; });
    // Rounding down leaves fewer points than there are lines with a remainder, so a weight of 0
    // gets none. Total 10 over weights 1, 1, 1 gives 3 each, and the spare point makes it 4, 3, 3.
    for (std::size_t at = 0; at < order.size() && left > 0; ++at, --left) bases[order[at]] += 1;
    for (std::size_t at = 0; at < weights.size(); ++at) shares[weights[at].first] += bases[at];
    return shares;
}

}  // namespace tovera
