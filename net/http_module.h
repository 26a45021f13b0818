// Start-up and shut-down of the HTTP module.
#pragma once

namespace corvela {

// Readies the transport library, between the trace lines "Before QXHttp"
// and "End QXHttp".
void StartHttpModule();
// Waits for server probes still running, releases the captcha recognizer
// and frees the process-wide proxy list.
void StopHttpModule();

}  // namespace corvela
