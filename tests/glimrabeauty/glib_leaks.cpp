// Under AddressSanitizer's leak check: GLib keeps its quark table (the interned names of
// every type, caps field and signal, made while the plugins register) for the life of the
// process and frees it never, by design; the check would report it at exit. Debian's GLib
// has no frame pointers, so the reports stop at g_malloc and can only be matched by GLib's
// module: this covers what is allocated through GLib's allocator (in the element, its two
// path strings). The element's engine and this library allocate with new and malloc and
// stay checked.
extern "C" const char *__lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
