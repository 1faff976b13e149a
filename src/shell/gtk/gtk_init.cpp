// The GTK/WebKitGTK window shell.
