// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace platform {

/// A growable block of bytes that is written at its end, like a file held in memory that only
/// grows. The storage lives in one malloc'd block that grows with realloc, so a large block is
/// moved by remapping its pages rather than copying them, and the peak memory of a growing stream
/// stays close to its size.
class MemoryStream
{
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream &other) { *this = other; }
    MemoryStream &operator=(const MemoryStream &other)
    {
        if (this != &other) {
            clear();
            write(other.data(), other.size());
        }
        return *this;
    }
    MemoryStream(MemoryStream &&other) noexcept { *this = std::move(other); }
    MemoryStream &operator=(MemoryStream &&other) noexcept
    {
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        return *this;
    }

    /// Appends size bytes. Throws std::bad_alloc when memory runs out.
    void write(const void *bytes, std::size_t size)
    {
        if (size == 0)
            return;
        const std::size_t end = m_size + size;
        if (end > m_capacity)
            reserve(std::max(end, m_capacity + m_capacity / 2 + 4096));
        std::memcpy(m_data.get() + m_size, bytes, size);
        m_size = end;
    }

    std::size_t size() const { return m_size; }
    /// The first byte, or nullptr while empty.
    const char *data() const { return m_size == 0 ? nullptr : m_data.get(); }
    /// Frees the storage: the size becomes 0.
    void clear()
    {
        m_data.reset();
        m_size = m_capacity = 0;
    }
    /// The whole stream as a byte string, from its first byte to its last.
    std::string text() const { return m_size == 0 ? std::string() : std::string(m_data.get(), m_size); }

private:
    struct Free
    {
        void operator()(char *p) const { std::free(p); }
    };

    void reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        void *grown = std::realloc(m_data.get(), capacity);
        if (grown == nullptr)
            throw std::bad_alloc();
        (void)m_data.release();
        m_data.reset(static_cast<char *>(grown));
        m_capacity = capacity;
    }

    std::unique_ptr<char, Free> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace platform
