/*
 * Pins how lot discounts are read, priced and worded: typed text becomes a percent, a price and a
 * percent become a new price, and dates, history and failures become phrases for the user. In
 * these cases input that cannot be used comes back as nullopt or as a fallback phrase. The wording
 * follows the look in force, so the Arabic checks come last in their tests, after show() has
 * switched the language.
 */
#include "features/lot_discounts/lot_helpers.h"

#include "features/lot_discounts/discounted_lot.h"
#include "protocol/core/problem_details.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

class LotHelpersTest : public LookTest {};

TEST_F(LotHelpersTest, ReadsATypedPercent) {
    struct Row {
        const char* typed;
        std::optional<std::string> percent;
    };
    // The answer is tidied text: outer spaces, a percent sign right after the number and closing
    // zeros of a fraction go, so "12.50" gives "12.5" and "12.0" gives "12". Leading zeros stay,
    // as "07" shows. Both ends of the range, 0 and 100, are refused, and a third decimal is
    // refused rather than rounded.
    const Row rows[] = {{"12%", "12"},       {" 12 ", "12"},        {"12.50", "12.5"},    {"12.0", "12"},
                        {"07", "07"},        {"99.99", "99.99"},    {"0.01", "0.01"},     {"0", std::nullopt},
                        {"0.00", std::nullopt}, {"100", std::nullopt}, {"12.345", std::nullopt},
                        {"5.", std::nullopt}, {".5", std::nullopt},  {"1,5", std::nullopt}, {"12 %", std::nullopt},
                        {"", std::nullopt},   {"-5", std::nullopt}};
    for (const Row& row : rows) {
        EXPECT_EQ(typedLotPercent(row.typed), row.percent) << '"' << row.typed << '"';
    }
}

TEST_F(LotHelpersTest, PricesTheBoxAfterTheDiscountRoundingHalfUp) {
    struct Row {
        const char* price;
        const char* percent;
        const char* after;
    };
    // Results carry four decimals, and half of the last place goes up: 0.0003 less 50% is 0.00015,
    // which gives 0.0002. In the second row 10.0001 × 0.6667 is 6.66706667, which gives 6.6671.
    const Row rows[] = {{"45.0000", "12.5", "39.3750"}, {"10.0001", "33.33", "6.6671"}, {"0.0003", "50", "0.0002"},
                        {"0.0001", "50", "0.0001"},     {"12.3456", "7", "11.4814"},    {"20", "10", "18.0000"}};
    for (const Row& row : rows) {
        EXPECT_EQ(lotPriceAfter(std::string(row.price), std::string(row.percent)), std::string(row.after)) << row.price;
    }
    // One missing or unreadable side is enough to leave the lot without a new price.
    EXPECT_EQ(lotPriceAfter(std::nullopt, std::string("5")), std::nullopt);
    EXPECT_EQ(lotPriceAfter(std::string("5"), std::nullopt), std::nullopt);
    EXPECT_EQ(lotPriceAfter(std::string("abc"), std::string("5")), std::nullopt);
}

