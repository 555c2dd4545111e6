#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace corv {

// A 64-bit digest of a file's bytes, to tell whether the register on disk is
// the one last read or written: a share's client may report an old size and
// time for a while, and a whole-second time hides a write made within the same
// second, but another content gives another digest. Pieces may be cut anywhere:
// the digest is that of all bytes added, in order.
class ContentDigest {
public:
    void Add(std::string_view bytes) {
        m_length += bytes.size();
        if (m_carried) {
            const size_t take = std::min(bytes.size(), sizeof m_carry - m_carried);
            std::memcpy(m_carry + m_carried, bytes.data(), take);
            m_carried += take;
            bytes.remove_prefix(take);
            if (m_carried < sizeof m_carry) return;
            Mix(Word(m_carry));
            m_carried = 0;
        }
        while (bytes.size() >= 8) {
            Mix(Word(bytes.data()));
            bytes.remove_prefix(8);
        }
        std::memcpy(m_carry, bytes.data(), bytes.size());
        m_carried = bytes.size();
    }

    uint64_t Value() const {
        uint64_t h = m_hash;
        uint64_t last = 0;
        std::memcpy(&last, m_carry, m_carried);
        h = Step(h, last ^ (static_cast<uint64_t>(m_carried) << 56));
        h ^= m_length;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 33);
    }

private:
    static uint64_t Word(const char* at) {
        uint64_t w;
        std::memcpy(&w, at, 8);
        return w;
    }
    static uint64_t Step(uint64_t h, uint64_t w) {
        w *= 0x87c37b91114253d5ULL;
        w = (w << 31) | (w >> 33);
        h ^= w * 0x4cf5ad432745937fULL;
        return ((h << 27) | (h >> 37)) * 5 + 0x52dce729;
    }
    void Mix(uint64_t w) { m_hash = Step(m_hash, w); }

    uint64_t m_hash = 0x9e3779b97f4a7c15ULL;
    uint64_t m_length = 0;
    char m_carry[8] = {};
    size_t m_carried = 0;
};

inline uint64_t DigestOf(std::string_view bytes) {
    ContentDigest digest;
    digest.Add(bytes);
    return digest.Value();
}

}  // namespace corv
