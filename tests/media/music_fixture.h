// Music files the tests write themselves: a small XM and MOD (a looped square wave) and a
// standard MIDI file, plus the level measures for raw 16-bit audio.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace music_test {

struct Bytes {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void be16(unsigned v) { u8(v >> 8), u8(v & 0xFF); }
    void be32(uint32_t v) { be16(v >> 16), be16(v & 0xFFFF); }
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void pad_to(size_t size) { b.resize(size, 0); }
    void save(const std::string& path) const {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
};

// One square-wave period of 32 samples, +-amplitude, 8-bit signed.
inline std::vector<int8_t> Square(int amplitude) {
    std::vector<int8_t> s(32);
    for (int i = 0; i < 32; ++i) s[i] = int8_t(i < 16 ? amplitude : -amplitude);
    return s;
}

// An XM with `channels` channels and one pattern of `rows` rows at speed 6, 125 BPM (0.12 s
// a row): row 0 starts a looped square wave on the first `sounding` channels (a fifth
// apart), panned as `panning` (0 hard left, 128 centre). The song plays the pattern `orders`
// times (at most 256); the tones sound until it ends.
inline void WriteXm(const std::string& path, int rows, int channels = 2, int panning = 128, int sounding = 1,
                    int orders = 1) {
    Bytes x;
    x.text("Extended Module: ", 17);
    x.text("mrvx test tune", 20);
    x.u8(0x1A);
    x.text("mrvx tests", 20);
    x.u16(0x0104);
    x.u32(276);                 // header size from here
    x.u16(unsigned(orders)), x.u16(0);   // song length, restart
    x.u16(unsigned(channels)), x.u16(1), x.u16(1);   // channels, patterns, instruments
    x.u16(1);                   // linear frequencies
    x.u16(6), x.u16(125);       // speed, BPM
    x.text("", 256);            // order table: pattern 0
    // The pattern, unpacked: five bytes per channel and row.
    x.u32(9), x.u8(0), x.u16(unsigned(rows)), x.u16(unsigned(rows * channels * 5));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < channels; ++c) {
            const bool note = r == 0 && c < sounding;
            x.u8(note ? 49 + 7 * c % 36 : 0), x.u8(note ? 1 : 0), x.u8(0), x.u8(0), x.u8(0);
        }
    // One instrument with one sample.
    const size_t instrument = x.b.size();
    x.u32(263);
    x.text("square", 22);
    x.u8(0), x.u16(1);
    x.u32(40);                  // sample header size
    x.pad_to(instrument + 263);  // key map, envelopes and the rest all zero
    const std::vector<int8_t> wave = Square(100);
    x.u32(uint32_t(wave.size())), x.u32(0), x.u32(uint32_t(wave.size()));   // length, loop
    x.u8(64), x.u8(0), x.u8(1), x.u8(unsigned(panning)), x.u8(0), x.u8(0);  // volume .. reserved
    x.text("square", 22);
    int8_t last = 0;   // XM samples are stored as differences
    for (int8_t s : wave) {
        x.u8(uint8_t(int8_t(s - last)));
        last = s;
    }
    x.save(path);
}

// A four-channel ProTracker module: the same tone for `rows` rows (a pattern break ends it).
inline void WriteMod(const std::string& path, int rows) {
    Bytes m;
    m.text("mrvx test mod", 20);
    const std::vector<int8_t> wave = Square(100);
    for (int i = 0; i < 31; ++i) {
        m.text(i == 0 ? "square" : "", 22);
        m.be16(i == 0 ? unsigned(wave.size() / 2) : 0);
        m.u8(0), m.u8(i == 0 ? 64 : 0);
        m.be16(0), m.be16(i == 0 ? unsigned(wave.size() / 2) : 1);   // loop start, loop length
    }
    m.u8(1), m.u8(127);
    m.text("", 128);
    m.text("M.K.", 4);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 4; ++c) {
            const unsigned period = r == 0 && c == 0 ? 428 : 0;
            const unsigned sample = r == 0 && c == 0 ? 1 : 0;
            const bool brk = r == rows - 1 && c == 1;
            m.u8((sample & 0xF0) | (period >> 8)), m.u8(period & 0xFF);
            m.u8(((sample & 0x0F) << 4) | (brk ? 0xD : 0)), m.u8(0);
        }
    for (int8_t s : wave) m.u8(uint8_t(s));
    m.save(path);
}

// A format-0 MIDI file: a square-lead note held for `seconds` (120 BPM, 96 ticks a beat).
inline void WriteMidi(const std::string& path, double seconds) {
    Bytes t;
    auto vlq = [&](uint32_t v) {
        uint8_t bytes[5];
        int n = 0;
        do bytes[n++] = uint8_t(v & 0x7F), v >>= 7;
        while (v);
        while (n--) t.u8(bytes[n] | (n ? 0x80 : 0));
    };
    vlq(0), t.u8(0xC0), t.u8(80);                // program: square lead
    vlq(0), t.u8(0x90), t.u8(60), t.u8(127);     // note on
    vlq(uint32_t(seconds * 192)), t.u8(0x80), t.u8(60), t.u8(0);
    vlq(0), t.u8(0xFF), t.u8(0x2F), t.u8(0);     // end of track
    Bytes f;
    f.text("MThd", 4), f.be32(6), f.be16(0), f.be16(1), f.be16(96);
    f.text("MTrk", 4), f.be32(uint32_t(t.b.size()));
    f.b.insert(f.b.end(), t.b.begin(), t.b.end());
    f.save(path);
}

inline std::vector<int16_t> ReadSamples(const std::string& path) {
    std::vector<int16_t> s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int16_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, sizeof(int16_t), 4096, f)) > 0) s.insert(s.end(), buf, buf + n);
        std::fclose(f);
    }
    return s;
}

// Root mean square of every step-th sample from first on, over count samples (0 if none).
inline double Rms(const std::vector<int16_t>& s, size_t first, size_t count, size_t step = 1) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = first; i < s.size() && i < first + count; i += step, ++n) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

}  // namespace music_test
