// The heights a widget answered for the last few widths it was asked about. The layouts above a
// wrapped text ask its height again and again for the same few widths (the width it has and the
// width of its hint, in turn) and keep one answer each at most, so a widget that measures text
// keeps its own answers until what they depend on changes.
#pragma once

#include <algorithm>
#include <array>

namespace qc {

class HeightsByWidth {
public:
    // The height remembered for the width, else measure(width), then remembered.
    template <class Measure>
    int get(int width, Measure &&measure)
    {
        for (int i = 0; i < m_count; ++i)
            if (m_seen[size_t(i)].width == width)
                return m_seen[size_t(i)].height;
        const int height = measure(width);
        m_seen[size_t(m_next)] = {width, height};
        m_next = (m_next + 1) % int(m_seen.size());
        m_count = std::min(m_count + 1, int(m_seen.size()));
        return height;
    }
    void clear()
    {
        m_count = 0;
        m_next = 0;
    }

private:
    struct Seen {
        int width = 0, height = 0;
    };
    std::array<Seen, 4> m_seen{};
    int m_count = 0, m_next = 0;
};

} // namespace qc
