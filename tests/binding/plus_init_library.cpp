// A Korvane.dll whose only export is literally named "+init" (see
// plus_init_library.def): the binding must not find "init" in it.
extern "C" int plusInit(unsigned) {
    return 1;
}
