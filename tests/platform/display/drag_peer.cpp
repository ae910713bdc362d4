// Another program for the drag and drop tests under an X server: a GTK
// window "Peer source" that drags its payload (text, or a file list when
// the payload starts with "file://"), and a window "Peer target" below it
// that takes dropped text and appends "<action> <text>" as a line to the
// output file.
//
//   vlx_drag_peer <payload> <output file> <x> <y>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* gPayload = "";
const char* gOutput = "";

bool IsFileList() { return std::strncmp(gPayload, "file://", 7) == 0; }

void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    if (IsFileList()) {
        gchar* uris[] = {const_cast<gchar*>(gPayload), nullptr};
        gtk_selection_data_set_uris(data, uris);
    } else {
        gtk_selection_data_set_text(data, gPayload, -1);
    }
}

void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                        gpointer) {
    guchar* text = gtk_selection_data_get_text(data);
    const GdkDragAction action = gdk_drag_context_get_selected_action(context);
    if (FILE* out = std::fopen(gOutput, "a")) {
        std::fprintf(out, "%s %s\n",
                     action == GDK_ACTION_MOVE   ? "move"
                     : action == GDK_ACTION_COPY ? "copy"
                                                 : "other",
                     text ? reinterpret_cast<const char*>(text) : "");
        std::fclose(out);
    }
    g_free(text);
}

GtkWidget* Window(const char* title, int x, int y) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    gtk_window_move(GTK_WINDOW(window), x, y);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vlx_drag_peer <payload> <output file> <x> <y>\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    gPayload = argv[1];
    gOutput = argv[2];
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);

    GtkWidget* source = Window("Peer source", x, y);
    GtkWidget* sourceArea = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source), sourceArea);
    GtkTargetList* offered = gtk_target_list_new(nullptr, 0);
    if (IsFileList())
        gtk_target_list_add_uri_targets(offered, 0);
    else
        gtk_target_list_add_text_targets(offered, 0);
    gtk_drag_source_set(sourceArea, GDK_BUTTON1_MASK, nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_source_set_target_list(sourceArea, offered);
    gtk_target_list_unref(offered);
    g_signal_connect(sourceArea, "drag-data-get", G_CALLBACK(OnDragDataGet), nullptr);

    GtkWidget* target = Window("Peer target", x, y + 200);
    GtkWidget* targetArea = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(target), targetArea);
    gtk_drag_dest_set(targetArea, GTK_DEST_DEFAULT_ALL, nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_dest_add_text_targets(targetArea);
    g_signal_connect(targetArea, "drag-data-received", G_CALLBACK(OnDragDataReceived), nullptr);

    gtk_widget_show_all(source);
    gtk_widget_show_all(target);
    gtk_main();
    return 0;
}
