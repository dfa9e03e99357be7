/*
 * Routes error messages to an installed Reporter, or to qCritical when none is set. guard runs a
 * function and reports whatever it throws instead of letting it propagate, and an exception with
 * an empty what() is reported as a fixed text.
 */
#include "platform/errors/guard.h"

#include <QtGlobal>

namespace errors {
namespace {

const QString kUnexpected = QStringLiteral("An unexpected error occurred.");

Reporter& reporter() {
    static Reporter installed;
    return installed;
}

void report(const QString& message) {
    if (const Reporter& shown = reporter())
        shown(message);
    else
        qCritical("%s", qUtf8Printable(message));
}

}  // namespace

void setReporter(Reporter reporter) {
    errors::reporter() = std::move(reporter);
}

void showException(const std::exception& e) {
    const QString message = QString::fromStdString(e.what());
    report(message.isEmpty() ? kUnexpected : message);
}

void showUnknownException() {
    report(kUnexpected);
}

// Returns true only when fn returned normally; any exception is reported and gives false.
bool guard(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showUnknownException();
    }
    return false;
}

}  // namespace errors
