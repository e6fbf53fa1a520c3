#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_arguments.h"

namespace tovera {
namespace {

const std::string pill = "\xF0\x9F\x92\x8A";  // U+1F48A, a surrogate pair in UTF-16
const std::u16string pillUnits = u"\U0001F48A";

TEST(ArgumentText, ValidUtf8ArrivesUnchanged) {
    for (const std::string& text : {std::string(), std::string("--lang=ar"), std::string("صيدلية"),
                                   "\xEF\xBB\xBF" + std::string("bom kept"), pill}) {
        EXPECT_EQ(toUtf8(QByteArrayView(text)), text) << text;
    }
}

TEST(ArgumentText, BytesThatAreNotUtf8GiveTheEmptyText) {
    const char* const cases[] = {
        "\x80",              // a continuation byte alone
        "\xC0\xAF",          // an overlong form of "/"
        "\xED\xA0\x80",      // an encoded surrogate
        "ok\xE2\x82",        // a sequence cut short at the end
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "price\xFF",
    };
    for (const char* bytes : cases) EXPECT_EQ(toUtf8(QByteArrayView(bytes)), "") << bytes;
}

TEST(ArgumentText, UnpairedSurrogatesGiveTheEmptyText) {
    for (const std::u16string& units : {std::u16string(u"a\xD800"), std::u16string(u"\xDC00" "a"),
                                       std::u16string(u"\xDC00\xD800"), std::u16string(u"\xD800" "b")}) {
        EXPECT_EQ(toUtf8(QStringView(units)), "");
    }
    EXPECT_EQ(toUtf8(QStringView(pillUnits)), pill);
}

TEST(ArgumentText, LongTextsAreCutTo32767UnitsWithoutSplittingAPair) {
    struct Case {
        const char* name;
        std::u16string units;
        std::string expected;
    };
    const Case cases[] = {
        {"40,000 units", std::u16string(40000, u'a'), std::string(32767, 'a')},
        {"exactly the limit", std::u16string(32767, u'a'), std::string(32767, 'a')},
        {"a pair across the cut is dropped whole", std::u16string(32766, u'a') + pillUnits + u"b",
         std::string(32766, 'a')},
        {"a pair ending at the cut is kept", std::u16string(32765, u'a') + pillUnits + u"b",
         std::string(32765, 'a') + pill},
        {"an unpaired surrogate at the cut stays invalid", std::u16string(32766, u'a') + u"\xD800" "b", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf8(QStringView(c.units)), c.expected) << c.name;

    EXPECT_EQ(toUtf8(QByteArrayView(std::string(40000, 'a'))), std::string(32767, 'a'));
}

#ifndef _WIN32
TEST(ReadArguments, DropsTheProgramPathAndKeepsEveryOtherArgumentInItsPlace) {
    const char* const argv[] = {"/opt/tovera/tovera_pos", "-reverse", "\xFF\xFE", "صيدلية", ""};
    EXPECT_EQ(readArguments(5, argv), (std::vector<std::string>{"-reverse", "", "صيدلية", ""}));
    EXPECT_TRUE(readArguments(1, argv).empty());
}
#endif

}  // namespace
}  // namespace tovera
