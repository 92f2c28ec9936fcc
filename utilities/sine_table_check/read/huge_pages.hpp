// Memory that the kernel may back with huge pages, for the table's bytes:
// mapping the 350 pages of a whole table one at a time takes longer than
// reading it from the page cache, ten times longer in some virtual machines.
// What it holds is left as it is until written (a vector of it grows without
// zeroing what a read is about to fill).
#ifndef SINE_TABLE_CHECK_READ_HUGE_PAGES_HPP
#define SINE_TABLE_CHECK_READ_HUGE_PAGES_HPP

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace sine_table_check {

template <typename T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    explicit HugePageAllocator(const HugePageAllocator<U>& /*other*/)
    {}

    static T* allocate(std::size_t count)
    {
        constexpr std::size_t huge_page = std::size_t{2} << 20;
        // Less than half a huge page is not worth one: a short table, say.
        if (count * sizeof(T) < huge_page / 2) {
            void* memory = std::malloc(count * sizeof(T));
            if (memory == nullptr) {
                throw std::bad_alloc();
            }
            return static_cast<T*>(memory);
        }
        const std::size_t bytes = (count * sizeof(T) + huge_page - 1) / huge_page * huge_page;
        void* memory = std::aligned_alloc(huge_page, bytes);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        (void)madvise(memory, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }

    static void deallocate(T* memory, std::size_t /*count*/)
    {
        std::free(memory);
    }

    // Default-initialised, which for bytes is not at all.
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }

    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) = default;
};

} // namespace sine_table_check

#endif
