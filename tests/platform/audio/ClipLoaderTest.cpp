/*
 * Feeds audio files to the clip loader and checks the length, pitch, samples and log messages that
 * come back. Small helpers make the input: samples from sine() or noise() are wrapped as WAV by
 * hand, encoded as Ogg Vorbis, or written as FLAC and MP3 through libsndfile, and some results are
 * then cut, scrambled or patched to make false claims. They go in through loadClip() as a file or
 * decodeClip() as bytes. The contract tested throughout is that a clip always comes back: input
 * that cannot be used yields one of 0 frames and a stated cause, and a stream that breaks off
 * keeps what was decoded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "music/OggVorbisEncoder.h"
#include "platform/audio/ClipLoader.h"
#include "platform/audio/Mixer.h"

#include <ogg/ogg.h>
#include <sndfile.h>

namespace {

namespace fs = std::filesystem;
using audio_test::LogCapture;
using audio_test::sine;

fs::path tempFile(const std::string& name) { return fs::path(::testing::TempDir()) / ("corvalis-audio-" + name); }

void writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the low BYTES bytes of VALUE, lowest first: 48000 (0xBB80) in 4 bytes becomes 80 BB 00
// 00. A negative sample cast to unsigned keeps its two's complement bytes, so cutting it to 2 or 3
// bytes still gives the right number.
void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// A WAV file around DATA, its header saying what the caller likes (RATE unchecked).
std::vector<unsigned char> wavFile(const std::vector<unsigned char>& data, int channels, std::uint32_t rate, int bits,
                                   bool isFloat) {
    // Bytes for one sample of every channel: 24-bit stereo gives 2 * 24 / 8 = 6.
    const auto frameBytes = static_cast<std::uint32_t>(channels * bits / 8);
    std::vector<unsigned char> out{'R', 'I', 'F', 'F'};
    // 36 is the rest of the header after the first 8 bytes: 4 for "WAVE", 8 + 16 for the format
    // chunk and 8 for the data chunk's header.
    putLe(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    // The format tag: 3 is IEEE float, 1 is integer PCM.
    putLe(out, isFloat ? 3 : 1, 2);
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, rate, 4);
    // For the absurd rates this product wraps modulo 2^32, which is well defined for unsigned
    // numbers; such a file is expected to be refused for its rate anyway.
    putLe(out, rate * frameBytes, 4);
    putLe(out, frameBytes, 2);
    putLe(out, static_cast<std::uint32_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A WAV file of SAMPLES (interleaved, -1..1) in the given encoding.
std::vector<unsigned char> wav(const std::vector<float>& samples, int channels, std::uint32_t rate, int bits,
                               bool isFloat) {
    std::vector<unsigned char> data;
    for (float s : samples) {
        if (isFloat) {
            std::uint32_t raw = 0;
            // Copies the bit pattern of the float; a cast would convert the value and turn 0.5
            // into 0.
            std::memcpy(&raw, &s, sizeof raw);
            putLe(data, raw, 4);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, unlike the wider ones: 0.5
            // becomes 64 + 128 = 192.
            data.push_back(static_cast<unsigned char>(std::lround(s * 127.0f) + 128));
        } else {
            // Scaling by one less than the full range keeps 1.0 representable: at 16 bits it
            // becomes 32767, where 32768 would wrap to a negative sample. At 24 bits, -0.25
            // becomes -2097152, stored as 00 00 E0.
            const double full = std::ldexp(1.0, bits - 1);
            const auto value = static_cast<std::int64_t>(std::llround(s * (full - 1)));
            putLe(data, static_cast<std::uint32_t>(value), bits / 8);
        }
    }
    return wavFile(data, channels, rate, bits, isFloat);
}

std::vector<unsigned char> ogg(const std::vector<float>& interleaved, int channels, int rate) {
    std::vector<unsigned char> bytes;
    std::string error;
    // EXPECT does not stop the caller, so after a failed encoding the test goes on with whatever
    // bytes there are.
    EXPECT_TRUE(corvalis_app::encodeOggVorbis(interleaved, channels, rate, 0.4f, bytes, error)) << error;
    return bytes;
}

// COUNT samples of noise: it encodes to many short pages rather than a few long ones.
std::vector<float> noise(std::size_t count) {
    std::vector<float> samples;
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < count; ++i) {
        // The state wraps modulo 2^32, and its upper 24 bits divided by 2^24 give a value from 0
        // up to but not including 1, shifted to be centred on zero. The fixed start makes the same
        // noise, and so the same file, on every run.
        state = state * 1664525u + 1013904223u;
        samples.push_back(static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
    return samples;
}

// Where each Ogg page of BYTES starts.
std::vector<std::size_t> oggPages(const std::vector<unsigned char>& bytes) {
    std::vector<std::size_t> starts;
    // An Ogg page has 27 fixed bytes, the last of which counts the segments, then one length byte
    // for each segment, then the body, as long as those lengths add up to. A page with one segment
    // of 30 bytes is 27 + 1 + 30 = 58 long, so the next starts at 58. There is no search for the
    // "OggS" marker, so the stream must be whole and start on a page.
    for (std::size_t at = 0; at + 27 <= bytes.size();) {
        starts.push_back(at);
        const std::size_t segments = bytes[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += bytes[at + 27 + i];
        }
        at += 27 + segments + body;
    }
    return starts;
}

// Writes VALUE (BYTES wide, little-endian) at OFFSET into the page at PAGE, and seals the page
// with a fresh checksum so the reader takes it as intact.
void patchOggPage(std::vector<unsigned char>& bytes, std::size_t page, std::size_t offset, std::uint64_t value,
                  int width) {
    // OFFSET counts from the start of the page, not of the file, and the field keeps its size, so
    // no later page moves.
    for (int i = 0; i < width; ++i) {
        bytes[page + offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
    // The view points into BYTES itself, so the checksum is written straight into the page. It
    // covers header and body, which is why both lengths must be worked out first and the new value
    // must already be in place.
    ogg_page view{};
    view.header = bytes.data() + page;
    view.header_len = 27 + bytes[page + 26];
    view.body = view.header + view.header_len;
    for (long i = 0; i < bytes[page + 26]; ++i) {
        view.body_len += bytes[page + 27 + static_cast<std::size_t>(i)];
    }
    ogg_page_checksum_set(&view);
}

// The sample rate in the identification header, the first page's one packet.
std::vector<unsigned char> oggClaimingRate(std::vector<unsigned char> bytes, std::uint32_t rate) {
    constexpr std::size_t kRateInPage = 27 + 1 + 12; // page header, one lacing value, then 0x01 "vorbis" version channels
    // The offset allows for a single lacing value; with more of them the rate would sit further on
    // and the patch would hit another field.
    EXPECT_EQ(bytes[26], 1) << "the identification header fills the first page alone";
    patchOggPage(bytes, 0, kRateInPage, rate, 4);
    return bytes;
}

// The last page's granule position: where the stream says its sound ends.
std::vector<unsigned char> oggClaimingFrames(std::vector<unsigned char> bytes, std::uint64_t frames) {
    // The granule position starts at byte 6 of a page, after the 4-byte marker, the version and
    // the flags, and is 8 bytes wide. BYTES is the function's own copy, so the caller's stream
    // stays usable for other cases.
    patchOggPage(bytes, oggPages(bytes).back(), 6, frames, 8);
    return bytes;
}

// Frequency of the left channel from its rising zero crossings (interpolated), skipping the ends.
double measuredHertz(const std::vector<float>& interleaved) {
    std::vector<double> crossings;
    // Expects interleaved stereo at the output rate.
    const std::size_t frames = interleaved.size() / 2;
    // Leaving out a tenth at each end keeps encoder padding, resampler edges and silence after the
    // clip out of the measurement.
    for (std::size_t i = frames / 10; i + 1 < frames * 9 / 10; ++i) {
        const float a = interleaved[2 * i];
        const float b = interleaved[2 * i + 2];
        if (a < 0 && b >= 0) {
            // Places the crossing on the straight line between the two samples: with a = -0.1 and
            // b = 0.3 it lies 0.25 of a frame after i. Whole frames would be too coarse for the
            // tolerances used here.
            crossings.push_back(static_cast<double>(i) + a / (a - b));
        }
    }
    // N crossings enclose N - 1 periods. At least two are needed, or the divisor is zero.
    return (static_cast<double>(crossings.size()) - 1) * platform::kOutputRate / (crossings.back() - crossings.front());
}

TEST(ClipLoader, A44100HzClipPlaysAtItsPitchForItsLength) {
    const auto path = tempFile("tone-44100.wav");
    writeFile(path, wav(sine(441.0, 1.0, 44100), 1, 44100, 16, false));
    const auto clip = platform::loadClip(path);
    EXPECT_EQ(clip->sourceRate(), 44100);
    EXPECT_NEAR(static_cast<double>(clip->frames()), 48000.0, 1.0);
    EXPECT_NEAR(clip->lengthSeconds(), 1.0, 1.0 / 48000);

    platform::Mixer mixer;
    const auto voice = mixer.start(clip);
    // 100 frames more than the clip fills, so the same render also shows the voice ending and the
    // silence after it.
    std::vector<float> out(2 * 48100);
    mixer.render(out, platform::DeviceTiming{0, 0, false});
    EXPECT_NEAR(measuredHertz(out), 441.0, 0.05);
    EXPECT_FALSE(mixer.status(voice, 0).playing);
    // Once played out, the voice stays at the clip's length and does not count the extra frames
    // rendered.
    EXPECT_EQ(mixer.status(voice, 0).positionFrames, clip->frames());
    EXPECT_EQ(out[2 * 48050], 0.0f) << "nothing plays past the end";
}

// SAMPLES (mono, -1..1) written through libsndfile in FORMAT: the FLAC and MP3 a player brings.
fs::path encodedTone(const std::string& name, int format, const std::vector<float>& samples, int rate) {
    // One channel means a sample is a frame, so the sample count below can be passed as the frame
    // count.
    const auto path = tempFile(name);
    SF_INFO info{};
    // For writing, libsndfile takes rate, channels and format from this struct, so they must be
    // set before the file is opened.
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
    // EXPECT_NE only records the failure, so the null handle still has to be kept away from the
    // calls below.
    if (file != nullptr) {
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
    }
    return path;
}

TEST(ClipLoader, FlacAndMp3PlayAtTheirPitchForTheirLength) {
    struct Case {
        const char* name;
        int format;
        double lengthTolerance; // an MP3 frame is 1152 samples; its encoder may pad the last one
    };
    // FLAC is lossless and must keep its length to within one output frame. For MP3, one frame
    // lasts 1152 / 44100 = 0.026 s, so 0.06 s leaves room for about two.
    const Case cases[] = {{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0 / 48000},
                          {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.06}};
    for (const auto& c : cases) {
        const auto clip = platform::loadClip(encodedTone(c.name, c.format, sine(441.0, 2.0, 44100), 44100));
        EXPECT_EQ(clip->sourceRate(), 44100) << c.name;
        EXPECT_NEAR(clip->lengthSeconds(), 2.0, c.lengthTolerance) << c.name;
        std::vector<float> played;
        // A clip's samples are interleaved stereo even when the file was mono, which is the layout
        // measuredHertz() reads.
        for (const std::int16_t sample : clip->samples()) {
            played.push_back(static_cast<float>(sample) / 32768.0f);
        }
        EXPECT_NEAR(measuredHertz(played), 441.0, 0.5) << c.name;
    }
}

TEST(ClipLoader, DamagedFlacAndMp3AreSilentOrKeepWhatDecoded) {
    const auto flac = encodedTone("whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, sine(441.0, 2.0, 44100), 44100);
    std::ifstream in(flac, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half the bytes of an even tone are about half of its 2 seconds. The header still promises
    // the whole length, so the bounds below show that the clip's length follows what was decoded.
    const std::vector<unsigned char> firstHalf(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    const auto cut = platform::decodeClip(std::as_bytes(std::span(firstHalf)), "cut.flac");
    EXPECT_GT(cut->lengthSeconds(), 0.5);
    EXPECT_LT(cut->lengthSeconds(), 1.5);

    // Both begin with the marker of their format and hold no audio after it, so recognising the
    // opening bytes is not enough to give a clip.
    for (const std::string_view garbage : {"fLaC and then nothing of a stream", "ID3\x03 no frames"}) {
        std::string why;
        const auto clip = platform::decodeClip(std::as_bytes(std::span(garbage)), "garbage", &why);
        EXPECT_EQ(clip->frames(), 0) << garbage;
        EXPECT_FALSE(why.empty()) << garbage;
    }
}

TEST(ClipLoader, WavEncodingsDecodeToTheSameSamples) {
    struct Case {
        const char* name;
        int channels;
        int bits;
        bool isFloat;
        // One 8-bit step is 256 steps at 16 bits. For example, 0.75 is stored as 95 steps above
        // the middle, and 95 * 256 = 24320 is 256 short of the ideal 24576.
        int tolerance; // in 16-bit steps
    };
    const Case cases[] = {
        {"8-bit mono", 1, 8, false, 256}, {"16-bit mono", 1, 16, false, 1},  {"24-bit stereo", 2, 24, false, 1},
        {"32-bit stereo", 2, 32, false, 1}, {"float stereo", 2, 32, true, 1},
    };
    // The same four values make four mono frames or two stereo ones.
    const std::vector<float> values{0.5f, -0.25f, 0.0f, 0.75f};
    for (const auto& c : cases) {
        const auto bytes = wav(values, c.channels, 48000, c.bits, c.isFloat);
        const auto clip = platform::decodeClip(std::as_bytes(std::span(bytes)), c.name);
        ASSERT_EQ(clip->frames(), static_cast<std::int64_t>(values.size()) / c.channels) << c.name;
        const auto samples = clip->samples();
        for (std::size_t frame = 0; frame < static_cast<std::size_t>(clip->frames()); ++frame) {
            for (std::size_t channel = 0; channel < 2; ++channel) {
                // A mono sample is expected in both output channels; stereo samples keep their own
                // places.
                const float expected = values[c.channels == 1 ? frame : 2 * frame + channel];
                EXPECT_NEAR(samples[2 * frame + channel], expected * 32768.0f, c.tolerance) << c.name << " frame " << frame;
            }
        }
    }
}

TEST(ClipLoader, OggVorbisKeepsItsExactLength) {
    std::vector<float> stereo;
    for (float s : sine(1000.0, 2.0, 48000, 0.5f)) {
        // The right channel is the left one inverted, so the sum of their products is clearly
        // negative. Mixing them together or copying one over the other would push it to zero or
        // above.
        stereo.insert(stereo.end(), {s, -s});
    }
    const auto path = tempFile("tone.ogg");
    writeFile(path, ogg(stereo, 2, 48000));
    const auto clip = platform::loadClip(path);
    // Vorbis works in blocks, which need not end where the sound does, so an exact 2 * 48000 shows
    // that the surplus is trimmed.
    ASSERT_EQ(clip->frames(), 96000);
    double left = 0;
    double correlation = 0;
    const auto samples = clip->samples();
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        left += static_cast<double>(samples[i]) * samples[i];
        correlation += static_cast<double>(samples[i]) * samples[i + 1];
    }
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354; the margin allows for lossy
    // coding.
    EXPECT_NEAR(std::sqrt(left / 96000) / 32768, 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_LT(correlation, 0) << "the channels stay apart";
}

TEST(ClipLoader, HostileRatesAndLengthsAreRefusedWithTheCause) {
    // 48000 samples over two channels: half a second of sound.
    const auto smallOgg = ogg(noise(48000 / 2 * 2), 2, 48000);
    // The reader takes the length from the last page, counted from the first page of sound.
    ASSERT_GE(oggPages(smallOgg).size(), 4u) << "the sound spans more than one page";
    const std::vector<float> four{0.5f, -0.5f, 0.25f, 0.0f};
    const std::string outsideRates = " Hz is outside 8000 to 384000 Hz";
    const std::string tooLong = "it lasts over the 25 minutes a clip may last";
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::int64_t frames;    // after loading, at the output rate
        std::string refusal;    // empty: loaded, and nothing refused
    };
    // The limits themselves are allowed: 80 frames at 8000 Hz become 80 * 6 = 480, and 3840 stereo
    // samples at 384000 Hz are 1920 frames, or 1920 / 8 = 240. A single frame at 192 kHz comes to
    // a quarter of an output frame and so to 0, without being refused. The year-long claim needs
    // 64 bits, hence the uint64_t as its first factor.
    const Case cases[] = {
        {"one-frame-at-192k.wav", wav({0.5f}, 1, 192000, 16, false), 0, ""},
        {"2147483647-hz.wav", wav(four, 1, 2147483647u, 16, false), 0, "its sample rate of 2147483647" + outsideRates},
        {"4294967295-hz.wav", wav(four, 1, 0xFFFFFFFFu, 16, false), 0, "its sample rate of 4294967295" + outsideRates},
        {"1-hz.wav", wav(four, 1, 1, 16, false), 0, "its sample rate of 1" + outsideRates},
        {"0-hz.wav", wav(four, 2, 0, 16, false), 0, "its sample rate of 0" + outsideRates},
        {"7999-hz.wav", wav(four, 1, 7999, 16, false), 0, "its sample rate of 7999" + outsideRates},
        {"8000-hz.wav", wav(std::vector<float>(80, 0.5f), 1, 8000, 16, false), 480, ""},
        {"384000-hz.wav", wav(std::vector<float>(3840, 0.5f), 2, 384000, 16, false), 240, ""},
        {"384001-hz.wav", wav(four, 1, 384001, 16, false), 0, "its sample rate of 384001" + outsideRates},
        {"three-channels.wav", wav({0.1f, 0.2f, 0.3f}, 3, 48000, 16, false), 0, "3 channels (1 or 2 are supported)"},
        // One frame past 25 minutes at 8 kHz, refused from its header before anything is decoded.
        {"25-minutes-and-a-frame.wav", wavFile(std::vector<unsigned char>(25 * 60 * 8000 + 1, 128), 1, 8000, 8, false), 0,
         tooLong + " (25.0 minutes: 12000001 frames at 8000 Hz)"},
        {"1-hz.ogg", oggClaimingRate(smallOgg, 1), 0, "its sample rate of 1" + outsideRates},
        {"4294967295-hz.ogg", oggClaimingRate(smallOgg, 0xFFFFFFFFu), 0, "its sample rate of 4294967295" + outsideRates},
        {"a-year.ogg", oggClaimingFrames(smallOgg, std::uint64_t{48000} * 3600 * 24 * 365), 0, tooLong},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message from an earlier one cannot satisfy or spoil
        // this check.
        LogCapture log;
        const auto clip = platform::decodeClip(std::as_bytes(std::span(c.bytes)), c.name);
        EXPECT_EQ(clip->frames(), c.frames) << c.name;
        const std::string refused = std::string("audio: refusing '") + c.name + "': ";
        if (c.refusal.empty()) {
            // Only a refusal is ruled out; other messages may be logged.
            EXPECT_FALSE(log.contains(refused)) << c.name;
        } else {
            EXPECT_TRUE(log.contains(refused + c.refusal)) << c.name << ": " << ::testing::PrintToString(log.lines());
        }
    }
}

TEST(ClipLoader, AClipWithNoSoundIsEmptyAndSaysSo) {
    // The first file has an empty data chunk; the second has 1 byte where a 16-bit mono frame
    // takes 2, so it holds no whole frame.
    for (const auto& [name, bytes] : {std::pair{"no-frames.wav", wavFile({}, 2, 44100, 16, false)},
                                      std::pair{"half-a-frame.wav", wavFile({0x10}, 1, 48000, 16, false)}}) {
        LogCapture log;
        EXPECT_EQ(platform::decodeClip(std::as_bytes(std::span(bytes)), name)->frames(), 0) << name;
        EXPECT_TRUE(log.contains(std::string("audio: '") + name + "' holds no sound")) << name;
    }
}

TEST(ClipLoader, UndecodableFilesAreReportedWithTheirPathAndPlaySilent) {
    std::vector<float> tone;
    for (float s : sine(440.0, 1.0, 48000)) {
        tone.insert(tone.end(), {s, s});
    }
    const auto good = ogg(tone, 2, 48000);
    std::vector<unsigned char> garbage{'O', 'g', 'g', 'S'};
    for (int i = 0; i < 4000; ++i) {
        // A fixed formula, so the bytes after the genuine marker are the same on every run.
        garbage.push_back(static_cast<unsigned char>(i * 7919 % 251));
    }
    // The first page of a Vorbis stream, its 30-byte identification packet included, takes 58
    // bytes, so the cut falls just inside the next page, before any sound.
    const std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 60);
    std::vector<unsigned char> brokenWav = wav({0.5f}, 1, 48000, 16, false);
    // 12 bytes of RIFF header and 24 of format chunk remain.
    brokenWav.resize(36); // the data chunk is gone
    const std::vector<unsigned char> notAudio{'h', 'e', 'l', 'l', 'o'};

    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"garbage.ogg", garbage}, {"header-only.ogg", headerOnly}, {"no-data.wav", brokenWav}, {"text.ogg", notAudio}};
    for (const auto& [name, bytes] : cases) {
        const auto path = tempFile(name);
        writeFile(path, bytes);
        LogCapture log;
        const auto clip = platform::loadClip(path);
        EXPECT_EQ(clip->frames(), 0) << name;
        EXPECT_TRUE(log.contains(path.string())) << name;

        platform::Mixer mixer;
        const auto voice = mixer.start(clip);
        // Filled with ones so that the zeros found below must have been written by render(), not
        // left over.
        std::vector<float> out(2 * 256, 1.0f);
        mixer.render(out, platform::DeviceTiming{0, 0, false});
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; })) << name;
        EXPECT_FALSE(mixer.status(voice, 0).playing) << name;
    }

    LogCapture log;
    // A missing file also gives an empty clip rather than a null pointer, so the result can be
    // used without a check.
    EXPECT_EQ(platform::loadClip(tempFile("does-not-exist.ogg"))->frames(), 0);
    EXPECT_TRUE(log.contains("does-not-exist.ogg"));
}

TEST(ClipLoader, AStreamDamagedPartWayKeepsWhatDecodedBefore) {
    auto bytes = ogg(noise(3 * 48000 * 2), 2, 48000);
    // Copied before the bytes below are changed, so this stream is cut short but otherwise intact.
    const std::vector<unsigned char> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 200; ++i) {
        // XOR with a nonzero value changes every one of the 200 bytes, whatever it held.
        bytes[i] ^= 0x5A;
    }
    for (const auto& [name, damaged] : {std::pair{"truncated", truncated}, std::pair{"scrambled", bytes}}) {
        LogCapture log;
        const auto clip = platform::decodeClip(std::as_bytes(std::span(damaged)), name);
        // The damage starts half way through 3 seconds of evenly dense noise, so well over one
        // second should come before it.
        EXPECT_GT(clip->frames(), 48000) << name;
        EXPECT_LE(clip->frames(), 3 * 48000) << name;
    }
    // For the scrambled stream, keeping part of the sound is not enough: the damage must also be
    // logged under the clip's name.
    LogCapture log;
    platform::decodeClip(std::as_bytes(std::span(bytes)), "scrambled");
    EXPECT_TRUE(log.contains("scrambled"));
}

} // namespace
