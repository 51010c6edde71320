// Where a web view may go.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/navigation.hpp"

namespace loomi::platform {
namespace {

using enum NavigationVerdict;
using enum NavigationTrigger;

constexpr std::string_view main_page = "loomi://localhost/index.html";

// A person clicking a link in the top frame of a main window that shows its page.
NavigationRequest clicked(std::string_view url) {
  // shown_url equals own_page, which means the window is past its first load. Tests start from
  // this request and change single fields, so a different verdict can be traced to the field that
  // changed.
  return {.url = url, .trigger = link_click, .user_gesture = true, .main_frame = true,
          .shown_url = main_page, .own_page = main_page};
}

// Trigger, gesture and frame are the same in each row, so the address alone decides. The scheme is
// compared without regard to case. Our own scheme with another host is refused and not handed to
// the system, and so are the empty string and text that does not parse as an address.
TEST(Navigation, ClickedLinksByScheme) {
  const std::vector<std::pair<std::string, NavigationVerdict>> cases = {
      {"https://example.com/docs", open_externally},
      {"HTTP://EXAMPLE.COM", open_externally},
      {"mailto:someone@example.com", open_externally},
      {"tel:+15550100", open_externally},
      {"loomi://localhost.evil.example/index.html", refuse},
      {"loomi://other/index.html", refuse},
      {"file:///etc/passwd", refuse},
      {"javascript:alert(1)", refuse},
      {"data:text/html,<p>x</p>", refuse},
      {"about:blank", refuse},
      {"ftp://example.com/", refuse},
      {"", refuse},
      {"not a url", refuse},
  };
  for (const auto& [url, verdict] : cases) EXPECT_EQ(judge_navigation(clicked(url)), verdict) << url;
}

// Only a person's click on a link in the top frame reaches the system; frames, forms, refreshes
// and scripts do not.
TEST(Navigation, OutsideLinksLeaveOnlyFromAClickInTheTopFrame) {
  struct Case {
    std::string what;
    NavigationTrigger trigger;
    bool user_gesture;
    bool main_frame;
    NavigationVerdict verdict;
  };
  // The second and third rows each differ from the first in one field, the frame or the gesture,
  // which shows that both conditions are needed. The row with a script run from a click has the
  // gesture and the top frame but the trigger other, so a gesture does not make up for the wrong
  // trigger.
  const std::vector<Case> cases = {
      {"a clicked link", link_click, true, true, open_externally},
      {"a link clicked inside a frame", link_click, true, false, refuse},
      {"a script clicking a link", link_click, false, true, refuse},
      {"a frame loading its source", other, false, false, refuse},
      {"a refresh or a script setting location", other, false, true, refuse},
      {"a script run from a click setting location", other, true, true, refuse},
      {"a form sent by a click", form_submission, true, true, refuse},
      {"a form sent by a script", form_submission, false, true, refuse},
      {"a history step", back_forward, true, true, refuse},
      {"a reload", reload, true, true, refuse},
  };
  for (const auto& c : cases) {
    // The address is one that a plain click opens externally, so a refusal here can come only from
    // the three fields set below.
    NavigationRequest request = clicked("https://example.com/docs");
    request.trigger = c.trigger;
    request.user_gesture = c.user_gesture;
    request.main_frame = c.main_frame;
    EXPECT_EQ(judge_navigation(request), c.verdict) << c.what;
  }
}

// A file or link dropped on a view whose page did not take the drop is loaded by WebKit in place
// of the page, as a navigation of no particular kind that a person started: it is refused.
TEST(Navigation, WhatIsDroppedOnTheViewIsNotOpened) {
  for (const std::string url : {"file:///home/someone/main.py", "https://example.com/dropped",
                                 "loomi://localhost/companion.html"}) {
    NavigationRequest request = clicked(url);
    // clicked leaves user_gesture and main_frame true, so the trigger is the one thing that sets a
    // drop apart from a click. The https address shows that it matters: clicked it would open
    // externally, dropped it must be refused.
    request.trigger = other;
    EXPECT_EQ(judge_navigation(request), refuse) << url;
  }
}

// A window keeps the page it opened with: anything that would load another document of ours
// into it (and wipe what it shows) is refused.
TEST(Navigation, OwnOriginOnlyForTheFirstLoadAFragmentHistoryOrReload) {
  // A case holds a whole request because the verdict also depends on shown_url and own_page, which
  // the rows vary.
  struct Case {
    std::string what;
    NavigationRequest request;
    NavigationVerdict verdict;
  };
  constexpr std::string_view companion = "loomi://localhost/companion.html";
  // A request without shown_url is a first load: it must be in the top frame and its address must
  // equal own_page, so main_page passes in the main window while companion does not. Once a page
  // is shown, what stays is a top-frame link to a fragment of that same page, a history step or a
  // reload. Going from index.html#notes to the bare index.html is refused, because a browser loads
  // the document again when the new address has no fragment.
  const std::vector<Case> cases = {
      {"the main window's first load", {.url = main_page, .main_frame = true, .own_page = main_page},
       stay_in_view},
      {"the companion window's first load", {.url = companion, .main_frame = true, .own_page = companion},
       stay_in_view},
      {"another page as a window's first load", {.url = companion, .main_frame = true, .own_page = main_page},
       refuse},
      {"a first load into a frame", {.url = main_page, .main_frame = false, .own_page = main_page}, refuse},
      {"a link to the page itself",
       {.url = main_page, .trigger = link_click, .user_gesture = true, .main_frame = true,
        .shown_url = main_page, .own_page = main_page},
       refuse},
      {"a link to another page of ours", clicked(companion), refuse},
      {"a link to the origin's root", clicked("loomi://localhost/"), refuse},
      {"a link to the page with a query", clicked("loomi://localhost/index.html?x=1"), refuse},
      {"a fragment link", clicked("loomi://localhost/index.html#notes"), stay_in_view},
      {"a fragment in a frame",
       {.url = "loomi://localhost/index.html#notes", .trigger = other, .main_frame = false,
        .shown_url = main_page, .own_page = main_page},
       refuse},
      {"a fragment of another page", clicked("loomi://localhost/companion.html#notes"), refuse},
      {"leaving a fragment for the bare page",
       {.url = main_page, .trigger = link_click, .user_gesture = true, .main_frame = true,
        .shown_url = "loomi://localhost/index.html#notes", .own_page = main_page},
       refuse},
      {"a history step within the page",
       {.url = main_page, .trigger = back_forward, .main_frame = true,
        .shown_url = "loomi://localhost/index.html#notes", .own_page = main_page},
       stay_in_view},
      {"the page's own reload",
       {.url = main_page, .trigger = reload, .main_frame = true, .shown_url = main_page, .own_page = main_page},
       stay_in_view},
      {"a form sent to the page",
       {.url = main_page, .trigger = form_submission, .user_gesture = true, .main_frame = true,
        .shown_url = main_page, .own_page = main_page},
       refuse},
      {"a refresh to the page",
       {.url = main_page, .trigger = other, .main_frame = true, .shown_url = main_page, .own_page = main_page},
       refuse},
  };
  // The own_page of a row matters as much as its address: companion.html stays in view as the
  // first load of the companion window and is refused in the main one.
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.request), c.verdict) << c.what;
}

