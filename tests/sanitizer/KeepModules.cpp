// Preloaded into the tests of a sanitised build (and the programs they run):
// libraries loaded at run time (GStreamer's plugins, the GL driver) stay
// loaded to the end. When they are unloaded at exit, the memory their
// globals still hold looks lost to LeakSanitizer, which can no longer even
// name the library that allocated it; kept loaded, that memory is reachable
// and only real leaks are reported.
extern "C" int dlclose(void* handle) {
    (void)handle;
    return 0;
}
