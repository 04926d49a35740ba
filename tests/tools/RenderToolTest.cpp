// ovra-render as a user runs it: renders that play, and one clear error line, a non-zero exit
// and no output file for every kind of bad input or an interrupted render.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sndfile.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/StandardMidiFile.h"

namespace fs = std::filesystem;

namespace
{
// Starts the render tool as a separate process and judges it by its exit status, its two output
// streams and the files it leaves in a scratch folder. Most tests go through the fixture's run,
// which builds a shell command; the signal test spawns the tool directly because it needs the
// process id. MIDI input is either raw bytes, which can be malformed, or built by the support
// writer. Rendered files are compared byte for byte, or read back by the small WAV reader here or
// through libsndfile. The parameterised suites share the fixture, so each case has a folder of its
// own.
struct Result
{
    int status;
    std::string out, err;
};

// Single quotes keep the shell from reading anything inside them, which matters for arguments such
// as LFO A > PITCH=0.3, where a bare > would redirect the output. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A missing file reads as empty text, which readWav in turn makes into a Wav without samples.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A scratch folder per test, removed afterwards.
class RenderTool : public testing::Test
{
protected:
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, hence an array and not a pointer to a
        // literal.
        char name[] = "/tmp/ovra-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The environment is put in front of the command unquoted, since the shell takes NAME=value as
    // an assignment only in that form; the caller quotes the value. A process that did not exit
    // normally gives status -1, so it can never pass for one of the expected codes.
    Result run(const std::vector<std::string>& args, const std::string& environment = "") const
    {
        std::string command = environment + " " + quoted(OVRA_RENDER);
        for (const auto& a : args)
            command += " " + quoted(a);
        command += " >" + quoted((dir / "stdout").string()) + " 2>" + quoted((dir / "stderr").string());
        const int raw = std::system(command.c_str());
        Result r { WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "stdout"), slurp(dir / "stderr") };
        // The captured streams lie in the scratch folder while the tool runs. They go before
        // returning, so that leftovers lists what the tool and the test made and nothing of this
        // helper's.
        fs::remove(dir / "stdout");
        fs::remove(dir / "stderr");
        return r;
    }

    // Names directly in the folder, without descending: a subfolder counts as one entry. Staging
    // files would be listed too, which is how the tests notice one left behind.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The stream is closed when the function returns, so the bytes are complete on disk before a
    // caller hands the path to the tool.
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir / name;
    }
};

// The zeros stand until a header has been read, so a file that readWav refuses fails the format
// checks. The format is the WAV tag: 1 for integer samples, 3 for float.
struct Wav
{
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<float> left, right;
};

// Reads little-endian from the highest byte down: 80 bb 00 00 gives 0xbb80, which is 48000. The
// cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the higher
// bits.
std::uint32_t le(const std::string& d, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(d[at + static_cast<std::size_t>(i)]);
    return v;
}

Wav readWav(const fs::path& p)
{
    const std::string d = slurp(p);
    Wav w;
    // The RIFF size counts everything after its own field, so it must be the file's length less 8.
    // A header that was never brought up to date after the audio was written is refused here.
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0 || le(d, 4, 4) + 8 != d.size())
        return w;
    // Walks the chunks by their sizes and skips the unknown ones, so extra chunks before the audio
    // do no harm.
    for (std::size_t at = 12; at + 8 <= d.size();)
    {
        const std::string id = d.substr(at, 4);
        const std::uint32_t size = le(d, at + 4, 4);
        if (id == "fmt ")
        {
            w.format = static_cast<int>(le(d, at + 8, 2));
            w.channels = static_cast<int>(le(d, at + 10, 2));
            w.rate = static_cast<int>(le(d, at + 12, 4));
            w.bits = static_cast<int>(le(d, at + 22, 2));
        }
        // The sample width comes from the format chunk, which therefore has to come first. Frames
        // are taken as two samples wide, left then right, and an incomplete last frame is dropped.
        if (id == "data")
        {
            const int bytes = w.bits / 8;
            for (std::size_t i = 0; i + static_cast<std::size_t>(2 * bytes) <= size; i += static_cast<std::size_t>(2 * bytes))
                for (int c = 0; c < 2; ++c)
                {
                    // The offset skips the 8-byte chunk header, then whole frames, then channels.
                    // In 16-bit audio the right sample of the second frame has i = 4 and c = 1, so
                    // it lies 6 bytes into the data.
                    const std::size_t s = at + 8 + i + static_cast<std::size_t>(c * bytes);
                    float x;
                    if (w.format == 3)
                    {
                        // The four bytes are the float's bit pattern, so they are copied and not
                        // converted as a number.
                        const std::uint32_t raw = le(d, s, 4);
                        std::memcpy(&x, &raw, 4);
                    }
                    else
                    {
                        // Shifting up and back down as a signed number extends the sign. With 24
                        // bits the shift is 8: 0xffffff becomes 0xffffff00, then -1, and divided
                        // by 2^23 it is one step below zero.
                        const auto shift = 32 - w.bits;
                        x = static_cast<float>(static_cast<std::int32_t>(le(d, s, bytes) << shift) >> shift)
                          / static_cast<float>(1 << (w.bits - 1));
                    }
                    (c == 0 ? w.left : w.right).push_back(x);
                }
        }
        // RIFF chunks start at even offsets. After an odd size comes a padding byte that the size
        // does not count, and without this step the next id would be read one byte early.
        at += 8 + size + (size & 1);
    }
    return w;
}

// The largest absolute sample; silence and an empty vector both give 0.
float peak(const std::vector<float>& x)
{
    float p = 0.0f;
    for (const float s : x)
        p = std::max(p, std::abs(s));
    return p;
}

