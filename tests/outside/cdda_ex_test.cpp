// The CD-DA reader stand-in on generated disc images: drive names, the table of contents, reads
// that equal the image's PCM, and harmless calls in every state.
#include "outside/include/cdda_ex.h"
#include "tests/outside/audio_files.h"
#include "tests/outside/cd_images.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Called with a zeroed descriptor, it sets Words[0] to the version and Words[1] to
// Words[CDDA_EX_ENTRIES] to the entries, the layout Reader reads; EveryEntryIsHarmlessInAnyOrder
// also calls it with a null pointer and only needs it to return.
extern "C" void _cdda_get_function(CddaDescriptor* descriptor);
// Returns the text noted by the last scan: one line per listed image that could not be read, as
// "path: reason" ending in a newline, and an empty string when every image was readable.
extern "C" const char* _cdda_scan_notes(const CddaContext* context);

namespace {

using namespace svtest;

// The library's entries, as a program binds them.
struct Reader {
    // The entries are copied once here; each Call casts the stored word back to its function type.
    // Entries 3 (Select) and 7 (Prepare) take an index, every other entry takes only the context.
    Reader() {
        CddaDescriptor d{};
        _cdda_get_function(&d);
        version = d.Words[0];
        for (int i = 0; i < CDDA_EX_ENTRIES; ++i) words[i] = d.Words[1 + i];
    }
    // Every call works on the one ctx, so the status, table and buffer one call leaves are what
    // the next call and the test see.
    void Call(int entry) { reinterpret_cast<CddaEntry>(words[entry])(&ctx); }
    void Call(int entry, int32_t index) {
        reinterpret_cast<CddaIndexEntry>(words[entry])(&ctx, index);
    }
    void Init() { Call(0); }
    void Release() { Call(1); }
    void Scan() { Call(2); }
    void Select(int32_t index) { Call(3, index); }
    void EndSession() { Call(4); }
    void ReadToc() { Call(5); }
    void SessionInfo() { Call(6); }
    void Prepare(int32_t index) { Call(7, index); }
    void Finish() { Call(8); }
    void ReadChunk() { Call(9); }

    // Reads the prepared track to its end; the status of the last chunk is left in the context.
    std::vector<uint8_t> ReadTrack(int* chunks = nullptr) {
        std::vector<uint8_t> bytes;
        int count = 0;
        // A do-while reads at least one chunk and stops on the first chunk whose Status is
        // nonzero; that chunk's bytes are still kept, so the last partial chunk of a track is not
        // lost.
        do {
            ReadChunk();
            ++count;
            // A chunk must hold whole sectors; an empty chunk passes, since 0 is a multiple.
            EXPECT_EQ(ctx.BufferBytes % CDDA_EX_SECTOR_BYTES, 0);
            if (ctx.BufferBytes > 0)
                bytes.insert(bytes.end(), ctx.Buffer, ctx.Buffer + ctx.BufferBytes);
            // Stops after a million chunks, so a reader that never sets a nonzero status fails the
            // test instead of hanging it.
            if (count > 1000000) break;
        } while (ctx.Status == 0);
        if (chunks) *chunks = count;
        return bytes;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> r;
        // Bounded by CDDA_EX_MAX_DRIVES as well as DriveCount, so a count larger than the
        // DriveName array cannot read past it.
        for (int k = 0; k < ctx.DriveCount && k < CDDA_EX_MAX_DRIVES; ++k)
            r.push_back(ctx.DriveName[k]);
        return r;
    }
    // Index of the drive named exactly `name` (real drives of the machine come first).
    int IndexOf(const std::string& name) const {
        const auto names = Names();
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return static_cast<int>(k);
        return -1;
    }

