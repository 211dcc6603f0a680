#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Contiguous storage of plain values for one column of a dataset, which grows without copying
// what it holds: the values live in pages of their own, and growing remaps those pages to a
// larger range of addresses (the page tables move, the values stay where they are in memory).
// Pages that were reserved but never written take no memory. Reading is a plain array access.
class ColumnBufferPages
{
protected:
    // Pages for at least `bytes`; on failure std::bad_alloc.
    static void *allocate(size_t bytes, size_t &granted);
    // The same pages (and their contents) in a range of at least `bytes`.
    static void *grow(void *data, size_t oldBytes, size_t bytes, size_t &granted);
    static void release(void *data, size_t bytes);
};

template <typename T>
class ColumnBuffer : private ColumnBufferPages
{
    static_assert(std::is_trivially_copyable_v<T>, "a column buffer holds plain values");

public:
    ColumnBuffer() = default;
    ~ColumnBuffer() { free(); }
    ColumnBuffer(const ColumnBuffer &other) { *this = other; }
    ColumnBuffer &operator=(const ColumnBuffer &other)
    {
        if (this != &other) {
            m_size = 0;
            reserve(other.m_size);
            if (other.m_size)
                std::memcpy(m_data, other.m_data, other.m_size * sizeof(T));
            m_size = other.m_size;
        }
        return *this;
    }
    ColumnBuffer(ColumnBuffer &&other) noexcept { swap(other); }
    ColumnBuffer &operator=(ColumnBuffer &&other) noexcept
    {
        if (this != &other) {
            free();
            swap(other);
        }
        return *this;
    }
    void swap(ColumnBuffer &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }

    // Room for `n` values in all; what is held stays where it is.
    void reserve(size_t n)
    {
        if (n <= m_capacity)
            return;
        size_t granted = 0;
        m_data = static_cast<T *>(m_data ? grow(m_data, m_capacity * sizeof(T), n * sizeof(T), granted)
                                         : allocate(n * sizeof(T), granted));
        m_capacity = granted / sizeof(T);
    }
    void push_back(const T &value)
    {
        room(m_size + 1);
        m_data[m_size++] = value;
    }
    // Inserting works at the end only, as appending.
    template <typename It>
    void insert(const T *at, It first, It last)
    {
        Q_ASSERT(at == end());
        (void)at;
        const size_t n = size_t(last - first);
        T *out = extend(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = T(first[i]);
    }
    // `n` more values, not yet written: the caller fills them (and may give back the rest with
    // truncate()).
    T *extend(size_t n)
    {
        room(m_size + n);
        T *at = m_data + m_size;
        m_size += n;
        return at;
    }
    void truncate(size_t n)
    {
        if (n < m_size)
            m_size = n;
    }
    void clear() { m_size = 0; }

private:
    // Appending past the end doubles the room (remapping is cheap, but not free).
    void room(size_t need)
    {
        if (need > m_capacity)
            reserve(need > 2 * m_capacity ? need : 2 * m_capacity);
    }
    void free()
    {
        if (m_data)
            release(m_data, m_capacity * sizeof(T));
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
