/*
 * Feeds raw camera texts to cameraCode() and made-up frames to CameraReads, then checks which code
 * is accepted and at which frame. cameraCode() trims a text, drops its symbology identifier and
 * turns inner FNC1 characters into GS. CameraReads keeps its counts from one frame() call to the
 * next, so the frames of a case must go to the same object in order. A two-dimensional code is
 * accepted on its first frame, a linear one only on the third frame of its run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/scanning/camera_reads.h"

namespace tovera {
namespace {

using std::nullopt;
using Frame = std::vector<CameraRead>;

const std::string kBox = "6223000123454";
const std::string kOtherBox = "4006381333931";
// kBox with check digit 5 in place of 4: the weighted sum of 622300012345 is 56, so only 4 brings
// it to 60.
const std::string kWrongCheck = "6223000123455";

CameraRead ean13(std::string text) { return {CameraSymbology::ean13, std::move(text)}; }

TEST(CameraReadsTest, CleansRawTexts) {
    struct Case {
        std::optional<std::string> raw;
        std::optional<std::string> code;
    };
    // Literals are split after \xA8 and \x1D because a hex escape takes in the hex digits that
    // follow it. In the fifth row the spaces, ]d2 and the leading FNC1 go, while the inner FNC1
    // becomes a GS. "]C" is too short for an identifier and stays.
    const std::vector<Case> cases{
        {nullopt, nullopt},
        {" \t\n", nullopt},
        {"\x1D\x1D", nullopt},
        {"\xC3\xA8", nullopt},
        {" ]d2\xC3\xA8" "0106223000123454\xC3\xA8" "10AB ", "0106223000123454\x1D" "10AB"},
        {"]Q3HELLO", "HELLO"},
        {"]C", "]C"},
        {"\x1D" "01\x1D" "10", "01\x1D" "10"},
    };
    for (const Case& c : cases) EXPECT_EQ(cameraCode(c.raw), c.code) << c.raw.value_or("(none)");
}

TEST(CameraReadsTest, TwoDimensionalCodesAreTakenAtOnce) {
    CameraReads reads;
    // The box barcode comes first in the frame, yet it does not hold back the Data Matrix: a
    // linear code has only one of its three frames here.
    EXPECT_EQ(reads.frame({ean13(kBox), {CameraSymbology::dataMatrix, "\xC3\xA8" "01062230001234541725"}}),
              "01062230001234541725");
    CameraReads again;
    EXPECT_EQ(again.frame({{CameraSymbology::qrCode, " ]Q1https://x "}}), "https://x");
    EXPECT_EQ(again.frame({{CameraSymbology::qrCode, "  "}}), nullopt);
}

TEST(CameraReadsTest, ALinearCodeNeedsThreeFramesInARow) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        // The frame (from 0) whose read is accepted, or -1 for none.
        int acceptedAt;
        std::string code;
    };
    const Frame box{ean13(kBox)};
    // In the last row each code has a run of its own: kOtherBox is seen in frames 0, 1 and 2, kBox
    // first in frame 1, so kOtherBox reaches three at frame 2.
    const std::vector<Case> cases{
        {"three frames", {box, box, box}, 2, kBox},
        {"another code breaks the run", {box, box, {ean13(kOtherBox)}, box, box}, -1, ""},
        {"the run starts over after a break", {box, box, {ean13(kOtherBox)}, box, box, box}, 5, kBox},
        {"empty frames and wrong check digits do not break it",
         {box, {}, {ean13(kWrongCheck)}, box, {{CameraSymbology::other, kOtherBox}}, box},
         5,
         kBox},
        {"the same code twice in a frame counts once", {{ean13(kBox), ean13(kBox)}, box}, -1, ""},
        {"an EAN-13 reported as UPC-A is dropped", {{{CameraSymbology::upcA, kBox}}, {{CameraSymbology::upcA, kBox}},
                                                     {{CameraSymbology::upcA, kBox}}}, -1, ""},
        {"UPC-A takes 12 digits", {{{CameraSymbology::upcA, "036000291452"}}, {{CameraSymbology::upcA, "036000291452"}},
                                   {{CameraSymbology::upcA, "036000291452"}}}, 2, "036000291452"},
        {"Code 128 takes any text", {{{CameraSymbology::code128, "S-1"}}, {{CameraSymbology::code128, "S-1"}},
                                     {{CameraSymbology::code128, " S-1"}}}, 2, "S-1"},
        {"the first code of the frame read three times wins",
         {{ean13(kOtherBox)}, {ean13(kBox), ean13(kOtherBox)}, {ean13(kBox), ean13(kOtherBox)},
          {ean13(kBox), ean13(kOtherBox)}},
         2,
         kOtherBox},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no run carries over from the case before.
        CameraReads reads;
        int acceptedAt = -1;
        std::string code;
        for (std::size_t at = 0; at < c.frames.size() && acceptedAt < 0; ++at) {
            if (const auto accepted = reads.frame(c.frames[at])) {
                acceptedAt = static_cast<int>(at);
                code = *accepted;
            }
        }
        EXPECT_EQ(acceptedAt, c.acceptedAt) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

}  // namespace
}  // namespace tovera
