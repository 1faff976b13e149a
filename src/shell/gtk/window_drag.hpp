#pragma once
// Moving the window by the page's title strip: the page asks once the primary
// button went down on the strip, and the window follows the pointer from there.
typedef struct _GtkWindow GtkWindow;

namespace vaxel::gtk {

// Starts moving `window` with the pointer (primary button, from where the
// pointer is now); the window manager, or GTK where there is none, moves it
// until the button is released. When the button is no longer down, the window
// stays where it is. False when the window is not shown or no pointer exists.
bool begin_window_move(GtkWindow* window);

}  // namespace vaxel::gtk
