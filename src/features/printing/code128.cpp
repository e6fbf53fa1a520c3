/*
 * Encodes text as Code 128 bar and space widths, and decides which text a receipt carries for an
 * order number. symbolValues picks the code set and gives the start and data values;
 * code128Modules adds the check character and the stop pattern and expands them all through the
 * pattern table. receiptCode shapes order numbers to suit the denser digit set, and
 * matchesReceiptCode uses it again so that a scan leads back to its order.
 */
#include "features/printing/code128.h"

#include <algorithm>
#include <array>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kCheckModulus = 103;

// The six element widths of the symbol characters 0 to 105 (ISO/IEC 15417).
constexpr std::array<const char*, 106> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStop = "2331112";

// Accepts ASCII digits only. Arabic-Indic digits must fail here, because the pair arithmetic in
// symbolValues subtracts '0' from each character.
bool isDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Set C packs two digits in one symbol: "1234" gives 105, 12, 34. Set B spends one symbol per
// character, its value being the ASCII code less 32: "A1" gives 104, 33, 17. Empty text yields the
// Set B start alone.
std::vector<int> symbolValues(const QString& text) {
    std::vector<int> values;
    if (isDigits(text) && text.size() % 2 == 0) {
        values.push_back(kStartC);
        for (qsizetype at = 0; at < text.size(); at += 2) {
            values.push_back((text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0'));
        }
        return values;
    }
    values.push_back(kStartB);
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126) throw ArgumentError("Code 128B takes printable ASCII only");
        values.push_back(c.unicode() - 32);
    }
    return values;
}

void appendWidths(std::vector<int>& modules, const char* pattern) {
    for (const char* width = pattern; *width != '\0'; ++width) modules.push_back(*width - '0');
}

}  // namespace

std::vector<int> code128Modules(const QString& text) {
    const std::vector<int> values = symbolValues(text);
    // The start value counts once and each later value is weighted by its position, from 1. For
    // "1234" that is 105 + 1 * 12 + 2 * 34 = 185, and 185 % 103 gives check value 82.
    int check = values.front();
    for (std::size_t position = 1; position < values.size(); ++position) {
        check += static_cast<int>(position) * values[position];
    }
    std::vector<int> modules;
    for (const int value : values) appendWidths(modules, kPatterns[value]);
    appendWidths(modules, kPatterns[check % kCheckModulus]);
    // The symbols before this have six widths each, so every one begins with a bar; the stop has a
    // seventh width, which makes the symbol end on a bar too.
    appendWidths(modules, kStop);
    return modules;
}

// "INV-2024-0015" becomes "20240015", which fits Set C. "A-1234567" has only seven digits and
// stays whole.
QString receiptCode(const QString& orderNumber) {
    QString digits;
    for (const QChar c : orderNumber) {
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    return digits.size() >= 8 && digits.size() % 2 == 0 ? digits : orderNumber;
}

bool matchesReceiptCode(const QString& orderNumber, const QString& typed) {
    const std::string text = typed.toStdString();
    const QString folded = QString::fromStdString(std::string(trimWhiteSpace(text))).toLower();
    // Blank input is refused before comparing, so it cannot match even an empty order number.
    if (folded.isEmpty()) return false;
    return folded == orderNumber.toLower() || folded == receiptCode(orderNumber).toLower();
}

}  // namespace tovera
