#pragma once
// The engine library loaded by path for the programs that call it directly (tools, tests and
// benchmarks): its exports resolved by name. The library stays loaded for the rest of the
// process; the exports are nullptr when it did not load.
#include <dlfcn.h>

#include <string>

#include "pdfengine/Orvane4.h"

struct Orvane4Loader {
  decltype(&::p0) P0 = nullptr;
  decltype(&::p1) P1 = nullptr;
  decltype(&::p2) P2 = nullptr;
  decltype(&::p3) P3 = nullptr;
  decltype(&::p4) P4 = nullptr;
  decltype(&::p5) P5 = nullptr;
  std::string Error;  // dlerror's text when loading failed

  explicit Orvane4Loader(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      Error = error ? error : "cannot load " + path;
      return;
    }
    P0 = reinterpret_cast<decltype(&::p0)>(dlsym(handle, "p0"));
    P1 = reinterpret_cast<decltype(&::p1)>(dlsym(handle, "p1"));
    P2 = reinterpret_cast<decltype(&::p2)>(dlsym(handle, "p2"));
    P3 = reinterpret_cast<decltype(&::p3)>(dlsym(handle, "p3"));
    P4 = reinterpret_cast<decltype(&::p4)>(dlsym(handle, "p4"));
    P5 = reinterpret_cast<decltype(&::p5)>(dlsym(handle, "p5"));
    if (!P0 || !P1 || !P2 || !P3 || !P4 || !P5) {
      Error = path + " lacks its exports";
      P0 = nullptr;
      P1 = nullptr;
      P2 = nullptr;
      P3 = nullptr;
      P4 = nullptr;
      P5 = nullptr;
    }
  }
  bool Loaded() const { return P0 != nullptr; }
};
