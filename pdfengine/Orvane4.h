#ifndef ORVANE_PDFENGINE_ORVANE4_H
#define ORVANE_PDFENGINE_ORVANE4_H
/*
 * The exports of the PDF engine library libOrvane4.so, included by the library and by the
 * program that loads it. Calls p2, p3 and p4 run one at a time inside the library; the
 * picture and the text they hand out belong to the library.
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* A flag that calls work off once it is set (true). Its owner may set it from any thread; it
 * is one object whether seen from C (atomic_bool) or C++ (std::atomic<bool>). */
#ifdef __cplusplus
#include <atomic>
typedef std::atomic<bool> Orvane4StopFlag;
#else
#include <stdatomic.h>
typedef atomic_bool Orvane4StopFlag;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A rendered page: size bytes at data; a size of 0 means no picture. */
typedef struct {
  const unsigned char* data;
  size_t size;
} Orvane4Picture;

/* Sets the library up; call once after loading, before any other export. False when the
 * set-up failed. */
bool p0(void);

/* Releases what p0 made; call once after the last other call. Every picture and text
 * handed out before becomes invalid. Does not wait for the JPEG 2000 decodes that calls called
 * off left going on (see p5): while one runs, the library stays in the process whatever
 * unloads it, so that the decode can end. */
void p1(void);

/* Renders page (1-based) of file (UTF-8, or UTF-16 big-endian after the bytes FE FF),
 * opened with password (bytes, empty for none), at dpi, in the picture format option
 * (1 JPEG, 5 PNG). True when a picture was made. *picture always receives the library's
 * picture, empty on failure; it stays valid until the next p2 or p1. */
bool p2(const char* file, const char* password, int32_t dpi, int32_t page, int32_t option,
        const Orvane4Picture** picture);

/* Extracts the text of page (1-based) of file, opened with password: option 0 plain text,
 * 4 one word-box line per word. True when the page's text was taken. *text always
 * receives a zero-terminated UTF-8 text, empty on failure; it stays valid until the next
 * p3 or p1. */
bool p3(const char* file, const char* password, int32_t page, int32_t option, const char** text);

/* Sets the units (0 points) and the origin corner (1 top left) of later word boxes and the
 * JPEG quality (1 to 100) of later pictures; out-of-range values are clamped. */
void p4(int32_t units, int32_t originCorner, int32_t jpegQuality);

/* Names stop as the flag that calls off the calling thread's p2 and p3 calls; each thread
 * names its own, and nullptr names none. A call that finds the flag set, or sees it set while
 * it draws or reads its page, stops within a moment (inside a shading or a picture being
 * decoded too) and answers False with an empty picture or text. A JPEG 2000 picture's decode
 * cannot be cut short: the call leaves it going on by itself in the background, where it ends
 * and is dropped; while two such decodes still run, a call's next JPEG 2000 picture waits for
 * them (still watching its flag). The flag is read only inside this thread's p2 and p3 calls
 * and never kept beyond the name: name nullptr (or another flag) before the flag may go away.
 * Never waits for another thread's call. */
void p5(const Orvane4StopFlag* stop);

#ifdef __cplusplus
}
#endif

#endif /* ORVANE_PDFENGINE_ORVANE4_H */
