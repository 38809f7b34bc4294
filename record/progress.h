// The four counters of a call's progress window: a phase expects `total`
// items and counts them in `processed`; `percentage` is the share done, and
// `value` is what the thermometer last showed, so the window is redrawn only
// when the share moves. Part of one call's working storage, calling thread only.
#pragma once

#include <cstdint>

namespace tavro {

struct Progress {
    int32_t total = 0;
    int32_t processed = 0;
    uint8_t percentage = 0;
    uint8_t value = 0; // what the thermometer shows

    // Starts a phase: total, processed 0, percentage 0. The value stays.
    void startPhase(int32_t expected);
    // Counts one processed item; true when the thermometer must show a new value.
    bool count();
};

} // namespace tavro