    uintptr_t version = 0;
    uintptr_t words[CDDA_EX_ENTRIES] = {};
    // Zero-initialised, so before the first call Status, DriveCount, TrackCount and BufferBytes
    // all read 0.
    CddaContext ctx{};
};

// Points the library at image files through the CDDA_EX_IMAGES variable; SetUp saves any old value
// and TearDown puts it back or removes it, so one test's list does not leak into the next.
class Images : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("CDDA_EX_IMAGES")) saved_ = old;
    }
    void TearDown() override {
        if (saved_)
            setenv("CDDA_EX_IMAGES", saved_->c_str(), 1);
        else
            unsetenv("CDDA_EX_IMAGES");
    }
    // The list is colon-separated paths, and empty items add no drive: "/a/first.cue::…:/b/….cue:"
    // gives three names.
    void Use(const std::string& list) { setenv("CDDA_EX_IMAGES", list.c_str(), 1); }

    // A data track of 300 sectors, then noise (3 s), near-silence (2 s + 10 sectors) and a
    // tone (1 s).
    std::filesystem::path MixedDisc(const std::string& stem = "disc") {
        // Lengths at 75 sectors a second: 225 is 3 s, 160 is 2 s plus 10, 75 is 1 s. The table is
        // therefore 0, 300, 525, 685 with the lead-out at 760. tracks_ keeps the PCM so reads can
        // be compared byte for byte.
        tracks_ = {DataTrack(300), AudioTrack(225, Pcm::Noise, 1), AudioTrack(160, Pcm::Quiet, 2),
                   AudioTrack(75, Pcm::Tone, 3)};
        return WriteCdImage(dir_.Path(""), stem, tracks_);
    }
    // Opens the reader on `cue` (the only image) and reads its table of contents.
    int Open(Reader& r, const std::filesystem::path& cue) {
        Use(cue.string());
        r.Init();
        r.Scan();
        const int index = r.IndexOf(cue.filename().string() + " (I:0:0)");
        r.Select(index);
        r.ReadToc();
        return index;
    }

    ScratchDir dir_;
    std::vector<CdImageTrack> tracks_;
    std::optional<std::string> saved_;
};

TEST_F(Images, DescriptorCarriesTheVersionAndEveryEntry) {
    Reader r;
    // The version word must equal 0x1070, and no entry word may be null.
    EXPECT_EQ(r.version, 0x1070u);
    for (uintptr_t word : r.words) EXPECT_NE(word, 0u);
}

TEST_F(Images, ImagesAreNamedAsDrivesAfterTheMachinesOwn) {
    const std::string longName(80, 'x');
    Use("/a/first.cue::" + dir_.Path("second.cue").string() + ":/b/" + longName + ".cue:");
    Reader r;
    r.Init();
    r.Scan();
    EXPECT_EQ(r.ctx.Status, 0);
    const auto names = r.Names();
    ASSERT_GE(names.size(), 3u);
    // The images are the last three names, after the machine's own drives; those earlier drives
    // are checked only by how their names end.
    const size_t first = names.size() - 3;
    EXPECT_EQ(names[first], "first.cue (I:0:0)");
    EXPECT_EQ(names[first + 1], "second.cue (I:0:0)");
    // A long name is cut in front of its address, which the writer command is built from.
    EXPECT_EQ(names[first + 2], std::string(56, 'x') + " (I:0:0)");
    for (size_t k = 0; k < first; ++k) EXPECT_TRUE(names[k].ends_with(":0:0)")) << names[k];
}

TEST_F(Images, AtMostFifteenDrivesAreListed) {
    std::string list;
    // Twenty images are listed, but the count stops at 15 and Names returns exactly 15.
    for (int i = 0; i < 20; ++i) list += "/x/" + std::to_string(i) + ".cue:";
    Use(list);
    Reader r;
    r.Scan(); // also without ReaderInit
    EXPECT_EQ(r.ctx.DriveCount, 15);
    EXPECT_EQ(r.Names().size(), 15u);
}

TEST_F(Images, TableOfContentsWithLeadOut) {
    Reader r;
    Open(r, MixedDisc());
    EXPECT_EQ(r.ctx.Status, 0);
    ASSERT_EQ(r.ctx.TrackCount, 4);
    EXPECT_EQ(r.ctx.TrackType[0], CDDA_EX_TRACK_DATA);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(r.ctx.TrackType[i], CDDA_EX_TRACK_AUDIO);
    const std::vector<int32_t> starts(r.ctx.TrackStart, r.ctx.TrackStart + 5);
    // The five starts include the lead-out; each is the previous start plus that track's sectors,
    // e.g. 300 + 225 = 525.
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 300, 525, 685, 760}));
    EXPECT_EQ(r.ctx.MultiSession, 0);
}

