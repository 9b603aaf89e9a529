#pragma once
// AddressSanitizer's defaults for a program that runs Qt WebEngine. WebEngine's own
// (uninstrumented) code frees some objects with a sized delete whose size differs from
// the allocation's, which AddressSanitizer's replacement delete would report as our
// fault. The options are read when the program starts, so the program itself must carry
// them: one source file of each such program (that is surely linked in) says
// ORVANE_WEBENGINE_SANITIZER_OPTIONS once at file scope. The environment's ASAN_OPTIONS
// still wins for every other option.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_WEBENGINE_SANITIZER_OPTIONS                                              \
  extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { \
    return "new_delete_type_mismatch=0";                                                \
  }
#else
#define ORVANE_WEBENGINE_SANITIZER_OPTIONS
#endif
