/*
 * Chooses the English and Arabic words for a failed camera start: a denied permission points to
 * the settings, and every other failure gets the general text.
 */
#include "features/scanning/camera_scanner.h"

namespace tovera {

Words cameraProblemWords(CameraFailure failure) {
    if (failure == CameraFailure::permissionDenied) {
        return {QStringLiteral("Camera access is off. Allow it in Android settings, or type the code."),
                QStringLiteral("الوصول إلى الكاميرا متوقف. اسمح به من إعدادات أندرويد، أو اكتب الرمز.")};
    }
    return {QStringLiteral("The camera could not start. Type the code instead."),
            QStringLiteral("تعذّر تشغيل الكاميرا. اكتب الرمز بدلاً من ذلك.")};
}

}  // namespace tovera
