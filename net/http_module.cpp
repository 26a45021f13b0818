/*
 * Starts and stops the HTTP module; the work of each runs only when the shared module counter's
 * Start or Stop returns true.
 */
#include "net/http_module.h"

#include "net/http.h"
#include "net/http_transport.h"
#include "net/proxy.h"
#include "net/server_selector.h"
#include "util/boot_trace.h"
#include "util/module_count.h"

namespace corvela {
namespace {
TModuleCount gModule;
}

void StartHttpModule() {
  if (!gModule.Start()) return;
  WriteBootTrace(u"Before QXHttp");
  InitHttpTransport();
  WriteBootTrace(u"End QXHttp");
}

void StopHttpModule() {
  if (!gModule.Stop()) return;
  WaitForServerProbes();
  RegisterCaptchaRecognizer(nullptr);
  FreeGlobalProxyList();
}

}  // namespace corvela