TEST_F(LotHelpersTest, ShowsMoneyExpiryAndWhoSetTheDiscount) {
    EXPECT_EQ(lotMoney(std::nullopt), QStringLiteral("No price"));
    EXPECT_EQ(lotMoney(std::string("45.5")), QStringLiteral("EGP 45.50"));
    EXPECT_EQ(lotExpiry(std::string("2025-03-05T00:00:00Z")), QStringLiteral("5 Mar 2025"));
    EXPECT_EQ(lotExpiry(std::string("2025-03")), QStringLiteral("No expiry"));
    // These two characters isolate the direction of the text between them, so a Latin name keeps
    // its order inside an Arabic line and the reverse.
    const QString open(QChar(0x2068));
    const QString close(QChar(0x2069));
    // The 7 is passed over because it is no object, and Amal wins over the later Mona. An
    // unreadable changed_at costs only the time, not the name.
    const Json row = Json::parse(R"({"history": [7, {"user_name": "Amal", "changed_at": "not a time"},
                                                 {"user_name": "Mona"}]})");
    EXPECT_EQ(lotSetBy(row), open + QStringLiteral("Amal") + close);
    EXPECT_EQ(lotSetBy(Json::parse(R"({"history": [1, 2]})")), std::nullopt);
    EXPECT_EQ(lotSetBy(Json::parse(R"({"history": {}})")), std::nullopt);
    const std::optional<QString> timed =
        lotSetBy(Json::parse(R"({"history": [{"user_name": "Amal", "changed_at": "2024-03-05T10:00:00Z"}]})"));
    ASSERT_TRUE(timed);
    // Only the start is compared, which leaves the wording of the time itself open.
    EXPECT_TRUE(timed->startsWith(open + QStringLiteral("Amal") + close + QStringLiteral(" · ") + open)) << timed->toStdString();
    show("ar", false);
    EXPECT_EQ(lotMoney(std::nullopt), QStringLiteral("بدون سعر"));
    EXPECT_EQ(lotExpiry(std::nullopt), QStringLiteral("بدون تاريخ انتهاء"));
}

TEST_F(LotHelpersTest, WordsAFailedChange) {
    // Builds the failure without throwing it. The calls below keep the same code and detail, so
    // the status alone decides which sentence comes back.
    auto problem = [](int status, const char* code = "X") {
        return std::make_exception_ptr(ProblemFailure(ProblemDetails::fromJson(status, Json{{"code", code}, {"detail", "server words"}})));
    };
    EXPECT_EQ(lotDiscountProblem(problem(0)), QStringLiteral("Tovera cannot be reached. Check the internet and try again; "
                                                             "pressing again never changes the discount twice."));
    EXPECT_EQ(lotDiscountProblem(problem(403)), QStringLiteral("This user account may not set lot discounts at this branch."));
    EXPECT_EQ(lotDiscountProblem(problem(409)),
              QStringLiteral("Someone changed this lot's discount meanwhile. Search again to see it now."));
    EXPECT_EQ(lotDiscountProblem(problem(422)), QStringLiteral("That did not work. Try again.")) << "never the server's words";
    EXPECT_EQ(lotDiscountProblem(std::make_exception_ptr(FormatException("Lot discount change required"))),
              QStringLiteral("That did not work. Try again."));
    show("ar", false);
    EXPECT_EQ(lotDiscountProblem(problem(409)),
              QStringLiteral("غيّر شخص آخر خصم هذه التشغيلة في الأثناء. ابحث مرة أخرى لترى الخصم الحالي."));
}

TEST_F(LotHelpersTest, MakesADiscountedLotFromALotRow) {
    // The numeric percent 12.5 is accepted and becomes text, while the numeric price 45 is
    // dropped: a price counts only when it arrives as text.
    const DiscountedLot lot = DiscountedLot::fromServer(Json::parse(R"({"branch_batch_stock_id": "s-1",
        "product_name": "Aspirin", "batch_number": null, "expiry_date": "2025-01-31", "box_selling_price": 45,
        "percent": 12.5, "history": [{"user_name": "Amal"}]})"));
    EXPECT_EQ(lot.stockId, "s-1");
    EXPECT_EQ(lot.productName, "Aspirin");
    EXPECT_EQ(lot.percent, "12.5");
    EXPECT_EQ(lot.batchNumber, std::nullopt);
    EXPECT_EQ(lot.expiryDate, "2025-01-31");
    EXPECT_EQ(lot.boxSellingPrice, std::nullopt) << "a price that is no text";
    EXPECT_EQ(lot.setBy, QString(QChar(0x2068)) + QStringLiteral("Amal") + QChar(0x2069));
    EXPECT_FALSE(lot.unit);
    EXPECT_FALSE(lot.available);
}

}  // namespace
}  // namespace tovera::test
