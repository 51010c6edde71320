/*
 * Answers requests for the app's scheme out of the embedded assets. A request passes a check of
 * its whole URI, then a lookup by path, then decompression, and the first step that fails ends it
 * with an empty 404 or 500. Successes and failures leave through the same function, which attaches
 * the policy header.
 */
#include "platform/gtk/scheme_handler.hpp"

#include <string>

#include "logging/logging.hpp"
#include "platform/assets/asset_lookup.hpp"
#include "platform/gtk/webkit_ptr.hpp"
#include "platform/navigation.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

// WebKit takes its own references to the body and the response, so callers may release theirs once
// this returns.
void finish(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, int status,
            const char* reason, const std::string& media_type, const std::string& content_policy) {
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body, length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
  // On every answer, not only the documents: an error page is a document too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", content_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_without_body(WebKitURISchemeRequest* request, int status, const char* reason,
                         const std::string& content_policy) {
  GObjectPtr<GInputStream> empty(g_memory_input_stream_new());
  finish(request, empty.get(), 0, status, reason, "text/plain", content_policy);
}

}  // namespace

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer content_policy) {
  const std::string& policy = *static_cast<const std::string*>(content_policy);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // Judged on the full URI, because the path alone does not tell the origin.
  if (!is_app_page(uri)) return finish_without_body(request, 404, "Not Found", policy);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path is looked up as the empty string.
  const assets::EmbeddedAsset* asset = assets::find_asset(path != nullptr ? path : "");
  if (asset == nullptr) return finish_without_body(request, 404, "Not Found", policy);
  auto body = assets::decompress(*asset);
  if (!body) {
    log()->error("embedded file {} is damaged: {}", asset->path, body.error());
    return finish_without_body(request, 500, "Internal Server Error", policy);
  }
  // The text moves to the heap because WebKit may read the stream after this function has
  // returned. The GBytes points into the string without copying it, and the string itself, not its
  // characters, is handed to the free function, which deletes it with the last reference.
  auto* owned = new std::string(std::move(*body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), +[](gpointer data) { delete static_cast<std::string*>(data); },
      owned));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  finish(request, stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get())), 200, "OK",
         std::string(asset->media_type), policy);
  log()->debug("served {} ({} bytes)", asset->path, g_bytes_get_size(bytes.get()));
}

}  // namespace loomi::platform::gtk