// A Standard MIDI File from raw track bodies.
std::vector<std::uint8_t> smf(int format, int division, const std::vector<std::vector<std::uint8_t>>& tracks)
{
    // Unlike midi::file it takes the track bodies as they are and adds no end-of-track event, so a
    // test can write broken ones. The chunk lengths always match the bodies. Format and track
    // count have a fixed high byte of 0, which leaves room for 255 tracks.
    std::vector<std::uint8_t> d { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0,
                                  static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
                                  static_cast<std::uint8_t>(division) };
    for (const auto& t : tracks)
    {
        const auto n = static_cast<std::uint32_t>(t.size());
        d.insert(d.end(), { 'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                            static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n) });
        d.insert(d.end(), t.begin(), t.end());
    }
    return d;
}

// Tempo 90 BPM (666667 us per beat) in track 1; in track 2 a note on at beat 0 and, with
// running status, its release (velocity 0) at beat 1 (480 ticks, two-byte delta), another
// note from beat 2 to beat 3.
std::vector<std::uint8_t> phrase()
{
    // The tempo bytes 0a 2c 2b are 666667, and the delta 83 60 is 3 * 128 + 96 = 480 ticks. The
    // bad-input test cuts the last 6 bytes off, which leaves the second track shorter than its
    // chunk says.
    return smf(1, 480,
               { { 0x00, 0xff, 0x51, 0x03, 0x0a, 0x2c, 0x2b, 0x00, 0xff, 0x2f, 0x00 },
                 { 0x00, 0x90, 48, 100, 0x83, 0x60, 48, 0, 0x83, 0x60, 55, 90, 0x83, 0x60, 0x80, 55, 0, 0x00, 0xff, 0x2f, 0x00 } });
}

// 90 BPM, and 150 BPM from beat 1.5 (720 ticks) on, in the middle of the first of two notes.
std::vector<std::uint8_t> tempoChange()
{
    // The delta 85 50 is 5 * 128 + 80 = 720 ticks, and 06 1a 80 is 400000 us per beat. The first
    // note is released after 8f 00, 1920 ticks or beat 4: 1.5 beats at 90 BPM and 2.5 at 150 are 1
    // s each, so at 2 s. The second note ends a beat later, at 2.4 s.
    return smf(1, 480,
               { { 0x00, 0xff, 0x51, 0x03, 0x0a, 0x2c, 0x2b, 0x85, 0x50, 0xff, 0x51, 0x03, 0x06, 0x1a, 0x80, 0x00, 0xff, 0x2f, 0x00 },
                 { 0x00, 0x90, 48, 100, 0x8f, 0x00, 48, 0, 0x00, 55, 90, 0x83, 0x60, 0x80, 55, 0, 0x00, 0xff, 0x2f, 0x00 } });
}

// A note on that is never released: the sound holds as long as the render goes on.
std::vector<std::uint8_t> heldNote()
{
    // The end-of-track event comes at tick 0 as well, so the score has no length of its own and
    // the whole render is tail.
    return smf(0, 96, { { 0x00, 0x90, 57, 100, 0x00, 0xff, 0x2f, 0x00 } });
}

constexpr float quiet = 3.1622777e-5f;  // -90 dBFS

// The largest absolute sample from `from` up to but not including `to`. A range that runs past the
// end is cut there, and one wholly outside gives 0.
float peak(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float p = 0.0f;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

const std::string bundle = OVRA_BUNDLE_DIR;

// A General MIDI song at 120 BPM, 480 ticks per beat, one part after the other so that what
// sounds when tells which parts played: the tempo in track 1; a melody on channel 1 in track 2,
// 0 to 0.5 s; chords on channel 2 in track 3, 1 to 1.5 s; drums on channel 10 in track 4, four
// hits from 2 s to 2.4 s.
std::vector<std::uint8_t> generalMidiSong()
{
    // At 120 BPM 960 ticks are one second, so the chords start at 1 s and the drums at 2 s. Other
    // tests depend on the counts: four tracks, and four notes on channel 10, appear in the
    // messages they expect. A change here has to be carried into those texts and into the time
    // windows of the parts test.
    midi::Track tempo, melody, chords, drums;
    tempo.tempo(0, 120);
    melody.note(0, 240, 1, 72).note(240, 240, 1, 74);
    chords.note(960, 480, 2, 60, 90).note(960, 480, 2, 64, 90).note(960, 480, 2, 67, 90);
    drums.note(1920, 120, 10, 36).note(1920, 120, 10, 42).note(2160, 120, 10, 38).note(2160, 120, 10, 42);
    return midi::file(1, 480, { tempo, melody, chords, drums });
}

std::vector<std::uint8_t> onlyDrums()
{
    midi::Track drums;
    drums.note(0, 240, 10, 36);
    return midi::file(0, 480, { drums });
}

// A note at beat 2 held for a beat: at 90 BPM; at 90 and from beat 1 at 150; with no tempo.
std::vector<std::uint8_t> noteAtBeatTwo(std::vector<std::pair<std::uint32_t, double>> tempi)
{
    // With an empty list no tempo event is written, and a Standard MIDI File then runs at 120 BPM.
    // The note lies between ticks 960 and 1440, behind any change at beat 1, so its onset shows
    // whether both tempi were used.
    midi::Track track;
    for (const auto& [tick, bpm] : tempi)
        track.tempo(tick, bpm);
    track.note(960, 480, 1, 57);
    return midi::file(0, 480, { track });
}

// A sound file read back as other programs read it, through libsndfile.
struct Sound
{
    // The samples stay interleaved, as libsndfile delivers them, so two files compare with one
    // loop. Without channels there are no frames, which also avoids a division by zero for a file
    // that did not open.
    int format = 0, channels = 0, rate = 0;
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

Sound readSound(const fs::path& p)
{
    // libsndfile wants the format field to be 0 when a file is opened for reading, so the
    // structure starts cleared.
    SF_INFO info {};
    SNDFILE* file = sf_open(p.c_str(), SFM_READ, &info);
    Sound s;
    if (file == nullptr)
        return s;
    s.format = info.format;
    s.channels = info.channels;
    s.rate = info.samplerate;
    std::vector<float> block(4096 * static_cast<std::size_t>(std::max(1, info.channels)));
    // The read counts frames, not samples: n frames are n * channels floats, and the block has
    // room for 4096 frames. The last read is usually shorter, so only its part of the block is
    // appended; 0 ends the loop.
    for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
        s.samples.insert(s.samples.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(file);
    return s;
}

// The root of the mean square over the samples of both channels together; an empty vector gives 0
// instead of dividing by zero.
double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// The first frame at which either channel rises above -50 dBFS.
std::size_t onset(const Wav& w)
{
    // Silence gives the length of the file, which puts the onset at the very end and fails the
    // tempo test's upper bound, unless that note was due there.
    for (std::size_t i = 0; i < w.left.size(); ++i)
        if (std::abs(w.left[i]) > 0.003f || std::abs(w.right[i]) > 0.003f)
            return i;
    return w.left.size();
}

// The sound dies within milliseconds of a release: parts that follow each other stay apart.
const std::vector<std::string> dry { "-s", "RELEASE=0", "-s", "ECHO MIX=0" };
} // namespace

// Without --rate and --bits the file must be 32-bit float at 48000 Hz. The second note ends last,
// at 0.5 + 0.3 = 0.8 s, and the tail adds 1 s.
TEST_F(RenderTool, RendersANoteListToAStereoWav)
{
    const auto out = dir / "notes.wav";
    const Result r = run({ "--bundle", bundle, "--notes", "48:0:0.4,55:0.5:0.3:60", "--tail", "1", "-p", "5", out.string() });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar off a terminal";
    EXPECT_NE(r.out.find("wrote"), std::string::npos);
    const Wav w = readWav(out);
    EXPECT_EQ(w.format, 3);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 48000);
    EXPECT_EQ(w.left.size(), static_cast<std::size_t>(std::ceil((0.8 + 1.0) * 48000)));
    EXPECT_GT(peak(w.left), 0.05f);
    EXPECT_LE(peak(w.left), 0.92f);
    EXPECT_LE(peak(w.right), 0.92f);
    // The output must be the one file in the folder, so a staging file that was not renamed or
    // removed fails here.
    EXPECT_EQ(leftovers(), std::vector<std::string> { "notes.wav" });
}

TEST_F(RenderTool, PlaysAMidiFileAtItsTempoAndRepeatsExactly)
{
    const auto midi = write("phrase.mid", phrase());
    const auto a = dir / "a.wav", b = dir / "b.wav";
    ASSERT_EQ(run({ "--bundle", bundle, "-m", midi.string(), "--tail", "0.5", "-r", "44100", "-b", "64", a.string() }).status, 0);
    ASSERT_EQ(run({ "--bundle", bundle, "-m", midi.string(), "--tail", "0.5", "-r", "44100", "-b", "64", b.string() }).status, 0);
    // Two runs of the same command must agree in every byte, header included. The comparisons of
    // whole files in the later tests rest on this.
    EXPECT_EQ(slurp(a), slurp(b));

    const Wav w = readWav(a);
    EXPECT_EQ(w.rate, 44100);
    // The last event is at beat 3: three beats of 666667 us, about 2 s at 90 BPM.
    EXPECT_EQ(w.left.size(), static_cast<std::size_t>(std::ceil((3 * 0.666667 + 0.5) * 44100)));
    double early = 0.0, gap = 0.0;
    for (std::size_t i = 0; i < 22050; ++i)
        early += std::abs(w.left[i]);
    EXPECT_GT(early, 10.0) << "the first note sounds";
    // Between the first note's release and the second note the level falls.
    for (std::size_t i = 44100 * 13 / 10; i < 44100 * 13 / 10 + 500; ++i)
        gap += std::abs(w.left[i]);
    double second = 0.0;
    for (std::size_t i = 44100 * 15 / 10; i < 44100 * 15 / 10 + 500; ++i)
        second += std::abs(w.left[i]);
    EXPECT_GT(second, gap);
}

TEST_F(RenderTool, FindsTheInstalledBundleWhereHostsLook)
{
    // LV2_PATH names the folder that holds bundles, not the bundle itself, so the copy goes one
    // level down. No --bundle is given, so the tool has to find it by searching.
    const auto lv2 = dir / "lv2";
    fs::create_directories(lv2);
    fs::copy(bundle, lv2 / "OVRA.lv2", fs::copy_options::recursive);
    const auto out = dir / "installed.wav";
    const Result r = run({ "-n", "60:0:0.2", "--tail", "0.2", "--bits", "16", out.string() }, "LV2_PATH=" + quoted(lv2.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav w = readWav(out);
    // Format 1 is integer PCM, which --bits 16 selects in place of the float default.
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_GT(peak(w.left), 0.05f);
}

TEST_F(RenderTool, PresetsAndOverridesChangeTheSound)
{
    // Every call overwrites the same file and returns its bytes, so two settings that mean the
    // same must give equal strings. The extra options go in before the output path.
    const auto render = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args { "--bundle", bundle, "-n", "50:0:0.3", "--tail", "0.2", "--bits", "24" };
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back((dir / "x.wav").string());
        EXPECT_EQ(run(args).status, 0);
        return slurp(dir / "x.wav");
    };
    const std::string plain = render({});
    EXPECT_EQ(render({ "-p", "1" }), plain) << "preset 1 is the default sound";
    const std::string second = render({ "-p", "2" });
    EXPECT_NE(second, plain);
    EXPECT_EQ(render({ "-p", "syrabad" }), second) << "a preset by its name, without its number";
    EXPECT_NE(render({ "-s", "FILTER=0.9" }), plain);
    // Ids count from 0 in table order: r12 is the thirteenth control, FILTER, whose English name
    // is CUTOFF.
    EXPECT_EQ(render({ "-s", "r12=0.9" }), render({ "-s", "filter=0.9" })) << "id, name and case all find it";
    EXPECT_EQ(render({ "-s", "CUTOFF=0.9" }), render({ "-s", "FILTER=0.9" })) << "the English name finds it too";
    const std::string level = render({ "-s", "LEVEL=0.5" });
    EXPECT_NE(level, plain);
    EXPECT_EQ(level, render({ "-s", "NIVÅ=0.5" }));
    EXPECT_EQ(render({ "-s", "LFO A > PITCH=0.3" }), render({ "-s", "LFO A > TON=0.3" }));
    EXPECT_NE(render({ "-s", "LFO B > PAN=-1" }), plain);
}

// The same score through every block size gives the same file, at any host tempo and across a
// tempo change: LFO B follows the tempo, so a tempo that reached the plug-in at another sample
// would move its phase. The 90 BPM note list also ends by the quiet rule, at the same frame.
TEST_F(RenderTool, TheSameScoreGivesTheSameSamplesAtEveryBlockSize)
{
    const auto midi = write("tempo.mid", tempoChange());
    // A note list is written for 120 BPM and scaled by the tempo: its last release at 1 s moves to
    // 2 s at 60 and to 0.6 s at 200. With the 0.5 s tail that last one still makes 1.1 s, or 17600
    // frames, above the 16000 asked for below. Every score needs at least four arguments, since
    // the trace message reads the first four.
    const std::vector<std::vector<std::string>> scores {
        { "-n", "48:0:1,55:0.6:0.4", "-t", "60", "--tail", "0.3" },
        { "-n", "48:0:1,55:0.6:0.4", "-t", "90" },
        { "-n", "48:0:1,55:0.6:0.4", "-t", "120", "--tail", "0.3" },
        { "-n", "48:0:1,55:0.6:0.4", "-t", "200", "--tail", "0.5" },  // the notes end at 0.6 s
        { "-m", midi.string(), "--tail", "0.3" },
    };
    const auto render = [&](const std::vector<std::string>& score, int block) {
        std::vector<std::string> args { "--bundle", bundle, "-r", "16000", "-b", std::to_string(block) };
        args.insert(args.end(), score.begin(), score.end());
        args.push_back((dir / "x.wav").string());
        EXPECT_EQ(run(args).status, 0);
        return slurp(dir / "x.wav");
    };
    std::vector<std::string> references;
    for (const auto& score : scores)
    {
        SCOPED_TRACE(score[0] + " " + score[1] + " " + score[2] + " " + score[3]);
        const std::string reference = render(score, 256);
        // This reads the file of the reference render, so it must come before the loop, whose
        // renders replace it.
        ASSERT_GT(readWav(dir / "x.wav").left.size(), 16000u) << "the whole score and a tail";
        // Block 1 brings every event to the start of a block, while 8192 at 16000 Hz spans half a
        // second, with events well inside it. Comparing with == inside EXPECT_TRUE keeps a failure
        // from printing whole binary files.
        for (const int block : { 1, 3, 64, 1000, 1601, 8192 })
            EXPECT_TRUE(render(score, block) == reference) << "block " << block << " differs from block 256";
        references.push_back(reference);
    }
    // The tempo reaches the sound.
    EXPECT_TRUE(references[0] != references[2]);
    EXPECT_TRUE(references[3] != references[2]);
}

// Without --tail the render goes on until the sound has stayed below -90 dBFS for half a
// second: preset 8's long release, which a fixed 3 s cuts off, ends in the file.
TEST_F(RenderTool, ByDefaultTheTailLastsUntilTheSoundHasDied)
{
    const auto out = dir / "release.wav";
    // The score is shared so that the two renders differ in --tail alone.
    const std::vector<std::string> score { "--bundle", bundle, "-r", "16000", "-n", "45:0:0.5", "-p", "8" };
    auto args = score;
    args.insert(args.end(), { "--tail", "3", out.string() });
    ASSERT_EQ(run(args).status, 0);
    const Wav cut = readWav(out);
    ASSERT_EQ(cut.left.size(), static_cast<std::size_t>(3.5 * 16000));
    // The last 1600 frames are a tenth of a second. If they were already silent, the longer render
    // below would prove nothing.
    EXPECT_GT(peak(cut.left, cut.left.size() - 1600, cut.left.size()), 0.001f) << "still sounding after 3 s";

    args = score;
    args.push_back(out.string());
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav whole = readWav(out);
    const std::size_t frames = whole.left.size(), quietFrames = 8000;
    // This must hold before the window is taken from the end, because frames - quietFrames - 1 is
    // unsigned and would wrap for a very short file.
    ASSERT_GT(frames, cut.left.size());
    ASSERT_LE(frames, static_cast<std::size_t>((0.5 + 60) * 16000));
    // Integer division leaves the whole seconds and the point pins them: 100000 frames at 16000 Hz
    // must appear as "6." in the summary.
    EXPECT_NE(r.out.find(std::to_string(frames / 16000) + "."), std::string::npos) << "the summary gives its length: " << r.out;
    // It ends as soon as the last half second has been quiet.
    EXPECT_LT(peak(whole.left, frames - quietFrames, frames), quiet);
    EXPECT_LT(peak(whole.right, frames - quietFrames, frames), quiet);
    // The one frame just before the quiet half second must still reach the limit in at least one
    // channel. Had the render gone on even one frame too long, that frame would be quiet too.
    EXPECT_GE(std::max(peak(whole.left, frames - quietFrames - 1, frames - quietFrames),
                       peak(whole.right, frames - quietFrames - 1, frames - quietFrames)), quiet);
}

TEST_F(RenderTool, ByDefaultTheTailEndsAfterAMinute)
{
    const auto midi = write("held.mid", heldNote());
    const auto out = dir / "held.wav";
    ASSERT_EQ(run({ "--bundle", bundle, "-r", "8000", "-b", "1024", "-m", midi.string(), out.string() }).status, 0);
    const Wav w = readWav(out);
    // The last event is at 0 s, so the minute counts from the start: 480000 frames. That is 468.75
    // blocks of 1024, so the limit has to cut inside a block.
    EXPECT_EQ(w.left.size(), 60u * 8000u);
    EXPECT_GT(peak(w.left, w.left.size() - 800, w.left.size()), 0.01f) << "the note still holds";
}

TEST_F(RenderTool, ListsParametersAndPresets)
{
    const Result list = run({ "--bundle", bundle, "--list" });
    ASSERT_EQ(list.status, 0) << list.err;
    // 32 controls and the matrix of 8 sources by 8 targets make 96 lines, one for each parameter.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 96);
    // In index order, with the host name and, where it differs, the English one.
    std::istringstream lines(list.out);
    std::string line;
    // The blank after the number is part of the match; without it r1 would also accept a line that
    // starts with r10.
    for (int index = 0; std::getline(lines, line); ++index)
        EXPECT_EQ(line.rfind("r" + std::to_string(index) + " ", 0), 0u) << "line " << index << ": " << line;
    EXPECT_NE(list.out.find("NIVÅ  /  LEVEL"), std::string::npos);
    EXPECT_NE(list.out.find("Y > PAN"), std::string::npos);
    // The range as the panel shows it, which --set takes.
    EXPECT_NE(list.out.find("FILTER  /  CUTOFF  (32 Hz to 20171 Hz)\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("LFO B > PAN  (-100% to 100%)\n"), std::string::npos) << list.out;
    // The presets are listed without a bundle being named.
    const Result presets = run({ "--list-presets" });
    ASSERT_EQ(presets.status, 0);
    EXPECT_EQ(std::count(presets.out.begin(), presets.out.end(), '\n'), 16);
}

// One command line that must fail. An unknown option or a missing value gives status 2, for
// example, and a file that cannot be read gives 1, so a script can tell them apart.
struct BadCase
{
    const char* name;
    std::vector<std::string> args;  // "OUT" is the output file, "DIR" the scratch folder
    const char* message;           // part of the one error line; "DIR" as in args
    int status;
};

class BadInput : public RenderTool, public testing::WithParamInterface<BadCase>
{
};

TEST_P(BadInput, GivesOneErrorLineAndNoFile)
{
    // All the input files are written for every case, whether it uses them or not, so a case needs
    // nothing but its arguments.
    write("garbage.mid", { 'n', 'o', 't', ' ', 'M', 'I', 'D', 'I', 0, 0, 0, 0, 0, 0, 0, 0 });
    auto truncated = phrase();
    // The cut takes bytes from the last track but leaves the length in its chunk header, so the
    // header promises more than the file holds.
    truncated.resize(truncated.size() - 6);
    write("truncated.mid", truncated);
    // After the delta time comes 0x40, a data byte, and no earlier event has set a running status
    // for it.
    write("status.mid", smf(0, 96, { { 0x00, 0x40, 0x40 } }));
    write("format2.mid", smf(2, 96, { { 0x00, 0xff, 0x2f, 0x00 } }));
    // Four bytes with the top bit set ask for a fifth, while the format allows a variable-length
    // number four at most.
    write("vlq.mid", smf(0, 96, { { 0xff, 0xff, 0xff, 0xff, 0x00, 0x90, 60, 100 } }));
    write("song.mid", generalMidiSong());
    write("drums.mid", onlyDrums());
    // A folder whose name ends in a known extension, so the render gets past the choice of format
    // and has to notice the folder itself.
    fs::create_directories(dir / "folder.wav");
    // Listed after the inputs are written and before the tool runs; the same list at the end
    // proves that nothing was added or removed.
    std::vector<std::string> names = leftovers();

    std::vector<std::string> args;
    for (std::string a : GetParam().args)
    {
        if (a == "OUT")
            a = (dir / "out.wav").string();
        // rfind with position 0 tests for a prefix: DIR/absent.mid keeps what follows the first
        // three characters. An OUT replaced just above is an absolute path by now and is not
        // touched again.
        if (a.rfind("DIR", 0) == 0)
            a = dir.string() + a.substr(3);
        if (a == "BUNDLE")
            a = bundle;
        args.push_back(a);
    }
    // The search path points at a folder that does not exist, so a copy of the plug-in installed
    // on the machine cannot make the case without --bundle succeed.
    const Result r = run(args, "LV2_PATH=" + quoted((dir / "nothing-here").string()));
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(r.out, "");
    // Exactly one line break and the tool's name at the very start: no usage text, warning or
    // second message may come with the error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("ovra-render: ", 0), 0u) << r.err;
    std::string message = GetParam().message;
    // Only the first DIR is replaced, so an expected message can name the scratch folder once.
    if (message.find("DIR") != std::string::npos)
        message.replace(message.find("DIR"), 3, dir.string());
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(leftovers(), names) << "no output and no partial file";
}

// The texts are parts of the messages, so they may stop early: the one for arvik lists four of the
// eight presets that fit. The range depends on the parameter: r12 takes 0 to 1, while r40 is a
// matrix cell and takes -1 to 1. Names of cases become test names and hold letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        BadCase { "missingMidiFile", { "--bundle", "BUNDLE", "-m", "DIR/absent.mid", "OUT" }, "cannot read", 1 },
        BadCase { "notAMidiFile", { "--bundle", "BUNDLE", "-m", "DIR/garbage.mid", "OUT" }, "malformed MIDI file", 1 },
        BadCase { "truncatedTrack", { "--bundle", "BUNDLE", "-m", "DIR/truncated.mid", "OUT" }, "runs past the end", 1 },
        BadCase { "dataWithoutStatus", { "--bundle", "BUNDLE", "-m", "DIR/status.mid", "OUT" }, "data byte without a status byte", 1 },
        BadCase { "longVariableLength", { "--bundle", "BUNDLE", "-m", "DIR/vlq.mid", "OUT" }, "longer than four bytes", 1 },
        BadCase { "formatTwo", { "--bundle", "BUNDLE", "-m", "DIR/format2.mid", "OUT" }, "format 2 is not supported", 1 },
        BadCase { "unknownParameter", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "WOBBLE=0.5", "OUT" }, "unknown parameter 'WOBBLE'", 1 },
        BadCase { "valueAboveRange", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "FILTER=1.5", "OUT" }, "outside 0 to 1", 1 },
        BadCase { "matrixValueBelowRange", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "r40=-1.01", "OUT" }, "outside -1 to 1", 1 },
        BadCase { "valueNotANumber", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "r4=loud", "OUT" }, "needs a number", 2 },
        BadCase { "outputFolderMissing", { "--bundle", "BUNDLE", "-n", "60:0:1", "DIR/no/such/out.wav" }, "cannot write", 1 },
        BadCase { "outputIsAFolder", { "--bundle", "BUNDLE", "-n", "60:0:0.1", "--tail", "0", "DIR/folder.wav" }, "DIR/folder.wav is a directory", 1 },
        BadCase { "outputIsTheCurrentFolder", { "--bundle", "BUNDLE", "-n", "60:0:0.1", "--tail", "0", "." }, "the output . is a directory", 1 },
        BadCase { "bundleMissing", { "--bundle", "DIR/OVRA.lv2", "-n", "60:0:1", "OUT" }, "no LV2 bundle at", 1 },
        BadCase { "notInstalled", { "-n", "60:0:1", "OUT" }, "OVRA is not installed", 1 },
        BadCase { "badNoteList", { "--bundle", "BUNDLE", "-n", "60:0", "OUT" }, "expected NOTE:START:LENGTH", 1 },
        BadCase { "noteOutOfRange", { "--bundle", "BUNDLE", "-n", "128:0:1", "OUT" }, "0 to 127", 1 },
        BadCase { "presetOutOfRange", { "--bundle", "BUNDLE", "-p", "17", "-n", "60:0:1", "OUT" }, "outside 1 to 16", 1 },
        BadCase { "presetUnknown", { "--bundle", "BUNDLE", "-p", "Nonesuch", "-n", "60:0:1", "OUT" }, "no preset named", 1 },
        BadCase { "rateOutOfRange", { "--bundle", "BUNDLE", "-r", "100", "-n", "60:0:1", "OUT" }, "outside 8000 to 384000", 1 },
        BadCase { "blockNotANumber", { "--bundle", "BUNDLE", "-b", "big", "-n", "60:0:1", "OUT" }, "needs a number", 2 },
        BadCase { "nothingToPlay", { "--bundle", "BUNDLE", "OUT" }, "give either --midi FILE or --notes LIST", 2 },
        BadCase { "bothInputs", { "--bundle", "BUNDLE", "-n", "60:0:1", "-m", "DIR/garbage.mid", "OUT" }, "give either", 2 },
        BadCase { "noOutput", { "--bundle", "BUNDLE", "-n", "60:0:1" }, "no output file", 2 },
        BadCase { "unknownOption", { "--loud", "-n", "60:0:1", "OUT" }, "unknown option --loud", 2 },
        BadCase { "missingValue", { "-n", "60:0:1", "OUT", "--preset" }, "--preset needs a value", 2 },
        BadCase { "unknownExtension", { "--bundle", "BUNDLE", "-n", "60:0:1", "DIR/out.xyz" },
                  "cannot write .xyz files; the output's extension names its format: .wav, .flac, .ogg, .mp3", 2 },
        BadCase { "noExtension", { "--bundle", "BUNDLE", "-n", "60:0:1", "DIR/out" }, "has no extension", 2 },
        BadCase { "bitsForOgg", { "--bundle", "BUNDLE", "-n", "60:0:1", "--bits", "16", "DIR/out.ogg" }, "Ogg Vorbis has no bit depth", 2 },
        BadCase { "bitsForMp3", { "--bundle", "BUNDLE", "-n", "60:0:1", "--bits", "24", "DIR/out.mp3" }, "MP3 has no bit depth", 2 },
        BadCase { "floatFlac", { "--bundle", "BUNDLE", "-n", "60:0:1", "--bits", "32", "DIR/out.flac" }, "FLAC files take --bits 16 or 24, not 32", 2 },
        BadCase { "eightBitWav", { "--bundle", "BUNDLE", "-n", "60:0:1", "--bits", "8", "OUT" }, "WAV files take --bits 16, 24 or 32, not 8", 2 },
        BadCase { "mp3AtARateItLacks", { "--bundle", "BUNDLE", "-n", "60:0:0.1", "-r", "96000", "DIR/out.mp3" },
                  "MP3 files take the sample rates 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000 Hz, not 96000", 1 },
        BadCase { "oggAtARateItLacks", { "--bundle", "BUNDLE", "-n", "60:0:0.1", "-r", "384000", "DIR/out.ogg" },
                  "cannot write DIR/out.ogg (Ogg Vorbis at 384000 Hz): ", 1 },
        BadCase { "channelOutOfRange", { "--bundle", "BUNDLE", "-m", "DIR/song.mid", "--channel", "17", "OUT" }, "--channel 17 is outside 1 to 16", 1 },
        BadCase { "trackNotInTheFile", { "--bundle", "BUNDLE", "-m", "DIR/song.mid", "--track", "5", "OUT" }, "song.mid has 4 tracks", 1 },
        BadCase { "channelWithoutNotes", { "--bundle", "BUNDLE", "-m", "DIR/song.mid", "--channel", "3", "OUT" },
                  "the chosen channels and tracks hold no notes; it has notes on channels 1, 2 and 10 in tracks 2, 3 and 4", 1 },
        BadCase { "trackWithoutTheChannel", { "--bundle", "BUNDLE", "-m", "DIR/song.mid", "--track", "2", "--channel", "2", "OUT" },
                  "hold no notes", 1 },
        BadCase { "onlyDrums", { "--bundle", "BUNDLE", "-m", "DIR/drums.mid", "OUT" }, "its only notes are on channel 10, the General MIDI drums", 1 },
        BadCase { "channelsOfANoteList", { "--bundle", "BUNDLE", "-n", "60:0:1", "-c", "1", "OUT" }, "choose parts of a MIDI file", 2 },
        BadCase { "presetAmbiguous", { "--bundle", "BUNDLE", "-p", "arvik", "-n", "60:0:1", "OUT" },
                  "fits 8 presets: 9 Arvik / Gryning, 10 Arvik / Rost, 11 Arvik / Skymning, 12 Arvik / Eld", 1 },
        BadCase { "presetPartOfTwo", { "--bundle", "BUNDLE", "-p", "DJUP", "-n", "60:0:1", "OUT" },
                  "fits 2 presets: 6 Djupström, 15 Arvik / Djup", 1 },
        BadCase { "valueInAnotherUnit", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "ATTACK=120ms", "OUT" },
                  "--set ATTACK needs a number from 0 to 1 or a value as the panel shows it, 0% to 100% (such as 2%), not '120ms'", 2 },
        BadCase { "valueInUnitsAboveRange", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "FILTER=30kHz", "OUT" },
                  "--set FILTER=30kHz is outside 32 Hz to 20171 Hz (0 to 1)", 1 },
        BadCase { "valueInUnitsBelowRange", { "--bundle", "BUNDLE", "-n", "60:0:1", "-s", "INTERVAL=-25st", "OUT" },
                  "outside -24 st to 24 st", 1 }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RenderTool, SaysItsVersion)
{
    const Result r = run({ "--version" });
    ASSERT_EQ(r.status, 0) << r.err;
    // The version of libsndfile depends on the machine, so the match is a prefix that stops just
    // before it.
    EXPECT_EQ(r.out.rfind(std::string("ovra-render ") + OVRA_VERSION + " (libsndfile-", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

// The note is the whole of stderr, not a part of it, so an empty one demands that the tool says
// nothing.
struct PartsCase
{
    const char* name;
    std::vector<std::string> choice;
    std::array<bool, 3> sounding;  // melody, chords, drums
    const char* note;              // stderr
};

class Parts : public RenderTool, public testing::WithParamInterface<PartsCase>
{
};

// What plays of a General MIDI song: all but the drums unless channels or tracks are chosen,
// and what both choose when both are given.
TEST_P(Parts, PlayWhatTheChannelsAndTracksChoose)
{
    const auto midi = write("song.mid", generalMidiSong());
    const auto out = dir / "parts.wav";
    std::vector<std::string> args { "--bundle", bundle, "-r", "16000", "-m", midi.string(), "--tail", "3" };
    // The short release and the missing echo come before the case's own options; without them a
    // part would ring on into the next part's window.
    args.insert(args.end(), dry.begin(), dry.end());
    args.insert(args.end(), GetParam().choice.begin(), GetParam().choice.end());
    args.push_back(out.string());
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, GetParam().note);
    const Wav w = readWav(out);
    // The drum window ends at 2.38 s, so the file must reach beyond it. Even with the melody
    // alone, which ends at 0.5 s, the 3 s tail makes it long enough.
    ASSERT_GE(w.left.size(), 16000u * 5 / 2);
    // Each window starts 20 ms after its part does, and the first two stop 20 ms before their part
    // ends, so attack and release at the edges count for little.
    const std::array<std::pair<double, double>, 3> windows { { { 0.02, 0.48 }, { 1.02, 1.48 }, { 2.02, 2.38 } } };
    for (std::size_t part = 0; part < 3; ++part)
    {
        const auto from = static_cast<std::size_t>(windows[part].first * 16000), to = static_cast<std::size_t>(windows[part].second * 16000);
        // The louder of the two channels decides, so a part panned to one side still counts as
        // playing.
        const float level = std::max(peak(w.left, from, to), peak(w.right, from, to));
        if (GetParam().sounding[part])
            EXPECT_GT(level, 0.02f) << "part " << part << " plays";
        else
            EXPECT_LT(level, 0.001f) << "part " << part << " is left out";
    }
}

// Tracks count from 1, and track 1 holds just the tempo. Choosing a track is enough to bring back
// the drums in it, without --channel 10. With both kinds of choice a note must satisfy both: of
// tracks 2 and 4 only the latter has notes on channel 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parts,
    testing::Values(
        PartsCase { "allButTheDrums", {}, { true, true, false },
                    "ovra-render: left out 4 notes on channel 10, the General MIDI drums (--channel 10 plays them)\n" },
        PartsCase { "drumChannel", { "--channel", "10" }, { false, false, true }, "" },
        PartsCase { "oneChannel", { "-c", "2" }, { false, true, false }, "" },
        PartsCase { "twoChannels", { "--channel", "1", "--channel", "10" }, { true, false, true }, "" },
        PartsCase { "oneTrack", { "--track", "3" }, { false, true, false }, "" },
        PartsCase { "theDrumTrack", { "--track", "4" }, { false, false, true }, "" },
        PartsCase { "theTempoTrackAndTheMelody", { "--track", "1", "--track", "2" }, { true, false, false }, "" },
        PartsCase { "tracksAndAChannel", { "--track", "2", "--track", "4", "--channel", "10" }, { false, false, true }, "" }),
    [](const auto& test) { return std::string(test.param.name); });

// Onset and end are worked out by hand from the score, the tempo map and the tempo asked for, not
// taken from an earlier render.
struct TempoCase
{
    const char* name;
    std::vector<std::string> score;  // "FILE" is the case's MIDI file
    std::vector<std::pair<std::uint32_t, double>> tempi;  // the MIDI file's tempo map, if it has one
    double onset, end;  // seconds
};

class Tempo : public RenderTool, public testing::WithParamInterface<TempoCase>
{
};

// --tempo moves the notes: a note list's seconds are at 120 BPM, and a MIDI file's tempo map
// is scaled so that its first tempo is the one given, later changes with it.
TEST_P(Tempo, MovesTheNotes)
{
    // The file is written in every case, but only a score with FILE in it reads it. --tail 0 makes
    // the length of the render the time of the last release.
    const auto midi = write("tempo.mid", noteAtBeatTwo(GetParam().tempi));
    const auto out = dir / "tempo.wav";
    std::vector<std::string> args { "--bundle", bundle, "-r", "16000", "--tail", "0" };
    for (const std::string& a : GetParam().score)
        args.push_back(a == "FILE" ? midi.string() : a);
    args.push_back(out.string());
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav w = readWav(out);
    const double at = static_cast<double>(onset(w)) / 16000;
    // The sound may start up to 10 ms late, the time the attack needs to pass the threshold of
    // onset, but never before the note.
    EXPECT_GE(at, GetParam().onset);
    EXPECT_LT(at, GetParam().onset + 0.01);
    // One frame of tolerance covers tempi rounded to whole microseconds: three beats of 666667 us
    // are 32000.016 frames at 16000 Hz, which rounds up to 32001 and not 32000.
    EXPECT_NEAR(static_cast<double>(w.left.size()), std::ceil(GetParam().end * 16000), 1.0) << "the release moves too";
}

// With the change, beat 1 falls at 2/3 s and each later beat takes 0.4 s, so the note runs from
// 1.067 s to 1.467 s. Asked for 45, half the first tempo, the later 150 becomes 75 and all times
// double. A file without a tempo counts as 120, so at 60 its beats last a second.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tempo,
    testing::Values(
        TempoCase { "noteListAsWritten", { "-n", "57:1:0.3" }, {}, 1.0, 1.3 },
        TempoCase { "noteListAt120", { "-n", "57:1:0.3", "-t", "120" }, {}, 1.0, 1.3 },
        TempoCase { "noteListAt60", { "-n", "57:1:0.3", "-t", "60" }, {}, 2.0, 2.6 },
        TempoCase { "noteListAt240", { "-n", "57:1:0.3", "--tempo", "240" }, {}, 0.5, 0.65 },
        TempoCase { "midiAtItsTempo", { "-m", "FILE" }, { { 0, 90.0 } }, 4.0 / 3, 2.0 },
        TempoCase { "midiAt180", { "-m", "FILE", "-t", "180" }, { { 0, 90.0 } }, 2.0 / 3, 1.0 },
        TempoCase { "midiAt45", { "-m", "FILE", "-t", "45" }, { { 0, 90.0 } }, 8.0 / 3, 4.0 },
        TempoCase { "midiWithAChange", { "-m", "FILE" }, { { 0, 90.0 }, { 480, 150.0 } }, 2.0 / 3 + 0.4, 2.0 / 3 + 0.8 },
        TempoCase { "midiWithAChangeAt45", { "-m", "FILE", "-t", "45" }, { { 0, 90.0 }, { 480, 150.0 } }, 4.0 / 3 + 0.8, 4.0 / 3 + 1.6 },
        TempoCase { "midiWithoutTempoAt60", { "-m", "FILE", "-t", "60" }, {}, 2.0, 3.0 }),
    [](const auto& test) { return std::string(test.param.name); });

