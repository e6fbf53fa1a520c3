#include <gtest/gtest.h>

#include "features/receiving/receiving_page_parts.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

TEST(ExpiryWordsTest, NoneAMonthOrADayInEitherLanguage) {
    struct Row {
        std::optional<QString> expiry;
        QString english;
        QString arabic;
    };
    const std::vector<Row> rows = {
        {std::nullopt, "No expiry", "لا ينتهي"},
        {QStringLiteral("2027-03"), "Mar 2027", "مارس 2027"},
        {QStringLiteral("2027-03-31"), "31 Mar 2027", "31 مارس 2027"},
        {QStringLiteral("2027-3"), "2027-3", "2027-3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english.toStdString());
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_EQ(expiryWords(row.expiry), row.english);
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(expiryWords(row.expiry), row.arabic);
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera::test
