#pragma once

#include <QtGlobal>

#include "platform/image/image.h"

// The budget of one decode set for as long as it lives, as on a machine whose budget it is;
// then the machine's own again.
class WholeDecodeBudget {
public:
    explicit WholeDecodeBudget(qint64 bytes) { image::setWholeDecodeBudget(bytes); }
    ~WholeDecodeBudget() { image::setWholeDecodeBudget(0); }
    WholeDecodeBudget(const WholeDecodeBudget&) = delete;
    WholeDecodeBudget& operator=(const WholeDecodeBudget&) = delete;
};
