/*
 * Builds the English and Arabic sentences shown when a count entry is refused. Each exported
 * function returns both languages together, and sentences with values in them carry numbered
 * markers that are filled with the same arguments on both sides. The functions keep no state, so
 * calls may come in any order. A marker or limit changed in one language has to be changed in the
 * other as well.
 */
#include "features/main/count_entry_words.h"

#include "features/main/count_numbers.h"
#include "protocol/core/exact_values.h"

namespace tovera {
namespace {

Words words(const char16_t* english, const char16_t* arabic) {
    return {QString::fromUtf16(english), QString::fromUtf16(arabic)};
}

// The same text replaces the marker in both languages, so each sentence must contain %1.
Words filled(const Words& words, const QString& first) { return {words.en.arg(first), words.ar.arg(first)}; }

// Both values go in with one arg call, which replaces every %1 and %2 in a single pass. A sentence
// may therefore repeat %1, as the lot change sentences do, and a percent sign inside a value is
// not taken for a marker.
Words filled(const Words& words, const QString& first, const QString& second) {
    return {words.en.arg(first, second), words.ar.arg(first, second)};
}

// Gives the size only: a negative value is negated first, so the caller must tell the direction,
// by a sign or in words.
QString units(const BigInteger& value) {
    return plainDecimal(QString::fromStdString(Quantity::fromUnits(value < 0 ? BigInteger(-value) : value).toWire()));
}

// Signed, with the minus sign a reader expects.
QString signedUnits(const BigInteger& value) {
    // Zero returns early, as it would otherwise fall to the plus branch and read as a signed
    // amount.
    if (value == 0) return QStringLiteral("0");
    return (value < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + units(value);
}

}  // namespace

Words countQuantityFaultWords() {
    return words(u"Type the counted quantity as a number of 0 or more with up to six decimals, then press Record "
                 u"quantity again.",
                 u"اكتب الكمية المعدودة رقمًا من 0 فأكثر بست خانات عشرية كحد أقصى، ثم اضغط «تسجيل الكمية» مجددًا.");
}

Words countPriceFaultWords() {
    return words(u"Type the box selling price as an amount of 0 or more with up to four decimals, or leave it empty, "
                 u"then press Record quantity again.",
                 u"اكتب سعر بيع العلبة مبلغًا من 0 فأكثر بأربع خانات عشرية كحد أقصى أو اتركه فارغًا، ثم اضغط «تسجيل "
                 u"الكمية» مجددًا.");
}

// Words the one faulty field of one lot change.
Words countAllocationFaultWords(const CountAllocationFault& fault) {
    using Field = CountAllocationFault::Field;
    // Rows count from 0 in the fault and from 1 on the screen: fault.row 0 reads as "Lot change
    // 1".
    const QString row = QString::number(fault.row + 1);
    switch (fault.field) {
        case Field::lot:
            return filled(words(u"Lot change %1: choose the lot in stock it changes.",
                                u"تغيير الدفعة %1: اختر دفعة المخزون التي يغيّرها."),
                          row);
        case Field::quantity:
            return filled(words(u"Lot change %1: type its quantity in base units, more than 0 with up to six decimals.",
                                u"تغيير الدفعة %1: اكتب كميته بالوحدة الأساسية، أكبر من 0 بست خانات عشرية كحد أقصى."),
                          row);
        case Field::cost:
            return filled(words(u"Lot change %1: type the new lot's cost per base unit, 0 or more with up to four "
                                u"decimals.",
                                u"تغيير الدفعة %1: اكتب تكلفة الوحدة للدفعة الجديدة، من 0 فأكثر بأربع خانات عشرية كحد "
                                u"أقصى."),
                          row);
        case Field::expiry:
            return filled(words(u"Lot change %1: type the expiry as printed on the box, a day as 2027-03-31 or a month "
                                u"as 2027-03, or choose No expiry.",
                                u"تغيير الدفعة %1: اكتب تاريخ الانتهاء كما هو مطبوع على العلبة، يومًا مثل 2027-03-31 "
                                u"أو شهرًا مثل 2027-03، أو اختر «لا ينتهي»."),
                          row);
    }
    // Each listed field returns above, so this is reached only by a value outside them, and gives
    // empty words. With no default case, a compiler that checks switches can point out a newly
    // added field.
    return {};
}

Words countLineWords(int position, const std::optional<std::string>& product, const std::optional<std::string>& batch) {
    Words line = {QStringLiteral("line ") + QString::number(position), QStringLiteral("السطر ") + QString::number(position)};
    // Without a product the batch is left out too, even when one is given, since the bracket opens
    // with the product's name.
    if (!product) return line;
    const QString name = QString::fromStdString(*product);
    line.en += QStringLiteral(" (") + name;
    line.ar += QStringLiteral(" (") + name;
    if (batch) {
        line.en += QStringLiteral(" · Batch ") + QString::fromStdString(*batch);
        line.ar += QStringLiteral(" · التشغيلة ") + QString::fromStdString(*batch);
    }
    line.en += u')';
    line.ar += u')';
    return line;
}

// Picks one of three sentences by the sign of the difference: none, more than held, or fewer. The
// total of the lot changes keeps its sign in all three, because it can run against the difference.
Words countLotChangesWords(const CountLotChangesOff& off) {
    const QString moved = signedUnits(off.moved);
    if (off.difference == 0) {
        return filled(words(u"You counted what Main holds for this batch, so it takes no lot change, and the lot "
                            u"changes come to %1. Remove them, then press Record quantity again.",
                            u"عددت ما تحمله المحطة الرئيسية لهذه التشغيلة، فلا يلزمها تغيير دفعات، ومجموع تغييرات "
                            u"الدفعات %1. احذفها ثم اضغط «تسجيل الكمية» مجددًا."),
                      moved);
    }
    // The sign is dropped here because "more" or "fewer" carries it. A difference of 3 fewer with
    // changes totalling 1 removed reads "3 fewer" and "come to −1", then asks for 3 to be taken
    // out in all.
    const QString difference = units(off.difference);
    if (off.difference > 0) {
        return filled(words(u"You counted %1 more than Main holds for this batch, and the lot changes come to %2. "
                            u"Make them add %1 in all, each one Add to stock (to a lot in stock or a new lot), then "
                            u"press Record quantity again.",
                            u"عددت %1 أكثر مما تحمله المحطة الرئيسية لهذه التشغيلة، ومجموع تغييرات الدفعات %2. "
                            u"اجعلها تضيف %1 إجمالًا، كلها «إضافة إلى المخزون» (إلى دفعة في المخزون أو دفعة جديدة)، "
                            u"ثم اضغط «تسجيل الكمية» مجددًا."),
                      difference, moved);
    }
    return filled(words(u"You counted %1 fewer than Main holds for this batch, and the lot changes come to %2. Make "
                        u"them take %1 out in all, each one Remove from stock from a lot it is missing from, then "
                        u"press Record quantity again.",
                        u"عددت %1 أقل مما تحمله المحطة الرئيسية لهذه التشغيلة، ومجموع تغييرات الدفعات %2. اجعلها "
                        u"تخصم %1 إجمالًا، كلها «خصم من المخزون» من دفعة نقصت منها، ثم اضغط «تسجيل الكمية» مجددًا."),
                  difference, moved);
}

}  // namespace tovera
