// Linux forms of the platform interfaces.
