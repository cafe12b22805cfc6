/* The frame layout of an MP3 file as the decoder library decodes it whole, the way the `mpg123`
 * command does (gapless, on over joined streams, past junk between frames), for the decoder and
 * for the player's lengths, which must agree with the WAV the decoder writes. Compiled once, in
 * outside/common. */
#ifndef SV_OUTSIDE_MP3_SCAN_H
#define SV_OUTSIDE_MP3_SCAN_H

#include <mpg123.h>

#include <cstdint>
#include <vector>

namespace sv::mp3 {

// The output's length for `input` frames at another rate: the exact ratio, rounded.
int64_t ResampledLength(int64_t input, long inRate, long outRate);

// The handle decodes every part at its own rate: 16-bit at the output rate, float at any other
// for the resampler, always in the output's channel count.
bool ConfigureOutput(mpg123_handle* handle, int channels, long outputRate);

// Once the first frame is found, junk of any length between frames is passed over, so that a
// file is decoded to its end. Before it the mpg123 command's limit holds: a file that is no MP3
// is not searched through for chance frame headers.
bool SearchOn(mpg123_handle* handle);

// Sample frames of one rate, in the order the decoder delivers them.
struct Part {
    long rate;
    int64_t samples;
};

struct Layout {
    int64_t frames = 0;
    int channels = 0; // of the first frame
    std::vector<Part> parts;
};

// A last frame cut short by the end of the file, with an ID3v1 tag behind it: libmpg123 takes
// the tag's bytes for the missing ones where they suffice, and otherwise ends with a read error
// at the end of the file. The mpg123 command then has written what came before, as it does for
// a file cut anywhere else.
bool CutShortAtTheEnd(mpg123_handle* handle, int result, off_t fileSize);

// Frames and samples of the source from a pass over every frame, so that totals are exact also
// for a VBR file without a header, a joined stream and a cut file. On a handle of its own, set
// up like the decoding one.
bool Scan(const char* path, int channels, long outputRate, Layout& layout);

// Sample frames of the WAV: each part at another rate resampled to its exact length.
int64_t OutputLength(const Layout& layout, long outputRate);

} // namespace sv::mp3

#endif
