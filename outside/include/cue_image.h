/* BIN/CUE disc images for the CD-DA reader and for the player's preview of CD tracks, which must
 * play the very tracks the reader lists: both read the cue sheet and the file through this one
 * piece of code (outside/common).
 *
 * An image is one FILE of type BINARY. A cue sheet's times count sectors of the file, each as
 * long as its track's mode says (2352 bytes for audio, 2048 for a MODE1/2048 data track, ...),
 * so every track is found at its own byte offset. Audio is read straight from the file, which
 * stays open for as long as the image does. A cue that cannot be served is refused with the
 * reason, in the user's words. */
#ifndef SV_OUTSIDE_CUE_IMAGE_H
#define SV_OUTSIDE_CUE_IMAGE_H

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sv::cue {

// An audio sector as it is read: 16-bit little-endian stereo.
inline constexpr int kSectorBytes = 2352;

// `s` without blanks and tabs at either end.
std::string Trim(const std::string& s);

// A name from a cue sheet as text: itself when it is UTF-8, else decoded as code page 932 (cue
// sheets written on Japanese systems) where it is that, else with its foreign bytes escaped.
std::string Shown(std::string_view name);

// A track of a table of contents: the sector it begins at (on an image, counted from the start
// of the file as the cue's times are), and whether it is audio. It ends where the next begins.
struct TocTrack {
    int32_t start = 0;
    bool audio = false;
    bool operator==(const TocTrack&) const = default;
};

// A disc image, open: the tracks its file holds, and their audio.
class Image {
public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    std::vector<TocTrack> tracks;
    int32_t leadOut = 0; // the sector after the file's last whole one
    // Why tracks the cue names are not listed (the file ends before them), or nothing.
    std::string note;

    // Reads `count` sectors of audio from `sector` on; false when they are not all audio that
    // the file holds.
    bool Read(int32_t sector, int32_t count, uint8_t* out) const;

    // Opens the image of the cue at `path`; on failure gives nothing and sets `reason`.
    static std::unique_ptr<Image> Open(const std::string& path, std::string& reason);

private:
    // A run of sectors of one size, from `sector` to the next run's.
    struct Part {
        int32_t sector = 0;
        off_t offset = 0;
        int bytes = kSectorBytes;
        bool audio = false;
    };

    bool ReadAt(uint8_t* out, std::size_t bytes, off_t at) const;

    int fd_ = -1;
    std::vector<Part> parts_;
};

// The cues of CDDA_EX_IMAGES, separated by colons, in order: the disc images listed as drives.
std::vector<std::string> ListedImages();

} // namespace sv::cue

#endif
