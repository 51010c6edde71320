#pragma once

// The HTTP client hands over a reply's status code but not the words after it (HTTP/2 sends
// none), while the page words a failed Jira call as "Jira API <status>: <status text>". The
// standard reason phrase stands in for the one a server may have sent.

#include <string_view>

namespace loomi::jira {

// The standard reason phrase of `status`, or "" for a code without one.
std::string_view status_text(int status);

}  // namespace loomi::jira
