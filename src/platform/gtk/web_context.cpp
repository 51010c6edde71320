#include "platform/gtk/web_context.hpp"

#include <string_view>
#include <vector>

#include "logging/logging.hpp"
#include "platform/browser_language.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

std::string app_directory(const char* base, const std::string& identifier) {
  GTextPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

}  // namespace

GObjectPtr<WebKitWebContext> build_web_context(const std::string& identifier,
                                               const std::string& content_policy) {
  const std::string data_directory = app_directory(g_get_user_data_dir(), identifier);
  const std::string cache_directory = app_directory(g_get_user_cache_dir(), identifier);
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_directory.c_str(), "base-cache-directory",
      cache_directory.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> web_context(
      webkit_web_context_new_with_website_data_manager(data.get()));

  // Our windows each show one page of our own and never go back or forward: the document viewer
  // model keeps no pages for back and forward and the smallest memory cache, which the web
  // process otherwise fills and holds while the window sits idle.
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // The page picks its first language from the browser's; give it the desktop's locale.
  std::vector<std::string_view> locale_names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) locale_names.emplace_back(*name);
  const std::string language = browser_language(locale_names);
  const gchar* languages[] = {language.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(web_context.get(), languages);

  const std::string scheme(app_scheme);
  // The policy is the shell's, which outlives its web context.
  webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), &serve_app_scheme,
                                         const_cast<std::string*>(&content_policy), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // For the start-up trace: when WebKit launches a web process for one of our views.
  g_signal_connect(web_context.get(), "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext*, gpointer) {
                     logging::logger("quorvex_loomi::shell")->debug("web process launching");
                   }),
                   nullptr);
  return web_context;
}

}  // namespace loomi::platform::gtk
