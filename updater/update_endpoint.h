// The update endpoint: the base address and CGI program that every request
// to the update server starts from.
#pragma once

#include <string>

namespace corvela {

// Base address, ending in "/" whenever the endpoint is valid.
const std::u16string& UpdateBaseURL();
// The CGI program's name from the system settings.
const std::u16string& UpdateCGIName();
// "cgi-bin/" + UpdateCGIName() + "?".
const std::u16string& UpdateCGIPath();

// Sets the endpoint from `url`, or from the system settings when `url` is
// empty. False when no base address or no CGI name can be had.
bool InitUpdateURL(const std::u16string& url);

// `url` with the chosen update server as its host: the server remembered in
// the user settings when it is still listed, else a new choice among the
// system settings' servers. With no server to choose, `url` stays as it is.
std::u16string ResolveServerURL(const std::u16string& url);

// Presets the endpoint from the system settings (loading them).
void StartUpdateEndpointModule();
// Clears the endpoint.
void StopUpdateEndpointModule();

}  // namespace corvela
