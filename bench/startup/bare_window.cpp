// The floor for start-up and memory: a bare GTK window with a WebKit view showing an empty page
// that makes one script-message call when it has loaded, and nothing else. It prints
// "first-call" on standard output when that call arrives.

#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* page =
    "<!doctype html><html><head><meta charset=utf-8><title>floor</title></head><body>"
    "<script>window.webkit.messageHandlers.probe.postMessage('ready');</script></body></html>";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool without_acceleration = argc > 1 && g_strcmp0(argv[1], "--no-acceleration") == 0;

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
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