TEST_F(Images, TracksReadAsTheImagesPcmInWholeSectors) {
    Reader r;
    Open(r, MixedDisc());
    for (int index = 1; index < 4; ++index) {
        SCOPED_TRACE(index);
        r.Prepare(index);
        ASSERT_EQ(r.ctx.Status, 0);
        const int32_t start = r.ctx.TrackStart[index];
        // Prepare sets TrackSector to the table start and TrackSectors to the track length; after
        // the read, TrackSector has moved by exactly that length, e.g. track 1 from 300 to 525.
        EXPECT_EQ(r.ctx.TrackSector, start);
        EXPECT_EQ(r.ctx.TrackSectors, tracks_[index].Sectors());
        int chunks = 0;
        const auto bytes = r.ReadTrack(&chunks);
        EXPECT_GT(r.ctx.Status, 0);
        // More than one chunk is required, so a whole track is never handed back in a single
        // buffer.
        EXPECT_GT(chunks, 1);
        EXPECT_EQ(r.ctx.TrackSector, start + tracks_[index].Sectors());
        EXPECT_TRUE(bytes == tracks_[index].bytes) << "track " << index + 1 << " differs";
        // Finish after the end of a track resets Status to 0.
        r.Finish();
        EXPECT_EQ(r.ctx.Status, 0);
    }
    r.EndSession();
    EXPECT_EQ(r.ctx.Status, 0);
}

TEST_F(Images, TheBinTheCueNamesIsReadNotOneOfTheCuesName) {
    // A decoy under the cue's own name, of other audio and another length.
    WriteCdImage(dir_.Path(""), "album", {AudioTrack(90, Pcm::Tone, 9)});
    const std::vector<CdImageTrack> named = {AudioTrack(120, Pcm::Noise, 4),
                                             AudioTrack(60, Pcm::Quiet, 5)};
    // Written under the same stem "album", so album.cue now names the quoted bin in "sub dir"
    // while the decoy album.bin stays beside it and must not be read.
    const auto quoted = WriteCdImage(dir_.Path(""), "album", named, "sub dir/the \"best\" of.bin");
    // Unquoted, lower case, up a folder, with the line ends of another system.
    std::filesystem::create_directories(dir_.Path("cues"));
    // This cue has a byte order mark, lower-case "file" and "binary", an unquoted name with spaces
    // that goes up a folder, and CRLF line ends. INDEX 00:01:45 is 75 + 45 = 120 sectors, the
    // first track's length, and 120 + 60 gives the lead-out 180 checked below.
    std::ofstream(dir_.Path("cues/plain.cue"), std::ios::binary)
        << "\xEF\xBB\xBFREM x\r\n  file ../sub dir/the \"best\" of.bin binary\r\n  TRACK 01 "
           "AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:01:45\r\n";
    for (const auto& cue : {quoted, dir_.Path("cues/plain.cue")}) {
        SCOPED_TRACE(cue);
        Reader r;
        ASSERT_GE(Open(r, cue), 0);
        EXPECT_STREQ(_cdda_scan_notes(&r.ctx), "");
        EXPECT_EQ(r.ctx.Status, 0);
        ASSERT_EQ(r.ctx.TrackCount, 2);
        EXPECT_EQ(r.ctx.TrackStart[2], 180);
        for (int index = 0; index < 2; ++index) {
            r.Prepare(index);
            ASSERT_EQ(r.ctx.Status, 0);
            EXPECT_TRUE(r.ReadTrack() == named[index].bytes) << "track " << index + 1;
        }
    }
}

