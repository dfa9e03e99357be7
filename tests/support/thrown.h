#pragma once

// The error a step throws, for tests that compare its message.
#include <QString>
#include <utility>

#include "platform/errors/errors.h"

// The message of the errors::Error that step throws; "<no error>" when it throws none.
template <typename Step>
QString thrownMessage(Step&& step) {
    try {
        std::forward<Step>(step)();
    } catch (const errors::Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
