#pragma once
// Exact-key lookup tables built at compile time (the common CHD scheme): one
// SipHash-1-3 of the key picks a displacement pair, the pair picks the entry,
// and one comparison of the whole key confirms the hit.
#include <cstdint>
#include <span>
#include <string_view>

namespace vaxel {

struct SipHash128 {
    std::uint64_t h1 = 0;  // the first 64-bit word of the result
    std::uint64_t h2 = 0;  // the second
};

// SipHash with c compression and d finalization rounds and a 128-bit result,
// keyed by (k0, k1). The tables use c = 1, d = 3.
SipHash128 siphash128(std::span<const unsigned char> data, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                      int d_rounds);

struct PhfHashes {
    std::uint32_t g = 0;
    std::uint32_t f1 = 0;
    std::uint32_t f2 = 0;
};

PhfHashes phf_hash(std::string_view key, std::uint64_t hash_key);

inline std::uint32_t phf_displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1, std::uint32_t d2) {
    return d2 + f1 * d1 + f2;  // unsigned 32-bit arithmetic wraps as intended
}

struct PhfDisplacement {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
};

template <class V>
struct PhfEntry {
    std::string_view key;
    V value;
};

template <class V>
struct PhfMap {
    std::uint64_t hash_key = 0;
    std::span<const PhfDisplacement> displacements;
    std::span<const PhfEntry<V>> entries;

    const PhfEntry<V>* find(std::string_view key) const {
        if (entries.empty() || displacements.empty()) return nullptr;
        const PhfHashes h = phf_hash(key, hash_key);
        const PhfDisplacement& d = displacements[h.g % displacements.size()];
        const auto index = phf_displace(h.f1, h.f2, d.d1, d.d2) % static_cast<std::uint32_t>(entries.size());
        const PhfEntry<V>& entry = entries[index];
        return entry.key == key ? &entry : nullptr;
    }
};

}  // namespace vaxel
