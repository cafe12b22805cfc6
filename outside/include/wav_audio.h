/* Where the audio of a WAV file is, for the page that checks what goes on a disc and for the
 * writer command (cdrecord), which must hand wodim every such file in a form wodim reads right.
 *
 * A WAV is "RIFF", a size, "WAVE", then chunks of an id and a little-endian size. By RIFF's rule
 * a chunk of odd size is followed by one pad byte; wodim walks the chunks without it, so a file
 * with an odd-sized chunk before its "data" (a tag's "LIST", say) is found by wodim at other
 * bytes, or not at all, and then written as raw audio. Both walks are here. wodim also takes a
 * file as a WAV only by its name: the last "." of the path followed by "wav" or "WAV" and nothing
 * else; any other name is raw big-endian audio to it, header and all. The walks are compiled once,
 * in outside/common. */
#ifndef SV_OUTSIDE_WAV_AUDIO_H
#define SV_OUTSIDE_WAV_AUDIO_H

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace sv::wav {

struct Audio {
    bool readable = false;    // the 12 bytes of the RIFF header could be read
    bool found = false;       // a "fmt " chunk of 16 bytes or more came before a "data" chunk
    std::uint16_t format = 0; // the format tag; WAVE_FORMAT_EXTENSIBLE gives its sub-format's
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint64_t offset = 0; // where the audio bytes start
    std::uint64_t size = 0;   // how many there are, cut at the end of the file

    // What an audio disc takes as it is: 44.1 kHz, 16-bit, stereo PCM.
    bool IsCdAudio() const;
    // What wodim takes as a disc track; it does not look at the format tag.
    bool IsCdAudioToWodim() const;
};

enum class ChunkWalk {
    Riff, // an odd-sized chunk is followed by a pad byte
    Wodim // as wodim walks: no pad byte
};

// The audio of the open file `f` by the given walk; the file position is left anywhere.
Audio FindAudio(std::FILE* f, ChunkWalk walk);

// Whether wodim takes a file of this path for a WAV by its name.
bool WodimTakesAsWav(std::string_view path);

} // namespace sv::wav

#endif
