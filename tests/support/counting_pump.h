// A stand-in for the window's event processing in the ping check and the
// check after an update: counts how often events were processed and, when
// told, reports the window closed from a given call on.
#pragma once

#include "update/ping_check.h"

namespace trellan::test {

class CountingPump final : public EventPump {
public:
    // `abandon_at_call`: the call from which on the window counts as closed;
    // 0 keeps it open.
    explicit CountingPump(int abandon_at_call = 0) : abandon_at(abandon_at_call) {}
    void process_events() override { ++calls; }
    bool abandoned() const override { return abandon_at > 0 && calls >= abandon_at; }

    int calls = 0;
    int abandon_at = 0;
};

} // namespace trellan::test
