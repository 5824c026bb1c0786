// The zero-run codec of scene files. A stream is literal bytes and run markers, then one
// trailer byte: "ABS" + 16-bit count stands for count zeros, "SBA" + 24-bit count (read
// only) for count - 1 zeros.
#include "app/helpers.h"
#include "persist/persist.h"

static constexpr uint8_t A = 0x41, B = 0x42, S = 0x53;
static constexpr uint32_t LONGEST_RUN = 65520;

static bool IsMarker(uint8_t a, uint8_t b, uint8_t c) {
    return (a == A && b == B && c == S) || (a == S && b == B && c == A);
}

namespace {

// Appends items so that no three stored bytes can be taken for a marker: where the next
// byte would complete one, an empty run (a marker for zero zeros) goes between the two
// bytes before it. Every reader of the format expands that to nothing.
struct StreamWriter {
    std::vector<uint8_t> out;
    int literals_at_end = 0;   // literal bytes since the last marker

    void Guard(uint8_t next) {
        size_t n = out.size();
        if (literals_at_end < 2 || !IsMarker(out[n - 2], out[n - 1], next)) return;
        uint8_t last = out.back();
        out.pop_back();
        out.insert(out.end(), {A, B, S, 0, 0});
        out.push_back(last);
        literals_at_end = 1;
    }
    void Literal(uint8_t c) {
        Guard(c);
        out.push_back(c);
        ++literals_at_end;
    }
    void Run(uint32_t count) {
        Guard(A);
        out.insert(out.end(), {A, B, S, uint8_t(count & 0xFF), uint8_t(count >> 8)});
        literals_at_end = 0;
    }
    void Flush(uint32_t zeros) {
        if (zeros >= 6) Run(zeros);
        else
            for (uint32_t i = 0; i < zeros; ++i) Literal(0);
    }
    // Readers that look three bytes ahead may see the trailer too.
    void Finish() {
        Guard(uint8_t((out.size() - 1) & 0xFF));
        out.push_back(uint8_t((out.size() - 1) & 0xFF));
    }
};

}  // namespace

std::vector<uint8_t> CompressZeroRuns(const uint8_t* data, size_t length) {
    StreamWriter w;
    w.out.reserve(length / 64 + 16);
    uint32_t zeros = 0;
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == 0 && zeros < LONGEST_RUN) {
            ++zeros;
            continue;
        }
        w.Flush(zeros);
        w.Literal(data[i]);
        zeros = 0;
    }
    w.Flush(zeros);
    w.Finish();
    return w.out;
}

bool ExpandZeroRuns(const uint8_t* stream, size_t length, std::vector<uint8_t>& body, std::string& error) {
    body.clear();
    if (length == 0) {
        error = "its data is empty";
        return false;
    }
    const size_t end = length - 1;   // the trailer byte is not data
    // Every writer ends the stream with its own length: a file cut short, or grown, ends
    // with some other byte.
    if (stream[end] != uint8_t((end - 1) & 0xFF)) {
        error = "its last byte does not match its length (the file was cut short or changed)";
        return false;
    }
    auto zeros = [&](size_t count) {
        if (count > EXPAND_LIMIT - body.size()) {
            error = "its data expands beyond 2000000 bytes";
            return false;
        }
        body.resize(body.size() + count, 0);
        return true;
    };
    size_t i = 0;
    while (i < end) {
        if (i + 3 <= end && stream[i] == A && stream[i + 1] == B && stream[i + 2] == S) {
            if (i + 5 > end) break;
            if (!zeros(stream[i + 3] | size_t(stream[i + 4]) << 8)) return false;
            i += 5;
        } else if (i + 3 <= end && stream[i] == S && stream[i + 1] == B && stream[i + 2] == A) {
            if (i + 6 > end) break;
            size_t count = stream[i + 3] | size_t(stream[i + 4]) << 8 | size_t(stream[i + 5]) << 16;
            ShowMessage(0, "m:%f k:%f", double(body.size()), double(count));
            if (count > 0 && !zeros(count - 1)) return false;
            i += 6;
        } else {
            if (body.size() >= EXPAND_LIMIT) {
                error = "its data expands beyond 2000000 bytes";
                return false;
            }
            body.push_back(stream[i]);
            ++i;
        }
    }
    if (i < end) {
        error = "its data is cut short";
        return false;
    }
    return true;
}
