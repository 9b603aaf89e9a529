// A stand-in libOrvane1.so whose f0 writes some text and then answers that it could not
// write it all, as a converter that fails part way may do: the text must not be used.
#include <cstdint>
#include <cstdio>

#include "pdftotext/PdfToTextExport.h"

extern "C" __attribute__((visibility("default"))) std::int32_t f0(std::int32_t, const char*, std::int32_t,
                                                                   const char* textPath) {
  if (std::FILE* text = std::fopen(textPath, "wb")) {
    std::fputs("Testo a met\xE0.\r\n", text);
    std::fclose(text);
  }
  return orvane::pdftotext::kNotCreated;
}
