#pragma once

#include <string>
#include <vector>

#include "main_runtime/lan/lan_host_fixture.h"
#include "transport/lan_counter_client.h"

namespace tovera::bench {

// The counter's selling Main of `products` products sold by box and strip,
// each stock with `lotsPerProduct` lots, serving its host to three
// Secondaries: the fixture's own and two more.
class ShopMain : public test::LanHostTest {
public:
    static constexpr std::size_t kTills = 3;

    ShopMain(int products, int lotsPerProduct);
    ~ShopMain() override { TearDown(); }
    void TestBody() override {}

    // Closed and opened again from its file, as a Main signed in again, its
    // tills still active: what its store keeps stays, what it held in memory goes.
    void reopen();

    using LanHostTest::origin;
    // The `at`-th Secondary's pairing, a session of its own opened.
    LanPairingResult pairing(std::size_t at);

    const int products;
};

}  // namespace tovera::bench