TEST(Navigation, OwnPagesAreOnlyThoseOfOurOrigin) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"loomi://localhost/index.html", true},
      {"loomi://localhost/companion.html#x", true},
      {"loomi://localhost", true},
      {"loomi://localhost?x", true},
      {"loomi://localhost.evil.example/index.html", false},
      {"loomi://localhost:8080/index.html", false},
      {"https://localhost/index.html", false},
  };
  for (const auto& [url, own] : cases) EXPECT_EQ(is_app_page(url), own) << url;
}

// A blob address carries the origin of the page that made it after the blob: prefix, and that
// inner origin is what has to be ours. Unlike a link to the outside, a click within a frame is
// enough here, but without a gesture the file is refused.
TEST(Navigation, AFileThePageMadeIsSavedOnlyWhenAPersonAskedForIt) {
  // The lambda below takes its address as a view, so this string is a local that lives until the
  // end of the test.
  const std::string page_file = "blob:loomi://localhost/0f8e2c1a-5b7d-4e8f-9a1b-2c3d4e5f6a7b";
  const auto request = [](std::string_view url, bool gesture, bool main_frame) {
    // The trigger is a link click in each row, so the verdict turns on the address and the
    // gesture; the frame flag is varied to show that it changes nothing.
    return NavigationRequest{.url = url, .trigger = NavigationTrigger::link_click, .user_gesture = gesture,
                             .main_frame = main_frame, .shown_url = "loomi://localhost/index.html",
                             .own_page = "loomi://localhost/index.html"};
  };
  // The refused addresses, apart from the one without a gesture, come with a gesture in the top
  // frame, so their origin or scheme is the reason. A port makes a different origin, and a data
  // address names no origin at all.
  const struct {
    const char* what;
    NavigationRequest request;
    NavigationVerdict verdict;
  } cases[] = {
      {"a click on the page's own file", request(page_file, true, true), NavigationVerdict::save_as_download},
      {"the same from a frame of ours", request(page_file, true, false), NavigationVerdict::save_as_download},
      {"a script with nobody asking", request(page_file, false, true), NavigationVerdict::refuse},
      {"a file of another origin", request("blob:https://example.com/0f8e2c1a", true, true), NavigationVerdict::refuse},
      {"a look-alike origin", request("blob:loomi://localhost.evil.example/0f8e", true, true),
       NavigationVerdict::refuse},
      {"a look-alike port", request("blob:loomi://localhost:1/0f8e", true, true), NavigationVerdict::refuse},
      {"a data address", request("data:application/json,{}", true, true), NavigationVerdict::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.request), c.verdict) << c.what;
}

}  // namespace
}  // namespace loomi::platform