// Cue sheets of other programs and systems over a file of numbered bytes: each track reads the
// very bytes it holds, or the image is refused with a reason, never waiting on a named pipe; the
// process lives on and the temporary folder stays empty.
TEST_F(Images, CueSheetsOfOtherProgramsReadTheirOwnSectorsOrSayWhy) {
    // Track 2 at 00:00:10 starts at sector 10, so with the default bin of 30 sectors the expected
    // table is 0, 10, 30.
    const int S = kCdSectorBytes;
    const std::string file = "FILE \"n.bin\" BINARY\n", one = "  TRACK 01 AUDIO\n",
                      two =
                          one + "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n",
                      sjis = "FILE \"\x83\x5C\x83\x93\x83\x4F.bin\" BINARY\n" + two;
    std::string cr = file + two;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    // Each character becomes two bytes after the byte order mark, NUL second for little-endian and
    // first for big-endian.
    for (char c : file + two) utf16le += {c, '\0'}, utf16be += {'\0', c};
    using Reads = std::vector<std::pair<size_t, int>>; // byte offset and sectors; none: not audio
    struct Case {
        std::string cue, note;
        std::vector<int32_t> toc = {}; // with the lead-out; empty: refused
        Reads reads = {};
        size_t bytes = 30 * kCdSectorBytes;
        std::string bin = "n.bin";
        int stride = kCdSectorBytes; // of the sectors read
        std::string also = {};       // another file beside the bin
        std::string fifo = {};       // a named pipe in place of this file
    };
    const std::vector<int32_t> toc = {0, 10, 30};
    // Track 1 is read from byte 0 for 10 sectors and track 2 from byte 10 * S for 20 sectors.
    const Reads reads = {{0, 10}, {10 * S, 20}};
    // clang-format off
    const Case cases[] = {
        {"file \"n.bin\" binary\n  track 01 audio\n    index 01 00:00:00\n  track 02 audio\n"
         "    index 01 00:00:10\n", "", toc, reads},
        {file + one + "    INDEX 01 00:00:00\n    POSTGAP 00:02:00\n  TRACK 02 AUDIO\n"
         "    PREGAP 00:02:00\n    INDEX 01 00:00:10\n", "", toc, reads},
        {"CATALOG 12x\nCDTEXTFILE \"n.cdt\"\n" + file + two, "", toc, reads},
        {cr, "", toc, reads},
        {"FILE \"sub\\n.bin\" BINARY\n" + two, "", toc, reads, 30 * S, "sub/n.bin"},
        {sjis, "", toc, reads, 30 * S, "ソング.bin"},
        {sjis, "ソング.bin がありません"},
        {"FILE \"caf\xE9.bin\" BINARY\n" + two, "caf\\xE9.bin がありません"},
        {file + one + "    INDEX 01 00:00:80\n", "CUEシートの3行目を読めません（INDEX 01 00:00:80）"},
        {file + one + "    INDEX 01 00:90:00\n", "3行目を読めません"},
        {file + two + "  TRACK 03 MODE3/2352\n", "トラック3の形式 MODE3/2352 は読めません"},
        {file + "  TRACK 01\n    INDEX 01 00:00:00\n", "トラック1に形式がありません"},
        {file + two + "  TRACK 03 AUDIO\n    INDEX 01 00:00:10\n",
         "CUEシートの7行目を読めません（INDEX 01 00:00:10）"},
        {std::string("FILE \"di\0sc.bin\" BINARY\n", 24) + two,
         "FILE行のファイル名にNUL文字があります", {}, {}, 30 * S, "di"},
        {"FILE \"Sub\\N.BIN\" BINARY\n" + two, "", toc, reads, 30 * S, "sub/n.bin"},
        {"FILE \"N.BIN\" BINARY\n" + two,
         "N.BIN に当たるファイルが大文字と小文字の違いだけで2つあります（N.bin、n.bin）", {}, {},
         30 * S, "n.bin", S, "N.bin"},
        {file + two, "CUEシートは通常のファイルではありません", {}, {}, 30 * S, "n.bin", S, "",
         "c.cue"},
        {"FILE \"p.bin\" BINARY\n" + two, "p.bin は通常のファイルではありません", {}, {}, 30 * S,
         "n.bin", S, "", "p.bin"},
        {utf16le, "", toc, reads},
        {utf16be, "", toc, reads},
        {file + "  TRACK 01 CDG\n    INDEX 01 00:00:00\n  TRACK 02 CDG\n    INDEX 01 00:00:10\n",
         "", toc, {{0, 10}, {10 * 2448, 20}}, 30 * 2448, "n.bin", 2448},
        {file + "  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 00:00:10\n", "", toc, {{}, {10 * 2048, 20}}, 10 * 2048 + 20 * S},
        {file + one + "    INDEX 01 00:00:00\n  TRACK 02 MODE2/2336\n    INDEX 01 00:00:10\n", "",
         toc, {{0, 10}, {}}, 10 * S + 20 * 2336},
        {file + one + "    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:10\n"
         "    INDEX 01 00:00:12\n", "", {0, 10, 30}, {{0, 10}, {}}},
        {file + one + "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:00:10\n"
         "    INDEX 01 00:00:12\n", "", {0, 12, 30}, {{0, 12}, {12 * S, 18}}},
        {file + two + "  TRACK 03 AUDIO\n    INDEX 01 00:00:20\n",
         "イメージファイルはセクタ 15 で終わっています（CUEシートはセクタ 20 まであり、"
         "トラック3から後は読めません）",
         {0, 10, 15}, {{0, 10}, {10 * S, 5}}, 15 * S},
        {file + two + "  TRACK 03 AUDIO\n    INDEX 01 00:00:20\n", "セクタ 20 で終わっています",
         {0, 10, 20}, {{0, 10}, {10 * S, 10}}, 20 * S},
    };
    // clang-format on
    const auto tmp = dir_.Path("tmp");
    std::filesystem::create_directories(tmp);
    const std::optional<std::string> oldTmp =
        std::getenv("TMPDIR") ? std::optional(std::string(std::getenv("TMPDIR"))) : std::nullopt;
    setenv("TMPDIR", tmp.c_str(), 1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const auto folder = dir_.Path("case" + std::to_string(k));
        // The written bytes are kept, so expected audio is cut from them by offset, not read back
        // through the library.
        const auto bin = WriteNumberedBin(folder / c.bin, c.bytes);
        // A second file of the same size beside the bin, used where two names differ only in case.
        if (!c.also.empty()) WriteNumberedBin(folder / c.also, c.bytes);
        std::ofstream(folder / "c.cue", std::ios::binary) << c.cue;
        if (!c.fifo.empty()) {
            // The named file, the cue or a bin, is replaced by a named pipe, which the reader must
            // refuse without blocking on it.
            std::filesystem::remove(folder / c.fifo);
            ASSERT_EQ(mkfifo((folder / c.fifo).c_str(), 0600), 0);
        }
        // On a thread of its own: a reader that waits on the pipe is told and let go.
        auto done = std::async(std::launch::async, [&] {
            SCOPED_TRACE(c.cue);
            Reader r;
            Open(r, folder / "c.cue");
            const std::string notes = _cdda_scan_notes(&r.ctx);
            EXPECT_TRUE(c.note.empty() ? notes.empty() : notes.find(c.note) != std::string::npos)
                << notes;
            EXPECT_EQ(std::vector<int32_t>(r.ctx.TrackStart, r.ctx.TrackStart + c.toc.size()),
                      c.toc);
            // The table includes the lead-out, so TrackCount is one less than its size; a refused
            // image has an empty table and max(0, 1) - 1 = 0 tracks.
            EXPECT_EQ(r.ctx.TrackCount, std::max<int>(c.toc.size(), 1) - 1);
            // i runs up to TrackCount inclusive, so one index past the last track is also prepared
            // and must fail with CDDA_EX_ERR_NO_AUDIO; for a refused image only index 0 is tried,
            // and it must fail with CDDA_EX_ERR_NO_DISC.
            for (int32_t i = 0; i <= r.ctx.TrackCount; ++i) {
                // An index with no reads entry, or an entry with 0 sectors, is a track that must
                // not be prepared.
                const auto [offset, sectors] =
                    i < int(c.reads.size()) ? c.reads[i] : Reads::value_type{};
                r.Prepare(i);
                if (sectors == 0) {
                    EXPECT_EQ(r.ctx.Status,
                              c.toc.empty() ? CDDA_EX_ERR_NO_DISC : CDDA_EX_ERR_NO_AUDIO);
                    continue;
                }
                EXPECT_EQ(r.ctx.TrackSectors, sectors) << i;
                std::vector<uint8_t> audio;
                // Keeps the first S bytes of every stride bytes from the offset. For a CDG track
                // the stride is 2448, so the extra bytes of each stored sector are skipped.
                for (size_t at = offset; at < offset + size_t(sectors) * c.stride; at += c.stride)
                    audio.insert(audio.end(), bin.begin() + at, bin.begin() + at + S);
                EXPECT_TRUE(r.ReadTrack() == audio) << "track " << i + 1;
            }
        });
        const auto since = std::chrono::steady_clock::now();
        // Polls every 20 ms. After 5 s it records a failure, then keeps opening the pipe for
        // writing without blocking and closing it at once; that lets a reader blocked on opening
        // the pipe for reading go on, and it repeats until the thread ends.
        while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() - since < std::chrono::seconds(5)) continue;
            ADD_FAILURE() << "the reader waits on the pipe " << c.fifo;
            while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                close(open((folder / c.fifo).c_str(), O_WRONLY | O_NONBLOCK));
        }
    }
    // A message of libcdio's at error level ends nothing either.
    using Log = void (*)(int, const char*, ...);
    // cdio_log is looked up among the loaded symbols at run time and called at level 4; the test
    // has to get past this call to reach the check below.
    reinterpret_cast<Log>(dlsym(RTLD_DEFAULT, "cdio_log"))(4, "%s", "a drive says no");
    // After every case, including the pipes and refused images, the temporary folder must still be
    // empty.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    if (oldTmp)
        setenv("TMPDIR", oldTmp->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(Images, ImageThatCannotBeReadIsListedEmptyWithTheReasonNoted) {
    const auto dir = dir_.Path("");
    const std::vector<CdImageTrack> one = {AudioTrack(75, Pcm::Tone, 1)};
    // Each has a bin under its own name beside it, which must not be read instead.
    for (const char* stem : {"two", "wave", "gone"}) WriteCdImage(dir, stem, one);
    const std::string track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(dir / "two.cue") << "FILE \"two.bin\" BINARY\n"
                                   << track << "FILE \"gone.bin\" BINARY\n"
                                   << "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(dir / "wave.cue") << "FILE \"wave.bin\" WAVE\n" << track;
    std::ofstream(dir / "gone.cue") << "FILE \"missing one.bin\" BINARY\n" << track;
    const auto good = WriteCdImage(dir, "good", one);
    const std::string two = (dir / "two.cue").string(), wave = (dir / "wave.cue").string(),
                      gone = (dir / "gone.cue").string();
    Use(two + ":" + wave + ":" + gone + ":" + good.string());
    Reader r;
    r.Init();
    r.Scan();
    EXPECT_EQ(r.ctx.Status, 0);
    // The notes name only the three refused images, in listing order, one line each; the good
    // image adds nothing.
    EXPECT_EQ(std::string(_cdda_scan_notes(&r.ctx)),
              two + ": FILE行が2行あります（読めるのはFILE行が1行のイメージだけです）\n" + wave +
                  ": FILE行の形式 WAVE は読めません（読めるのは BINARY だけです）\n" + gone + ": " +
                  (dir / "missing one.bin").string() + " がありません\n");
    // Refused images are still listed as drives, but their table has 0 tracks and Status
    // CDDA_EX_ERR_NO_DISC; only good.cue gives 1 track.
    for (const char* name : {"two.cue", "wave.cue", "gone.cue", "good.cue"}) {
        SCOPED_TRACE(name);
        const int index = r.IndexOf(std::string(name) + " (I:0:0)");
        ASSERT_GE(index, 0);
        r.Select(index);
        r.ReadToc();
        const bool readable = std::string(name) == "good.cue";
        EXPECT_EQ(r.ctx.TrackCount, readable ? 1 : 0);
        EXPECT_EQ(r.ctx.Status, readable ? 0 : CDDA_EX_ERR_NO_DISC);
    }
    Use(good.string());
    // A new scan replaces the notes, so with only the good image listed they are empty.
    r.Scan();
    EXPECT_STREQ(_cdda_scan_notes(&r.ctx), "");
}

TEST_F(Images, NothingToReadIsAnErrorNeverAnEmptySuccess) {
    Reader r;
    Open(r, MixedDisc());
    r.ReadChunk(); // nothing prepared yet
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NOT_PREPARED);
    EXPECT_EQ(r.ctx.BufferBytes, 0);
    r.Prepare(3);
    ASSERT_EQ(r.ctx.Status, 0);
    // 0 is the data track, 4 is one past the last track, and the rest are out of range. Each
    // failed Prepare clears TrackSector and TrackSectors and drops the track 3 prepared before, so
    // the next ReadChunk reports CDDA_EX_ERR_NOT_PREPARED with no bytes.
    for (int32_t index : {0, 4, 99, -1, 100000}) {
        SCOPED_TRACE(index);
        r.Prepare(index); // the data track, and tracks that do not exist
        EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NO_AUDIO);
        EXPECT_EQ(r.ctx.TrackSector, 0);
        EXPECT_EQ(r.ctx.TrackSectors, 0);
        r.ReadChunk();
        EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NOT_PREPARED);
        EXPECT_EQ(r.ctx.BufferBytes, 0);
    }
    // A track read to its end is no longer prepared.
    r.Prepare(3);
    r.ReadTrack();
    ASSERT_GT(r.ctx.Status, 0);
    r.ReadChunk();
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NOT_PREPARED);
}

