#pragma once
// Builds the displacement tables of a CHD perfect hash over a set of keys, for
// the lookup in src/shell/phf.hpp. Used by the asset embedding step and its tests.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/phf.hpp"

namespace vaxel::embed {

struct ChdTables {
    std::uint64_t hash_key = 0;
    std::vector<PhfDisplacement> displacements;
    std::vector<std::size_t> order;  // order[slot] = index of the key stored in that slot
};

// Tries one hash key; none when some bucket finds no displacement.
inline std::optional<ChdTables> try_chd(const std::vector<std::string>& keys, std::uint64_t hash_key) {
    const std::size_t n = keys.size();
    ChdTables out;
    out.hash_key = hash_key;
    if (n == 0) return out;
    constexpr std::size_t kLambda = 5;  // average keys per bucket
    const std::size_t buckets_len = (n + kLambda - 1) / kLambda;
    std::vector<PhfHashes> hashes;
    hashes.reserve(n);
    for (const auto& k : keys) hashes.push_back(phf_hash(k, hash_key));
    std::vector<std::vector<std::size_t>> buckets(buckets_len);
    for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % buckets_len].push_back(i);
    std::vector<std::size_t> by_size(buckets_len);
    std::iota(by_size.begin(), by_size.end(), 0);
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    out.displacements.assign(buckets_len, {});
    std::vector<std::optional<std::size_t>> slots(n);
    std::vector<std::uint64_t> claimed(n, 0);  // generation marks for the bucket being placed
    std::uint64_t generation = 0;
    const auto n32 = static_cast<std::uint32_t>(n);
    for (const std::size_t b : by_size) {
        const auto& bucket = buckets[b];
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n32 && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n32 && !placed; ++d2) {
                ++generation;
                bool fits = true;
                for (const std::size_t key : bucket) {
                    const auto slot = phf_displace(hashes[key].f1, hashes[key].f2, d1, d2) % n32;
                    if (slots[slot] || claimed[slot] == generation) {
                        fits = false;
                        break;
                    }
                    claimed[slot] = generation;
                }
                if (!fits) continue;
                for (const std::size_t key : bucket) slots[phf_displace(hashes[key].f1, hashes[key].f2, d1, d2) % n32] = key;
                out.displacements[b] = {d1, d2};
                placed = true;
            }
        }
        if (!placed) return std::nullopt;
    }
    out.order.reserve(n);
    for (const auto& s : slots) out.order.push_back(*s);
    return out;
}

// Hash keys are tried from a fixed seed so that the same files give the same tables.
inline std::optional<ChdTables> build_chd(const std::vector<std::string>& keys, std::uint64_t seed = 0x5641584541535345ULL) {
    std::uint64_t state = seed;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;  // a fixed LCG walk
        if (auto tables = try_chd(keys, state)) return tables;
    }
    return std::nullopt;
}

}  // namespace vaxel::embed
