#pragma once

// A mail link as it is handed to the system's mail program. A mailto URL can carry any header
// field, and mail programs honour some that no page should set, such as `attach=` naming a
// local file to send along. Only the recipient and the fields a person writes are kept.

#include <string>
#include <string_view>

namespace loomi::platform {

// A mailto URL rebuilt from its recipients and its subject, body, cc and bcc fields (in their
// order, names in lower case, the rest dropped, fragment dropped). Other URLs come back as given.
std::string link_for_the_system(std::string_view url);

}  // namespace loomi::platform
