/*
 * Page-granular allocation behind ColumnBuffer: anonymous private mappings that grow by remapping.
 */
#include "columnbuffer.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t pageRounded(size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, and zero bytes still get one page; with 4096-byte pages, 5000
    // bytes become 8192.
    return bytes == 0 ? page : (bytes + page - 1) / page * page;
}

} // namespace

void *ColumnBufferPages::allocate(size_t bytes, size_t &granted)
{
    granted = pageRounded(bytes);
    void *p = mmap(nullptr, granted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

void *ColumnBufferPages::grow(void *data, size_t oldBytes, size_t bytes, size_t &granted)
{
    granted = pageRounded(bytes);
    // The old length is rounded the same way allocate rounded it, so it covers the whole existing
    // mapping.
    void *p = mremap(data, pageRounded(oldBytes), granted, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

void ColumnBufferPages::release(void *data, size_t bytes)
{
    munmap(data, pageRounded(bytes));
}
