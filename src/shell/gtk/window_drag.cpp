#include "shell/gtk/window_drag.hpp"

#include <gtk/gtk.h>

namespace vaxel::gtk {

bool begin_window_move(GtkWindow* window) {
    GdkWindow* shown = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!shown) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(shown));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    // A quick click is over before its call arrives: a move started now would
    // follow the pointer's next motion with no button down.
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, shown, nullptr, &buttons);
    if (!(buttons & GDK_BUTTON1_MASK)) return true;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gdk_window_begin_move_drag_for_device(shown, pointer, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    return true;
}

}  // namespace vaxel::gtk