TEST_F(Images, NoSelectionOrNoDiscGivesAnEmptyTableAndNothingToPrepare) {
    Reader r;
    const int index = Open(r, MixedDisc());
    ASSERT_EQ(r.ctx.TrackCount, 4);
    const auto failedPrepare = [&r](int32_t track, int32_t status) {
        r.Prepare(track);
        EXPECT_EQ(r.ctx.Status, status);
        EXPECT_EQ(r.ctx.TrackSector, 0);
        EXPECT_EQ(r.ctx.TrackSectors, 0);
    };
    // Another disc in the drive between two tracks: not read under the listed one's tracks.
    r.Prepare(1);
    ASSERT_EQ(r.ctx.Status, 0);
    // The same stem is rewritten while track 1 is prepared, now with a first audio track of 200
    // sectors. Prepare refuses with CDDA_EX_ERR_NO_DISC until ReadToc lists the new disc.
    WriteCdImage(dir_.Path(""), "disc",
                 {DataTrack(300), AudioTrack(200, Pcm::Tone, 6), AudioTrack(160, Pcm::Quiet, 2),
                  AudioTrack(75, Pcm::Tone, 3)});
    failedPrepare(2, CDDA_EX_ERR_NO_DISC);
    r.ReadToc(); // the new disc, listed
    r.Prepare(1);
    EXPECT_EQ(r.ctx.TrackSectors, 200);
    // The image gone between two tracks.
    std::filesystem::remove(dir_.Path("disc.bin"));
    failedPrepare(2, CDDA_EX_ERR_NO_DISC);

    // -1 is not a drive index. Status becomes CDDA_EX_ERR_DEVICE_NUMBER, and the selection is
    // gone, so ReadToc reports CDDA_EX_ERR_NO_DEVICE and clears the table.
    r.Select(-1);
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_DEVICE_NUMBER);
    r.ReadToc();
    EXPECT_EQ(r.ctx.TrackCount, 0); // the old table does not stay
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NO_DEVICE);
    failedPrepare(1, CDDA_EX_ERR_NO_DEVICE);

    // With the cue removed, the drive is still listed and can be selected, but its table is empty
    // and Status is CDDA_EX_ERR_NO_DISC.
    std::filesystem::remove(dir_.Path("disc.cue"));
    r.Select(index);
    r.ReadToc();
    EXPECT_EQ(r.ctx.TrackCount, 0);
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NO_DISC);
    failedPrepare(1, CDDA_EX_ERR_NO_DISC);
}

