#pragma once
// The display's pointer, moved and pressed as a user's hand would (the X
// server's test extension), for tests of the window on a real display.

namespace vaxel::testing {

class XPointer {
public:
    // The primary button goes down or comes up.
    static void press(bool down);
    // The pointer goes to this point of the screen.
    static void move_to(int left, int top);
};

}  // namespace vaxel::testing
