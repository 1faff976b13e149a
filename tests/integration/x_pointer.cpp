// Xlib's macros (None, Bool, True...) stay out of the tests' own files.
#include "x_pointer.hpp"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace vaxel::testing {
namespace {

Display* display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

}  // namespace

void XPointer::press(bool down) {
    XTestFakeButtonEvent(display(), 1, down ? True : False, CurrentTime);
    XSync(display(), False);
}

void XPointer::move_to(int left, int top) {
    XTestFakeMotionEvent(display(), -1, left, top, CurrentTime);
    XSync(display(), False);
}

}  // namespace vaxel::testing
