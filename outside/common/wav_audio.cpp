// Walking the chunks of a WAV file, by RIFF's rule and by wodim's.
#include "outside/include/wav_audio.h"

#include <cstring>
#include <sys/types.h>

namespace sv::wav {

// Only PCM (format tag 1) qualifies here; IsCdAudioToWodim below skips the format check, so a
// float or other format at 2 channels, 44100 Hz and 16 bits still passes there.
bool Audio::IsCdAudio() const {
    return found && format == 1 && channels == 2 && rate == 44100 && bits == 16;
}

bool Audio::IsCdAudioToWodim() const {
    return found && channels == 2 && rate == 44100 && bits == 16;
}

namespace {

// Assembles from the last byte down, so the first byte is least significant: bytes 44 AC give
// 0xAC44, that is 44100.
std::uint32_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

} // namespace

Audio FindAudio(std::FILE* f, ChunkWalk walk) {
    Audio a;
    unsigned char head[12];
    if (fseeko(f, 0, SEEK_END) != 0) return a;
    const off_t end = ftello(f);
    if (end < 12 || fseeko(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 12, f) != 12) return a;
    // Set as soon as twelve bytes could be read, even when they turn out not to be a RIFF WAVE
    // header.
    a.readable = true;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return a;
    bool gotFormat = false;
    std::uint64_t pos = 12;
    unsigned char chunk[8];
    while (pos + 8 <= static_cast<std::uint64_t>(end) &&
           fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0 && std::fread(chunk, 1, 8, f) == 8) {
        const std::uint64_t size = LittleEndian(chunk + 4, 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[26] = {};
            const std::size_t want =
                size < sizeof fmt ? static_cast<std::size_t>(size) : sizeof fmt;
            // A chunk under 16 bytes reads nothing, so the walk stops with found still false.
            const std::size_t got = size < 16 ? 0 : std::fread(fmt, 1, want, f);
            if (got < 16) return a;
            a.format = static_cast<std::uint16_t>(LittleEndian(fmt, 2));
            // An extensible chunk (0xFFFE) takes its sub-format's tag from offset 24, only when
            // all 26 bytes came in.
            if (a.format == 0xFFFE && got >= 26)
                a.format = static_cast<std::uint16_t>(LittleEndian(fmt + 24, 2));
            a.channels = static_cast<std::uint16_t>(LittleEndian(fmt + 2, 2));
            a.rate = LittleEndian(fmt + 4, 4);
            a.bits = static_cast<std::uint16_t>(LittleEndian(fmt + 14, 2));
            gotFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk before any fmt chunk ends the walk with found false. Its size is cut to
            // the file: offset 44 in a 1000-byte file leaves at most 956 bytes.
            a.found = gotFormat;
            a.offset = pos + 8;
            const std::uint64_t left = static_cast<std::uint64_t>(end) - a.offset;
            a.size = size < left ? size : left;
            return a;
        }
        // Under the RIFF walk an odd chunk has one pad byte: size 5 moves 14 bytes on, the wodim
        // walk 13.
        pos += 8 + size + (walk == ChunkWalk::Riff ? (size & 1) : 0);
    }
    return a;
}

bool WodimTakesAsWav(std::string_view path) {
    // Only the part from the last dot counts, and only in all lower or all upper case, so .Wav is
    // not taken.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view suffix = path.substr(dot);
    return suffix == ".wav" || suffix == ".WAV";
}

} // namespace sv::wav
