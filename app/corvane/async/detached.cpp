/*
 * Turns a caught exception into text, and offers a sink that logs this text behind a prefix.
 */
#include "detached.h"

#include <QDebug>

#include <stdexcept>

namespace corvane::async {

QString describeError(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined, so no error gives an empty text.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

ErrorSink logErrorSink(QString prefix)
{
    return [prefix = std::move(prefix)](std::exception_ptr error) {
        qWarning().noquote() << prefix + describeError(error);
    };
}

} // namespace corvane::async