// The format is the value libsndfile reports, container and encoding together, while the text is
// what the tool prints. Both must fit, so a file that is named right but encoded wrongly fails.
struct FormatCase
{
    const char* name;
    const char* file;
    std::vector<std::string> bits;
    int format;        // what libsndfile reads
    const char* said;  // in the summary
    int depth;         // the lossless formats' bits, 0 for the lossy ones
};

class Formats : public RenderTool, public testing::WithParamInterface<FormatCase>
{
};

// The extension names the format, in any case. Lossless files hold the float render to within
// one step of their depth, lossy ones the same sound at about the same level.
TEST_P(Formats, TheExtensionNamesTheFormat)
{
    const FormatCase& c = GetParam();
    const auto render = [&](const std::string& name, const std::vector<std::string>& bits) {
        std::vector<std::string> args { "--bundle", bundle, "-r", "44100", "-n", "48:0:0.4,55:0.5:0.3", "--tail", "0.5" };
        args.insert(args.end(), bits.begin(), bits.end());
        args.push_back((dir / name).string());
        return run(args);
    };
    const Result r = render(c.file, c.bits);
    ASSERT_EQ(r.status, 0) << r.err;
    // The commas on both sides make the text a whole field of the summary: "16-bit WAV" cannot
    // match inside a longer description.
    EXPECT_NE(r.out.find(std::string(", ") + c.said + ", "), std::string::npos) << r.out;
    const Sound sound = readSound(dir / c.file);
    EXPECT_EQ(sound.format, c.format) << std::hex << sound.format;
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, 44100);

    // The same score as float is the measure for every format. It has a name of its own, so it
    // does not replace the file under test.
    ASSERT_EQ(render("reference.wav", {}).status, 0);
    const Sound reference = readSound(dir / "reference.wav");
    ASSERT_EQ(reference.frames(), static_cast<std::size_t>(std::ceil(1.3 * 44100)));
    if (c.depth > 0)
    {
        ASSERT_EQ(sound.frames(), reference.frames());
        // One step of a signed sample: 1/32768 at 16 bits and 1/8388608 at 24. Float against float
        // allows no difference at all.
        const float step = c.depth == 32 ? 0.0f : 1.0f / static_cast<float>(1 << (c.depth - 1));
        float error = 0.0f;
        for (std::size_t i = 0; i < sound.samples.size(); ++i)
            error = std::max(error, std::abs(sound.samples[i] - reference.samples[i]));
        EXPECT_LE(error, step) << "lossless at " << c.depth << " bits";
        EXPECT_GT(peak(sound.samples), 0.05f);
    }
    else
    {
        // A lossy decoder may add up to two frames of padding.
        EXPECT_GE(sound.frames(), reference.frames() - 64);
        EXPECT_LE(sound.frames(), reference.frames() + 4608);
        // Lossy samples cannot be compared one by one, as the decoder may shift and pad them, so
        // the overall level stands in. 0.8 to 1.25 is about 1.9 dB either way.
        const double level = rms(sound.samples) / rms(reference.samples);
        EXPECT_GT(level, 0.8);
        EXPECT_LT(level, 1.25);
    }
    EXPECT_EQ(leftovers().size(), 2u) << "the file and the one it is compared with, nothing staged";
}

