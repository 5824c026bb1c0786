// Intrusive reference counting for platform objects (surfaces, scene-graph objects).
// A new object starts with one reference; Release drops one and deletes at zero.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

struct RefCounted {
    uint32_t refs = 1;
    virtual ~RefCounted() = default;
};

inline uint32_t AddRef(RefCounted* o) { return o ? ++o->refs : 0; }
inline uint32_t Release(RefCounted* o) {
    if (!o) return 0;
    uint32_t left = --o->refs;
    if (left == 0) delete o;
    return left;
}

// Holder that owns one reference. Ref<T>::Adopt takes over a fresh object's reference.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { AddRef(p_); }
    Ref(const Ref& o) : p_(o.p_) { AddRef(p_); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U> Ref(const Ref<U>& o) : p_(o.get()) { AddRef(p_); }
    ~Ref() { Release(p_); }
    Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
    static Ref Adopt(T* p) { Ref r; r.p_ = p; return r; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { Release(std::exchange(p_, nullptr)); }
    bool operator==(const Ref& o) const { return p_ == o.p_; }
private:
    T* p_ = nullptr;
};

// Drops the first holder of p from list; false when none holds it.
template <class T, class U>
bool EraseRef(std::vector<Ref<T>>& list, const U* p) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == p) {
            list.erase(list.begin() + long(i));
            return true;
        }
    return false;
}

}  // namespace plat
