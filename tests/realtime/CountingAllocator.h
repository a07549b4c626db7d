#pragma once

// Counts every heap allocation made on the current thread while a watch is active:
// operator new and delete in all their forms and the C allocator underneath them.

namespace counting_allocator
{
class Watch
{
public:
    Watch();
    ~Watch();

    int allocations() const;

private:
    int startCount;
};
} // namespace counting_allocator
