// The module's entry point. The library keeps no global state, so there is
// nothing to set up or tear down for any reason the loader gives.

extern "C" int __stdcall DllMain(void *, unsigned long, void *) { return 1; }
