#include "platform/gtk/dropped_files.hpp"

#include "logging/logging.hpp"
#include "platform/dropped_files.hpp"
#include "platform/gtk/webkit_ptr.hpp"

namespace loomi::platform::gtk {

namespace {

const auto& log() {
  static const auto logger = logging::logger("quorvex_loomi::shell");
  return logger;
}

constexpr const char* drop_key = "loomi-file-drop";

// What one view has been offered by the drag over it so far.
struct PendingDrop {
  EventSink* events = nullptr;
  GdkDragContext* context = nullptr;  // compared only, never used: the drag it belongs to
  std::vector<std::string> paths;
};

std::string base64(const std::string& bytes) {
  GTextPtr text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return text.get();
}

// WebKit fetches the drag's addresses as soon as it enters the view, to decide what a drop would
// do; they are kept here until the drop.
void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer user_data) {
  auto& pending = *static_cast<PendingDrop*>(user_data);
  GTextPtr target(gdk_atom_name(gtk_selection_data_get_target(data)));
  if (target == nullptr || std::string_view(target.get()) != "text/uri-list") return;
  pending.context = context;
  pending.paths.clear();
  // Dragged from inside this program: a page's drag names whatever files it likes.
  if (gtk_drag_get_source_widget(context) != nullptr) return;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    GTextPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) pending.paths.emplace_back(path.get());
  }
  g_strfreev(uris);
}

// Runs before the view's own handler of every drop in the program, which ends the signal.
gboolean on_any_drop(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  auto* widget = g_value_get_object(&values[0]);
  auto* pending = static_cast<PendingDrop*>(g_object_get_data(G_OBJECT(widget), drop_key));
  if (pending == nullptr || pending->paths.empty()) return TRUE;
  if (g_value_get_object(&values[1]) != pending->context) return TRUE;
  const auto paths = std::move(pending->paths);
  pending->paths.clear();
  pending->context = nullptr;
  log()->info("{} files dropped", paths.size());
  if (auto told = pending->events->emit(files_dropped_event, dropped_files(paths)); !told) {
    log()->warn("cannot hand dropped files to the page: {}", told.error());
  }
  return TRUE;  // the hook stays
}

}  // namespace

Json dropped_files(const std::vector<std::string>& paths) {
  Json files = Json::array();
  for (const auto& dropped : read_dropped_files(paths)) {
    Json file = Json::object();
    file["name"] = dropped.name;
    file["size"] = dropped.size;
    if (dropped.bytes) file["content"] = base64(*dropped.bytes);
    if (!dropped.refused.empty()) file["refused"] = dropped.refused;
    files.push_back(std::move(file));
  }
  return files;
}

void hand_dropped_files_to_page(WebKitWebView* view, EventSink& events) {
  static const gulong hook = g_signal_add_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0,
                                                        on_any_drop, nullptr, nullptr);
  (void)hook;
  auto* pending = new PendingDrop{.events = &events};
  g_object_set_data_full(G_OBJECT(view), drop_key, pending,
                         +[](gpointer data) { delete static_cast<PendingDrop*>(data); });
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), pending);
}

}  // namespace loomi::platform::gtk
