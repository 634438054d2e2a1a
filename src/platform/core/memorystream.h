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

/// A growable block of bytes with a read/write position, like a file held in memory.
/// Writing at the end grows the block; the storage lives in one malloc'd block that grows with
/// realloc, so a large block is moved by remapping its pages rather than copying them, and the
/// peak memory of a growing stream stays close to its size.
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
            m_position = other.m_position;
        }
        return *this;
    }
    MemoryStream(MemoryStream &&other) noexcept { *this = std::move(other); }
    MemoryStream &operator=(MemoryStream &&other) noexcept
    {
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_position = std::exchange(other.m_position, 0);
        return *this;
    }

    /// Writes size bytes at the position, growing the stream when they reach past its end, and
    /// moves the position after them. Throws std::bad_alloc when memory runs out.
    void write(const void *bytes, std::size_t size)
    {
        if (size == 0)
            return;
        const std::size_t end = m_position + size;
        if (end > m_capacity)
            reserve(std::max(end, m_capacity + m_capacity / 2 + 4096));
        std::memcpy(m_data.get() + m_position, bytes, size);
        m_position = end;
        m_size = std::max(m_size, end);
    }

    /// Reads up to size bytes from the position; returns how many were read (0 at the end).
    std::size_t read(void *bytes, std::size_t size)
    {
        const std::size_t count = std::min(size, m_size - std::min(m_position, m_size));
        if (count > 0)
            std::memcpy(bytes, m_data.get() + m_position, count);
        m_position += count;
        return count;
    }

    std::size_t size() const { return m_size; }
    std::size_t position() const { return m_position; }
    /// Moves the position; a position past the end is allowed and a later write fills the gap
    /// with zero bytes.
    void seek(std::size_t position)
    {
        if (position > m_size) {
            reserve(std::max(position, m_capacity));
            std::memset(m_data.get() + m_size, 0, position - m_size);
            m_size = position;
        }
        m_position = position;
    }
    /// The first byte, or nullptr while empty.
    const char *data() const { return m_size == 0 ? nullptr : m_data.get(); }
    /// Frees the storage: size and position become 0.
    void clear()
    {
        m_data.reset();
        m_size = m_capacity = m_position = 0;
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
    std::size_t m_position = 0;
};

} // namespace platform
