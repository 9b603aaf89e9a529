// The committed zlib streams of pdflib/data/resources, linked in byte for byte with the
// assembler's .incbin: the files are the only copy of the data in the tree.
#include "pdflib/data/EmbeddedResources.h"

#ifndef ORVANE_PDF_RESOURCE_DIR
#error "ORVANE_PDF_RESOURCE_DIR must name the folder of the .z resources"
#endif

// Each use places the .z file's bytes in .rodata between a start label and an end label, aligned
// to 16 bytes, and declares both labels as hidden C arrays, so a resource's size is the end label
// minus the start label. The folder name is joined to the path by string-literal concatenation, so
// it must expand to a string literal.
#define ORVANE_EMBED_RESOURCE(number)                                            \
  asm(".pushsection .rodata\n"                                                   \
      ".balign 16\n"                                                             \
      "orvane_pdf_resource_" #number ":\n"                                       \
      ".incbin \"" ORVANE_PDF_RESOURCE_DIR "/" #number ".z\"\n"                  \
      "orvane_pdf_resource_" #number "_end:\n"                                   \
      ".popsection\n");                                                          \
  extern "C" __attribute__((visibility("hidden"))) const unsigned char           \
      orvane_pdf_resource_##number[], orvane_pdf_resource_##number##_end[];

ORVANE_EMBED_RESOURCE(11101)
ORVANE_EMBED_RESOURCE(11102)
ORVANE_EMBED_RESOURCE(11103)
ORVANE_EMBED_RESOURCE(15902)
ORVANE_EMBED_RESOURCE(15903)

#define ORVANE_RESOURCE_ENTRY(number) \
  {number, orvane_pdf_resource_##number, orvane_pdf_resource_##number##_end}

namespace orvane::pdf::detail {

// Each entry pairs a resource number with the labels made above. A number needs both an
// ORVANE_EMBED_RESOURCE line and an entry here to be found.
const EmbeddedResourceBytes kEmbeddedResources[] = {
    ORVANE_RESOURCE_ENTRY(11101), ORVANE_RESOURCE_ENTRY(11102), ORVANE_RESOURCE_ENTRY(11103),
    ORVANE_RESOURCE_ENTRY(15902), ORVANE_RESOURCE_ENTRY(15903),
};
const int kEmbeddedResourceCount = sizeof(kEmbeddedResources) / sizeof(kEmbeddedResources[0]);

}  // namespace orvane::pdf::detail
