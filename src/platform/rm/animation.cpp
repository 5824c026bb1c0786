// Animations: position curves through keys at float times.
#include <algorithm>
#include <cmath>
#include "platform/rm/rm.h"

namespace rm {

Ref<Animation> CreateAnimation() { return Ref<Animation>::Adopt(new Animation); }

// Keys stay sorted by time. lower_bound finds the first key not earlier than time, so adding at a
// time that already has a key replaces that key's value instead of adding a second key.
int Animation::AddPositionKey(float time, float x, float y, float z) {
    auto it = std::lower_bound(position_keys.begin(), position_keys.end(), time,
                               [](const PositionKey& k, float t) { return k.time < t; });
    if (it != position_keys.end() && it->time == time)
        it->value = {x, y, z};
    else
        position_keys.insert(it, {time, {x, y, z}});
    return Ok;
}

// Times are matched exactly, as floats, and only the first matching key is removed. With no match
// the keys are untouched and ErrNotFound is returned.
int Animation::DeleteKey(float time) {
    for (size_t i = 0; i < position_keys.size(); ++i)
        if (position_keys[i].time == time) {
            position_keys.erase(position_keys.begin() + long(i));
            return Ok;
        }
    return ErrNotFound;
}

bool Animation::Evaluate(float t, Vector& out) const {
    const auto& k = position_keys;
    const size_t n = k.size();
    // With no keys, out is left unchanged and the caller gets false. With exactly one key, every t
    // gives that key.
    if (n == 0) return false;
    if (n == 1) {
        out = k[0].value;
        return true;
    }
    const float first = k.front().time, last = k.back().time;
    // A curve is closed only when AnimClosed is set and AnimOpen is not, so setting both flags
    // means open.
    const bool closed = (options & AnimClosed) && !(options & AnimOpen);
    if (closed) {
        float period = last - first;
        // Wraps t into [first, last). Example: keys at 1 and 5, so period 4. t = 10 gives 1 +
        // fmod(9, 4) = 2. t = -2 gives fmod(-3, 4) = -3, so t = -2, and adding the period makes it
        // 2.
        t = first + std::fmod(t - first, period);
        if (t < first) t += period;
    } else {
        if (t <= first) { out = k.front().value; return true; }
        if (t >= last) { out = k.back().value; return true; }
    }
    // Segment i runs from key i to key i + 1.
    size_t i = size_t(std::upper_bound(k.begin(), k.end(), t,
                                       [](float v, const PositionKey& key) { return v < key.time; }) -
                      k.begin());
    // upper_bound gives the first key later than t, and one less gives the key at or before it.
    // The clamp keeps key i + 1 in range. Example: keys at 0, 1, 2 and t = 2 give 3 - 1 = 2, which
    // is clamped to segment 1.
    i = i == 0 ? 0 : std::min(i - 1, n - 2);
    const float t0 = k[i].time, t1 = k[i + 1].time, dt = t1 - t0;
    const float s = dt > 0 ? (t - t0) / dt : 0;
    const Vector p0 = k[i].value, p1 = k[i + 1].value;
    if (!(options & AnimSplinePosition)) {
        out = p0 + (p1 - p0) * s;
        return true;
    }
    // Catmull-Rom tangents from the neighbouring keys (time-weighted); open ends use the
    // one-sided difference, closed curves take their neighbours across the seam, where
    // the last key stands for the first.
    auto tangent = [&](size_t j) -> Vector {
        size_t a = j, b = j;
        float ta = k[j].time, tb = k[j].time;
        Vector pa = k[j].value, pb = k[j].value;
        if (j > 0) { a = j - 1; ta = k[a].time; pa = k[a].value; }
        else if (closed && n > 2) { pa = k[n - 2].value; ta = k[n - 2].time - (last - first); }
        if (j + 1 < n) { b = j + 1; tb = k[b].time; pb = k[b].value; }
        else if (closed && n > 2) { pb = k[1].value; tb = k[1].time + (last - first); }
        float span = tb - ta;
        return span > 0 ? (pb - pa) * (1.0f / span) : Vector{};
    };
    // The tangents are per unit of time, and multiplying by dt scales them to the segment's 0..1
    // parameter that the Hermite basis expects.
    const Vector m0 = tangent(i) * dt, m1 = tangent(i + 1) * dt;
    const float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite basis: s = 0 yields p0 and s = 1 yields p1.
    out = p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (-2 * s3 + 3 * s2) + m1 * (s3 - s2);
    return true;
}

int Animation::SetTime(float t) {
    if (!frame) return ErrBadValue;
    Vector p;
    // Ok is returned with the frame untouched when position animation is off or there are no keys.
    if (!(options & AnimPosition) || !Evaluate(t, p)) return Ok;
    // Keys are positions in the parent's space.
    frame->transform.m[3][0] = p.x;
    frame->transform.m[3][1] = p.y;
    frame->transform.m[3][2] = p.z;
    return Ok;
}

}  // namespace rm
