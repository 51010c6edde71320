// Drops a file on whatever window lies under a point of the screen, as a person dragging it from
// a file manager would: a small window of its own offers the file as a text/uri-list drag source,
// and the pointer is pressed on it, carried to the point and let go through XTest, so the drop
// travels the real XDND protocol to the window under the point.
//
// Usage: loomi-drag-file FILE FROM_X FROM_Y TO_X TO_Y
// The source window is placed at FROM_X,FROM_Y. Exits 0 when the target accepted the drop, 1 when
// it refused it, 2 on a wrong call or when nothing happened in time.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int source_size = 48;
constexpr int steps = 24;
constexpr guint step_ms = 25;
// How long the pointer rests over the target before letting go: the web view answers a drag's
// position only once it has fetched the drag's data and asked its page, slower on a busy machine.
constexpr int resting_steps = 60;

struct Drag {
  std::string uri;
  int from_x = 0;
  int from_y = 0;
  int to_x = 0;
  int to_y = 0;
  int step = 0;
  int outcome = 2;
  GtkWidget* window = nullptr;
};

Display* x_display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void move_pointer(int x, int y) {
  XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
  XFlush(x_display());
}

void press(bool down) {
  XTestFakeButtonEvent(x_display(), 1, down ? True : False, CurrentTime);
  XFlush(x_display());
}

// One step of the gesture per call: onto the source, press, travel, rest over the target (the
// target answers each position before it will take a drop), let go.
gboolean next_step(gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  const int start_x = drag.from_x + source_size / 2;
  const int start_y = drag.from_y + source_size / 2;
  if (drag.step == 0) {
    move_pointer(start_x, start_y);
  } else if (drag.step == 1) {
    press(true);
  } else if (drag.step <= steps + 1) {
    const int done = drag.step - 1;
    move_pointer(start_x + (drag.to_x - start_x) * done / steps, start_y + (drag.to_y - start_y) * done / steps);
  } else if (drag.step <= steps + 1 + resting_steps) {
    // Small moves over the target, so it sees the drag arrive and settle.
    move_pointer(drag.to_x + (drag.step % 2), drag.to_y);
  } else if (drag.step == steps + 2 + resting_steps) {
    press(false);
    return G_SOURCE_REMOVE;
  }
  ++drag.step;
  return G_SOURCE_CONTINUE;
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  gchar* uris[] = {drag.uri.data(), nullptr};
  gtk_selection_data_set_uris(selection, uris);
}

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  std::fprintf(stderr, "the drop was not taken (GtkDragResult %d)\n", static_cast<int>(result));
  drag.outcome = 1;
  return TRUE;  // no animation of the file flying back
}

void on_end(GtkWidget*, GdkDragContext*, gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  if (drag.outcome == 2) drag.outcome = 0;
  // Let the target fetch the data it asked for before this window goes.
  g_timeout_add(500, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  g_timeout_add(step_ms, next_step, data);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s FILE FROM_X FROM_Y TO_X TO_Y\n", argv[0]);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  Drag drag;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(argv[1], nullptr, &error);
  if (uri == nullptr) {
    std::fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    return 2;
  }
  drag.uri = uri;
  g_free(uri);
  drag.from_x = std::atoi(argv[2]);
  drag.from_y = std::atoi(argv[3]);
  drag.to_x = std::atoi(argv[4]);
  drag.to_y = std::atoi(argv[5]);

  drag.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(drag.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(drag.window), source_size, source_size);
  gtk_window_move(GTK_WINDOW(drag.window), drag.from_x, drag.from_y);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(drag.window), source);
  GtkTargetEntry target = {const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_data_get), &drag);
  g_signal_connect(source, "drag-failed", G_CALLBACK(on_failed), &drag);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_end), &drag);
  g_signal_connect(drag.window, "map-event", G_CALLBACK(on_mapped), &drag);
  gtk_widget_show_all(drag.window);
  // Nothing must wait for ever: a drag that never ends is a failure.
  g_timeout_add_seconds(20, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_main();
  return drag.outcome;
}
