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

// Libraries opened at run time stay loaded until the process ends. SDL closes its GL driver stack
// (Mesa's EGL, swrast and LLVM) when the window goes; what those libraries hold in their own globals
// then points nowhere and LeakSanitizer reported it as thousands of leaks in "<unknown module>" frames
// (a window test: 7 KB in 257 blocks, none allocated by our code, none with the software renderer).
// Kept loaded, that memory stays reachable, as it is in the game until it exits; our own code is never
// loaded this way, so nothing of ours is hidden.
extern "C" __attribute__((visibility("default"))) int dlclose(void*) { return 0; }