TEST_F(Images, ReleaseKeepsDrivesAndSelection) {
    Reader r;
    Open(r, MixedDisc());
    r.Prepare(1);
    r.ReadChunk();
    // Release drops the open disc and its prepared track but keeps the drive list and the
    // selection.
    r.Release();
    EXPECT_EQ(r.ctx.Status, 0);
    r.ReadChunk(); // the prepared track went with the drive
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NOT_PREPARED);
    // No new scan, selection or ReaderInit: the disc opens again.
    r.ReadToc();
    EXPECT_EQ(r.ctx.TrackCount, 4);
    r.Release();
    // After another Release, Prepare works without a fresh ReadToc and reads the whole of track 3.
    r.Prepare(3);
    ASSERT_EQ(r.ctx.Status, 0);
    EXPECT_TRUE(r.ReadTrack() == tracks_[3].bytes);
}

TEST_F(Images, AudioFreeDiscHasTracksButSaysSo) {
    Reader r;
    // An image of one data track gives a table of 1 track but Status CDDA_EX_ERR_NO_AUDIO.
    Open(r, WriteCdImage(dir_.Path(""), "data", {DataTrack(200)}));
    EXPECT_EQ(r.ctx.TrackCount, 1);
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_NO_AUDIO);
}

TEST_F(Images, UnreadableSectorIsAnError) {
    Reader r;
    const auto cue = MixedDisc();
    Open(r, cue);
    r.Prepare(1);
    ASSERT_EQ(r.ctx.Status, 0);
    // The image loses its end while the track is read.
    std::filesystem::resize_file(dir_.Path("disc.bin"), 400 * kCdSectorBytes);
    const auto bytes = r.ReadTrack();
    EXPECT_EQ(r.ctx.Status, CDDA_EX_ERR_READ);
    EXPECT_LT(bytes.size(), tracks_[1].bytes.size());
}

