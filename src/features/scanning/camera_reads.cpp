/*
 * Turns raw camera reads into one accepted code. frame() cleans each read with cameraCode(), then
 * either returns a 2D code at once or gathers the linear codes that pass their symbology's test.
 * Those go through counts_, the only state kept between calls, so an instance must see the frames
 * of one scan in order.
 */
#include "features/scanning/camera_reads.h"

#include <algorithm>

#include "features/scanning/symbology_identifier.h"
#include "protocol/catalogue/gtin_rule.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr int kFramesInARow = 3;
constexpr std::string_view kGroupSeparator = "\x1D";
// U+00E8 in UTF-8.
constexpr std::string_view kFnc1AsCharacter = "\xC3\xA8";

}  // namespace

std::optional<std::string> cameraCode(const std::optional<std::string>& raw) {
    if (!raw) return std::nullopt;
    const std::string_view trimmed = withoutSymbologyIdentifier(trimWhiteSpace(*raw));
    std::string code;
    for (std::size_t at = 0; at < trimmed.size();) {
        if (trimmed.substr(at, kFnc1AsCharacter.size()) == kFnc1AsCharacter) {
            code += kGroupSeparator;
            at += kFnc1AsCharacter.size();
        } else {
            code += trimmed[at++];
        }
    }
    // Text made only of separators gives npos here; min() turns that into the full size, so
    // everything is erased and the result is none.
    code.erase(0, std::min(code.find_first_not_of(kGroupSeparator), code.size()));
    if (code.empty()) return std::nullopt;
    return code;
}

bool CameraReads::gtin(std::string_view code, std::size_t length) {
    return code.size() == length && gtinCheckDigitValid(code);
}

std::optional<std::string> CameraReads::frame(const std::vector<CameraRead>& reads) {
    std::vector<std::string> linear;
    for (const CameraRead& read : reads) {
        const std::optional<std::string> code = cameraCode(read.raw);
        if (!code) continue;
        switch (read.symbology) {
            case CameraSymbology::qrCode:
            case CameraSymbology::dataMatrix: return code;
            case CameraSymbology::ean13:
                // This continue belongs to the for loop, so a misread is dropped without ending
                // the frame.
                if (!gtin(*code, 13)) continue;
                break;
            case CameraSymbology::upcA:
                if (!gtin(*code, 12)) continue;
                break;
            case CameraSymbology::code128: break;
            case CameraSymbology::other: continue;
        }
        // A code seen twice in one frame must count as one frame, not two.
        if (std::find(linear.begin(), linear.end(), *code) == linear.end()) linear.push_back(*code);
    }
    // Returning before counts_ is replaced lets a streak survive an empty frame.
    if (linear.empty()) return std::nullopt;

    std::vector<std::pair<std::string, int>> counts;
    for (const std::string& code : linear) {
        // The list is rebuilt from this frame, so a code missing from it loses its streak: A, A,
        // B, A leaves A at 1.
        const auto previous = std::find_if(counts_.begin(), counts_.end(), [&](const auto& held) { return held.first == code; });
        counts.emplace_back(code, (previous == counts_.end() ? 0 : previous->second) + 1);
    }
    counts_ = std::move(counts);
    for (const auto& [code, count] : counts_) {
        if (count >= kFramesInARow) return code;
    }
    return std::nullopt;
}

}  // namespace tovera
