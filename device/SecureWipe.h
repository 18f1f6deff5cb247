#pragma once

#include <cstddef>

// Zeroes a secret through volatile writes, which the compiler may not drop
// although the buffer is not read again.
inline void secureWipe(void *p, std::size_t n)
{
    volatile unsigned char *b = static_cast<volatile unsigned char *>(p);
    while (n--)
        *b++ = 0;
}
