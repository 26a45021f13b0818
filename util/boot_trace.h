// The start-up trace log "BootStrap.log" in the user data folder, shared by
// every program of the product. Each line tells when, which program, what,
// and the seconds since that program's trace module started.
#pragma once

#include <string_view>

namespace corvela {

// Appends one line; does nothing before the module starts or after it
// stops, and never fails the caller (a line that cannot be written is lost).
// Any thread of any program may call it: lines are never interleaved.
void WriteBootTrace(std::u16string_view message);

void StartBootTraceModule();
void StopBootTraceModule();

}  // namespace corvela
