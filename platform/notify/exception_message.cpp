/*
 * Rethrows the stored exception to read its what() text as UTF-8, or gives a fixed text for
 * anything else.
 */
#include "platform/notify/exception_message.h"

QString ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& raised) {
        return QString::fromUtf8(raised.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
