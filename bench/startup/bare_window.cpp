// The floor for start-up and memory: a bare GTK window with a WebKit view showing one small page
// that makes one script-message call as it is parsed, and nothing else. It prints "first-call"
// on standard output when that call arrives.
//
//   bench-bare-window [--no-acceleration] [--dark-page]
//
// By default the page is empty. With --dark-page it is a dark page with a heading, a line of text
// and a button, in the system's fonts: the least a dark interface can draw, and so the floor for
// the time until the application's first screen is on the display.

#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* empty_page =
    "<!doctype html><html><head><meta charset=utf-8><title>floor</title></head><body>"
    "<script>window.webkit.messageHandlers.probe.postMessage('ready');</script></body></html>";

constexpr const char* dark_page =
    "<!doctype html><html><head><meta charset=utf-8><title>floor</title>"
    "<meta name=color-scheme content=dark></head>"
    "<body style='background:#0f172a;color:#e2e8f0;font-family:sans-serif;margin:48px'>"
    "<h1>A dark page</h1>"
    "<p>One line of text under a heading, and a button below it.</p>"
    "<button style='background:#7c3aed;color:#fff;border:0;border-radius:8px;padding:10px 20px'>"
    "Continue</button>"
    "<script>window.webkit.messageHandlers.probe.postMessage('ready');</script></body></html>";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool without_acceleration = false;
  bool dark = false;
  for (int i = 1; i < argc; ++i) {
    without_acceleration = without_acceleration || g_strcmp0(argv[i], "--no-acceleration") == 0;
    dark = dark || g_strcmp0(argv[i], "--dark-page") == 0;
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "probe");
  g_signal_connect(content, "script-message-received::probe",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     std::puts("first-call");
                     std::fflush(stdout);
                   }),
                   nullptr);
  WebKitSettings* settings = webkit_settings_new();
  if (without_acceleration) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                            "settings", settings, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), dark ? dark_page : empty_page, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
