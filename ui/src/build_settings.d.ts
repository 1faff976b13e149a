/** The favicon service's base address (scheme and host), from the program's build settings. */
declare const __FAVICON_SERVICE__: string;
