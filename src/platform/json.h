// Small JSON writing helpers for the reports of the batch tool.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plat {

inline void JsonString(std::string& o, std::string_view s) {
    o += '"';
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                o += buf;
            } else {
                o += c;  // bytes of UTF-8 pass through; other high bytes are the file's own
            }
        }
    }
    o += '"';
}

inline void JsonNumber(std::string& o, double v) {
    if (!std::isfinite(v)) {  // JSON has no NaN or infinity
        o += "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    o.append(buf, r.ptr);
}

inline void JsonNumber(std::string& o, float v) {
    if (!std::isfinite(v)) {
        o += "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    o.append(buf, r.ptr);
}

inline void JsonNumbers(std::string& o, std::initializer_list<float> v) {
    o += '[';
    bool first = true;
    for (float f : v) {
        if (!first) o += ',';
        first = false;
        JsonNumber(o, f);
    }
    o += ']';
}

}  // namespace plat
