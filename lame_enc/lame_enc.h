/* The lame_enc encoder interface: MP3 encoding of 16-bit PCM in chunks.
 *
 * A stream is opened for a 331-byte configuration record (format 256, structure
 * version 1; little-endian 32-bit fields at the offsets below), which reports how many
 * 16-bit samples make a chunk (all channels counted) and how large an output buffer
 * each call needs. Each call may carry up to four chunks' worth of samples; the output
 * buffer of the reported size always holds what one call produces. Results are 0 on
 * success, else one of the BE_ERR codes. Calls on one stream must not overlap.
 */
#ifndef ORVANE_LAME_ENC_H
#define ORVANE_LAME_ENC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t BE_STREAM;
typedef uint32_t BE_ERR;

#define BE_ERR_SUCCESSFUL 0u
#define BE_ERR_INVALID_FORMAT 1u            /* not a format-256 record */
#define BE_ERR_INVALID_FORMAT_PARAMETERS 2u /* a value the encoder cannot take */
#define BE_ERR_NO_MORE_HANDLES 3u           /* the encoder could not be made */
#define BE_ERR_INVALID_HANDLE 4u
#define BE_ERR_BUFFER_TOO_SMALL 5u
#define BE_ERR_ENCODING_FAILED 6u

#define BE_CONFIG_LAME 256u
#define BE_CONFIG_SIZE 331u
#define BE_VERSION_SIZE 268u

/* Offsets of the configuration record's fields. */
#define BE_CFG_FORMAT 0
#define BE_CFG_VERSION 4
#define BE_CFG_SIZE 8
#define BE_CFG_SAMPLE_RATE 12
#define BE_CFG_RESAMPLE_RATE 16
#define BE_CFG_MODE 20 /* 0 stereo, 1 joint stereo, 2 dual channel, 3 mono */
#define BE_CFG_BITRATE 24
#define BE_CFG_MAX_BITRATE 28
#define BE_CFG_PRESET 32
#define BE_CFG_MPEG_VERSION 36
#define BE_CFG_PSY_MODEL 40
#define BE_CFG_EMPHASIS 44
#define BE_CFG_PRIVATE 48
#define BE_CFG_CRC 52
#define BE_CFG_COPYRIGHT 56
#define BE_CFG_ORIGINAL 60
#define BE_CFG_WRITE_VBR_HEADER 64
#define BE_CFG_ENABLE_VBR 68
#define BE_CFG_VBR_QUALITY 72
#define BE_CFG_END 76

BE_ERR beInitStream(const void* config, uint32_t* samples_per_chunk, uint32_t* output_buffer_size,
                    BE_STREAM* stream);
BE_ERR beEncodeChunk(BE_STREAM stream, uint32_t sample_count, const int16_t* samples, uint8_t* output,
                     uint32_t* bytes_written);
BE_ERR beDeinitStream(BE_STREAM stream, uint8_t* output, uint32_t* bytes_written);
BE_ERR beCloseStream(BE_STREAM stream);
/* After beDeinitStream, once the named output file is closed: writes the stream's tag
 * frame (encoder delay and padding, so players play exactly the samples encoded; for VBR
 * the length and seek table) over the blank first frame of the file, then closes the
 * stream as beCloseStream does. A constant-rate stream always begins with that blank
 * frame; a variable-rate one only when the record's WriteVBRHeader field is set. */
BE_ERR beWriteInfoTag(BE_STREAM stream, const char* file_name);
/* Fills BE_VERSION_SIZE bytes: this library's major and minor version, then the MP3
 * engine's major and minor version, one byte each; the rest zero. */
void beVersion(void* version);

typedef BE_ERR (*BE_INIT_STREAM)(const void*, uint32_t*, uint32_t*, BE_STREAM*);
typedef BE_ERR (*BE_ENCODE_CHUNK)(BE_STREAM, uint32_t, const int16_t*, uint8_t*, uint32_t*);
typedef BE_ERR (*BE_DEINIT_STREAM)(BE_STREAM, uint8_t*, uint32_t*);
typedef BE_ERR (*BE_CLOSE_STREAM)(BE_STREAM);
typedef void (*BE_VERSION)(void*);
typedef BE_ERR (*BE_WRITE_INFO_TAG)(BE_STREAM, const char*);

#ifdef __cplusplus
}
#endif

#endif
