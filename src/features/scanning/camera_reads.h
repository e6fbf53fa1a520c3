#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovera {

// The symbologies the camera is asked for; `other` stands for anything else a
// decoder may report.
enum class CameraSymbology { qrCode, dataMatrix, ean13, upcA, code128, other };

// One barcode detected in a camera frame: its symbology and raw UTF-8 text.
struct CameraRead {
    CameraSymbology symbology;
    std::optional<std::string> raw;
};

// The raw text trimmed, without an AIM symbology identifier, with character
// 232 (the FNC1 of some decoders) as GS and no leading GS; none when empty.
std::optional<std::string> cameraCode(const std::optional<std::string>& raw);

// Combines the reads of successive frames: a 2D code is taken at once, a
// linear one once it was read in 3 frames in a row, counting only frames that
// held some valid linear read.
class CameraReads {
public:
    // The accepted code text of this frame, or none.
    std::optional<std::string> frame(const std::vector<CameraRead>& reads);

    // `length` digits whose last is the GS1 check digit of the others.
    static bool gtin(std::string_view code, std::size_t length);

private:
    // Code text and the number of consecutive frames it was read in, in the frame's order.
    std::vector<std::pair<std::string, int>> counts_;
};

}  // namespace tovera
