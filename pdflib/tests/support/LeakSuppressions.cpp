// fontconfig keeps a few hundred bytes of its start-up for good, unreferenced; pages in the
// standard fonts find installed fonts through it, so that allocation is not a test's leak.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