TEST_F(Images, EveryEntryIsHarmlessInAnyOrder) {
    Reader r;
    for (int round = 0; round < 2; ++round) {
        // Calls every entry in order with indices -1, 0, 5 and 200, twice; before the second round
        // the list names a cue that does not exist.
        for (int entry = 0; entry < CDDA_EX_ENTRIES; ++entry) {
            for (int32_t index : {-1, 0, 5, 200}) {
                // Entries 3 and 7, Select and Prepare, are the ones that take an index.
                if (entry == 3 || entry == 7)
                    r.Call(entry, index);
                else
                    r.Call(entry);
            }
        }
        Use("/nonexistent/x.cue");
    }
    CddaDescriptor d{};
    _cdda_get_function(&d);
    // Word 1 + 9 is ReadChunk, here called with a null context; like the null descriptor below,
    // the only requirement is that the process goes on.
    reinterpret_cast<CddaEntry>(d.Words[1 + 9])(nullptr);
    _cdda_get_function(nullptr);
}

} // namespace

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    // Seconds since `since` as a double, for timings under a second.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reading a generated 10-minute image through the stand-in, as a rip does (chunks appended to a
// file), against `cd-paranoia -c` reading the same image with the same checking. Run by hand:
// sv_outside_tests --gtest_also_run_disabled_tests --gtest_filter='*CddaBench*'
TEST_F(Images, DISABLED_CddaBench) {
    // Ten minutes at 75 sectors a second: 45000 sectors in one audio track.
    const int sectors = 10 * 60 * 75;
    const auto cue = WriteCdImage(dir_.Path(""), "ten", {AudioTrack(sectors, Pcm::Tone, 7)});
    // The best of three runs each, so that other work on the machine counts less.
    double ours = 1e9, ref = 1e9;
    for (int run = 0; run < 3; ++run) {
        Reader r;
        Open(r, cue);
        const auto start = std::chrono::steady_clock::now();
        // The only track is audio at index 0.
        r.Prepare(0);
        std::ofstream out(dir_.Path("ours.raw"), std::ios::binary);
        do {
            r.ReadChunk();
            // Every chunk's bytes are written, including the last one, whose nonzero Status ends
            // the loop.
            out.write(reinterpret_cast<const char*>(r.ctx.Buffer), r.ctx.BufferBytes);
        } while (r.ctx.Status == 0);
        out.close();
        ours = std::min(ours, Seconds(start));
        ASSERT_GT(r.ctx.Status, 0);

        const auto refStart = std::chrono::steady_clock::now();
        // Reads track 1 of the same cue into ref.raw; each run is timed on its own, and the
        // fastest of three is kept.
        Shell("cd-paranoia -q -c -r -d " + dir_.Quoted("ten.cue") + " 1 " + dir_.Quoted("ref.raw"));
        ref = std::min(ref, Seconds(refStart));
    }
    EXPECT_TRUE(ReadAll(dir_.Path("ours.raw")) == ReadAll(dir_.Path("ref.raw")));
    std::printf("stand-in %.2f s, cd-paranoia -c %.2f s, ratio %.2f\n", ours, ref, ours / ref);
}

} // namespace
