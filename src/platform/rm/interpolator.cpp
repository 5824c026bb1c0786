// Frame interpolator: scene values recorded at indices, replayed blended.
#include <algorithm>
#include <cmath>
#include "platform/rm/rm.h"

namespace rm {

// Records scene values (fog colour, fog parameters, fog on/off and background) as lists of keys
// sorted by index, each Set call storing its value at the interpolator's current `index`.
// Interpolate finds, in each non-empty list, the two keys around a value and blends them by the
// weight between them. It writes the result into the scene settings of the root of the target
// frame, or of the root of each attached frame when no target is given. Closed mode wraps the
// value around a period and blends the last key back into the first; nearest mode snaps each
// weight to 0 or 1. A frame is attached at most once.
Ref<FrameInterpolator> CreateFrameInterpolator() {
    return Ref<FrameInterpolator>::Adopt(new FrameInterpolator);
}

template <class K>
static void Record(std::vector<K>& keys, const K& key) {
    // lower_bound finds the first key whose index is not below the new one, so the list stays
    // sorted by index after the insert below.
    auto it = std::lower_bound(keys.begin(), keys.end(), key.index,
                               [](const K& k, float i) { return k.index < i; });
    // Recording twice at one index overwrites the earlier key rather than adding a second key at
    // that index.
    if (it != keys.end() && it->index == key.index)
        *it = key;
    else
        keys.insert(it, key);
}

void FrameInterpolator::SetSceneFogColor(Color c) { Record(fog_color_keys, ColorKey{index, c}); }
void FrameInterpolator::SetSceneFogParams(float start, float end, float density) {
    Record(fog_params_keys, FogParamsKey{index, start, end, density});
}
void FrameInterpolator::SetSceneFogEnable(bool on) { Record(fog_enable_keys, BoolKey{index, on}); }
void FrameInterpolator::SetSceneBackground(Color c) { Record(background_keys, ColorKey{index, c}); }

int FrameInterpolator::AttachObject(Frame* f) {
    if (!f) return ErrBadValue;
    // Attaching a frame already in the list leaves a single entry and still reports Ok.
    for (auto& a : attached)
        if (a.get() == f) return Ok;
    attached.push_back(Ref<Frame>(f));
    return Ok;
}

int FrameInterpolator::DetachObject(Frame* f) { return plat::EraseRef(attached, f) ? Ok : ErrNotFound; }

namespace {

// Where `value` falls among keys: blend weight s between keys a and b.
struct Span { size_t a, b; float s; };

template <class K>
Span Locate(const std::vector<K>& keys, float value, bool closed, float end_index) {
    const size_t n = keys.size();
    // front() and back() need at least one key; every caller checks that its list is not empty
    // first.
    const float first = keys.front().index, last = keys.back().index;
    // A single key holds for every value: both ends are key 0 with weight 0.
    if (n == 1) return {0, 0, 0};
    if (closed) {
        // The cycle closes at the current index when recording left it past the last key.
        float period = (end_index > last ? end_index : last) - first;
        if (period > 0) {
            value = first + std::fmod(value - first, period);
            // fmod keeps the sign of value - first, so a value before the first key comes out
            // below first and is moved up one period.
            if (value < first) value += period;
        }
        // Past the last key the blend runs from the last key to the first across the gap; with
        // keys 0 and 10 and period 15, a value of 12 gives gap 5 and weight (12 - 10) / 5 = 0.4.
        if (value >= last) {
            float gap = first + period - last;
            return {n - 1, 0, gap > 0 ? (value - last) / gap : 0};
        }
    } else {
        // An open range holds the first or last key outside the recorded indices instead of
        // extrapolating.
        if (value <= first) return {0, 0, 0};
        if (value >= last) return {n - 1, n - 1, 0};
    }
    // upper_bound returns the first key strictly above the value, so a value equal to a key's
    // index makes that key the start; keys 0, 10, 20 and value 10 give a = 1, b = 2, s = 0.
    size_t b = size_t(std::upper_bound(keys.begin(), keys.end(), value,
                                       [](float v, const K& k) { return v < k.index; }) -
                      keys.begin());
    // Clamping b into [1, n - 1] keeps a = b - 1 a valid index.
    b = std::min(std::max<size_t>(b, 1), n - 1);
    size_t a = b - 1;
    float span = keys[b].index - keys[a].index;
    return {a, b, span > 0 ? (value - keys[a].index) / span : 0};
}

float Lerp(float a, float b, float s) { return a + (b - a) * s; }

Color BlendColor(Color a, Color b, float s) {
    Color out = 0;
    // Each of the four 8-bit channels, alpha included, is blended on its own; 0x00 to 0xFF at s =
    // 0.5 gives 127.5, which lround makes 128.
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = float(a >> shift & 0xFF), cb = float(b >> shift & 0xFF);
        out |= uint32_t(std::lround(Lerp(ca, cb, s))) << shift;
    }
    return out;
}

}  // namespace

int FrameInterpolator::Interpolate(float value, Frame* target, uint32_t options) {
    // InterpOpen wins when both InterpOpen and InterpClosed are set.
    const bool closed = (options & InterpClosed) && !(options & InterpOpen);
    const bool nearest = options & InterpNearest;
    // Nearest mode rounds a weight of exactly 0.5 up, to the later key.
    auto weight = [&](float s) { return nearest ? (s < 0.5f ? 0.0f : 1.0f) : s; };
    // Runs on every played frame, so it walks the frames without building a list.
    auto apply = [&](Frame* f) {
        // The settings live on the root frame, so attached frames sharing one scene each write to
        // the same settings and the last one applied wins.
        SceneSettings& sc = f->GetScene()->scene;
        if (!fog_color_keys.empty()) {
            Span sp = Locate(fog_color_keys, value, closed, index);
            sc.fog_color = BlendColor(fog_color_keys[sp.a].value, fog_color_keys[sp.b].value, weight(sp.s));
        }
        if (!background_keys.empty()) {
            Span sp = Locate(background_keys, value, closed, index);
            sc.background = BlendColor(background_keys[sp.a].value, background_keys[sp.b].value, weight(sp.s));
        }
        if (!fog_params_keys.empty()) {
            Span sp = Locate(fog_params_keys, value, closed, index);
            const FogParamsKey &a = fog_params_keys[sp.a], &b = fog_params_keys[sp.b];
            float s = weight(sp.s);
            sc.fog_start = Lerp(a.start, b.start, s);
            sc.fog_end = Lerp(a.end, b.end, s);
            sc.fog_density = Lerp(a.density, b.density, s);
        }
        if (!fog_enable_keys.empty()) {
            // A switch does not blend: the key at or before the value holds.
            Span sp = Locate(fog_enable_keys, value, closed, index);
            sc.fog_enable = (sp.s >= 1 ? fog_enable_keys[sp.b] : fog_enable_keys[sp.a]).value;
        }
    };
    // With a target only that frame's scene changes; attached frames are used only when the target
    // is null.
    if (target)
        apply(target);
    else
        for (auto& a : attached) apply(a.get());
    return Ok;
}

}  // namespace rm