// x.WAV and x.Flac show that case does not matter in the extension. Without --bits WAV is float,
// while FLAC, which has no float samples, takes 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Formats,
    testing::Values(
        FormatCase { "floatWav", "x.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float WAV", 32 },
        FormatCase { "wav16", "x.wav", { "--bits", "16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "16-bit WAV", 16 },
        FormatCase { "wav24", "x.WAV", { "--bits", "24" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, "24-bit WAV", 24 },
        FormatCase { "flac", "x.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "24-bit FLAC", 24 },
        FormatCase { "flac16", "x.Flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "16-bit FLAC", 16 },
        FormatCase { "ogg", "x.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", 0 },
        FormatCase { "oga", "x.oga", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", 0 },
        FormatCase { "mp3", "x.mp3", {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3", 0 }),
    [](const auto& test) { return std::string(test.param.name); });

// The same render with a value written as the panel shows it and as its real value.
TEST_F(RenderTool, SetTakesValuesAsThePanelShowsThem)
{
    const auto render = [&](const std::string& assignment) {
        const auto out = dir / "x.wav";
        const Result r = run({ "--bundle", bundle, "-r", "16000", "-n", "50:0:0.3", "--tail", "0.2", "-s", assignment, out.string() });
        EXPECT_EQ(r.status, 0) << assignment << ": " << r.err;
        return slurp(out);
    };
    // LEVEL is set to its default here, so this is the sound without any change, made by the same
    // kind of command as the others.
    const std::string plain = render("LEVEL=0.55");  // the default
    // A shown value maps to its place in the panel's range: INTERVAL runs from -24 to 24 st, so 12
    // st is 36/48 = 0.75. FILTER begins at 32 Hz, which is therefore 0. Case and a blank before
    // the unit make no difference, as 490 MS shows.
    const std::pair<const char*, const char*> same[] {
        { "ATTACK=12%", "ATTACK=0.12" },       { "TIME=490ms", "TIME=0.5" },   { "EKO TID=490 MS", "r25=0.5" },
        { "INTERVAL=12st", "INTERVAL=0.75" }, { "FINE=-40 ct", "FIN=0" },     { "LFO B=4x", "r23=0.75" },
        { "FILTER=32Hz", "FILTER=0" },
        { "LFO A > FILT=-50%", "LFO A > FILT=-0.5" },
    };
    for (const auto& [shown, real] : same)
    {
        const std::string a = render(shown);
        EXPECT_TRUE(a == render(real)) << shown << " is " << real;
        // Two equal files could also mean that both settings were ignored; the difference from the
        // default rules that out.
        EXPECT_TRUE(a != plain) << shown << " changes the sound";
    }
}

// A preset by its name as people type it: any case, with or without accents, decomposed
// accents, blanks or not, or a part only one preset has. The summary names the preset.
TEST_F(RenderTool, FindsPresetsByTheirNamesAsPeopleTypeThem)
{
    // The fourth name writes ö as a plain o followed by a combining mark. Its last hex escape ends
    // at the m, which is no hex digit. A number may have a leading zero, so 06 means preset 6 and
    // not a name.
    const std::pair<const char*, const char*> cases[] {
        { "Djupstrom", "preset 6 Djupström" },       { "djupström", "preset 6 Djupström" },
        { "DJUPSTRÖM", "preset 6 Djupström" },       { "Djupstro\xcc\x88m", "preset 6 Djupström" },
        { "efterglod", "preset 8 Efterglöd" },       { "MAGNETFALT", "preset 3 Magnetfält" },
        { "arvik/eld", "preset 12 Arvik / Eld" },    { "Arvik / Djup", "preset 15 Arvik / Djup" },
        { "gnista", "preset 16 Arvik / Gnista" },    { "ljusbage", "preset 5 Ljusbåge" },
        { "06", "preset 6 Djupström" },
    };
    for (const auto& [typed, found] : cases)
    {
        // A note of 10 ms without a tail is enough, because just the summary is looked at.
        const Result r = run({ "--bundle", bundle, "-r", "8000", "-n", "60:0:0.01", "--tail", "0", "-p", typed, (dir / "x.wav").string() });
        ASSERT_EQ(r.status, 0) << typed << ": " << r.err;
        // The line break after the name makes it the end of the summary, so a longer name that
        // starts the same way does not match.
        EXPECT_NE(r.out.find(std::string(", ") + found + "\n"), std::string::npos) << typed << ": " << r.out;
    }
}

struct SignalCase
{
    const char* name;
    int signal;
    const char* file;
};

class Interrupted : public RenderTool, public testing::WithParamInterface<SignalCase>
{
};

// A real signal in the middle of a long render: the staging file goes and the process ends by
// that signal, as the shell that started it expects.
TEST_P(Interrupted, LeavesNoFileAndEndsByTheSignal)
{
    const SignalCase& c = GetParam();
    // The note lasts 3000 s, so the render is still far from done when the signal comes. The tool
    // is started without a shell in between: the process id and the wait status are its own.
    std::vector<std::string> args { OVRA_RENDER, "--bundle", bundle, "-r", "16000", "-n", "57:0:3000", "--tail", "0", "-q",
                                    (dir / c.file).string() };
    // The pointers lead into the strings of args, which must not change or go away before the
    // spawn. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to /dev/null and not to files in the scratch folder, which has to be empty
    // at the end.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The signals' dispositions as a shell gives them to a command it runs in the foreground.
    posix_spawnattr_t attributes;
    // A signal that is ignored stays ignored across exec. If the tests themselves run with hang-up
    // ignored, as under nohup, the tool would inherit that; putting the signal in this set
    // restores its default. The set has no effect without the SETSIGDEF flag.
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, c.signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, OVRA_RENDER, &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // Until some of the audio has been written to the staging file, however long that takes.
    const std::string staging = std::string(c.file) + ".partial-";
    int status = 0;
    for (bool writing = false; !writing;)
    {
        // WNOHANG returns at once, with 0 while the child still runs. A child that has already
        // ended stops the test here; without this check the loop would wait forever for a file
        // that never grows.
        if (waitpid(child, &status, WNOHANG) == child)
            FAIL() << "the render ended before the signal, with status " << status;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            // The file may vanish between the listing and this call. The overload with an error
            // code reports that instead of throwing, and such an entry is not counted.
            std::error_code error;
            const auto size = fs::file_size(entry.path(), error);
            // More than 64 KiB means that audio has been written and not just a header, so the
            // signal falls in the middle of the work.
            writing = writing || (entry.path().filename().string().rfind(staging, 0) == 0 && !error && size > 65536);
        }
        usleep(2000);
    }
    ASSERT_EQ(kill(child, c.signal), 0);
    // This wait blocks until the child is gone, so the folder is listed after its cleanup and no
    // process is left behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A tool that cleaned up and then called exit would fail here, whatever its code: the wait
    // status must say that the signal itself ended it.
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(leftovers(), std::vector<std::string> {}) << "no output and no staging file";
}

// Each signal is paired with a different format, so the cleanup is tried with three kinds of
// half-written file.
INSTANTIATE_TEST_SUITE_P(Cases, Interrupted,
                         testing::Values(SignalCase { "interruptWav", SIGINT, "out.wav" },
                                         SignalCase { "terminateFlac", SIGTERM, "out.flac" },
                                         SignalCase { "hangUpOgg", SIGHUP, "out.ogg" }),
                         [](const auto& test) { return std::string(test.param.name); });
