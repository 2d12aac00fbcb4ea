// Linked into tests that open windows: GTK and fontconfig keep memory until the process ends, which
// the leak checker would report as leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
