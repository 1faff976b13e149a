/*
 * Hashes a key with SipHash and splits the result into the three numbers a table lookup needs.
 * siphash128 mixes the key into four state words, eight bytes at a time, and draws two words from
 * them, which phf_hash cuts up. Stored displacements fit these exact bits, so changing a constant,
 * a round count or the byte order makes lookups miss.
 */
#include "core/phf.hpp"

#include <bit>

namespace vaxel {
namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
    void compress(std::uint64_t m, int c_rounds) {
        v3 ^= m;
        rounds(c_rounds);
        v0 ^= m;
    }
    std::uint64_t sum() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{p[i]} << (8 * i);
    return word;
}

}  // namespace

SipHash128 siphash128(std::span<const unsigned char> data, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                      int d_rounds) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    // Rounds down to a multiple of 8: 13 bytes give one whole word and a tail of 5.
    const std::size_t whole = data.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(data.data() + i, 8), c_rounds);
    // The length modulo 256 fills the top byte, which the tail of at most 7 bytes never reaches.
    const std::uint64_t last = (std::uint64_t{data.size()} << 56) | load_le(data.data() + whole, data.size() - whole);
    s.compress(last, c_rounds);
    s.v2 ^= 0xee;
    s.rounds(d_rounds);
    SipHash128 out;
    out.h1 = s.sum();
    s.v1 ^= 0xdd;
    s.rounds(d_rounds);
    out.h2 = s.sum();
    return out;
}

PhfHashes phf_hash(std::string_view key, std::uint64_t hash_key) {
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    const SipHash128 h = siphash128(bytes, 0, hash_key, 1, 3);
    // The upper half of h2 goes unused.
    return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
            static_cast<std::uint32_t>(h.h2)};
}

}  // namespace vaxel
