// The sanitizers' settings for every program of the sanitizer build (the game, the tests, the
// benchmarks, the soak), so that a developer who runs one by hand gets the same checks as CI.
// Options given in ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still override these.

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    // Every report ends the program with a failing status; leaks are checked at exit.
    return "detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "suppressions=" BW_LSAN_SUPPRESSIONS;
}

}
