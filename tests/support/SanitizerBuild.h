#pragma once

// Whether this test program runs under AddressSanitizer or ThreadSanitizer, which
// slow rendering ten- to twentyfold. Tests that measure audio accuracy over many
// cases render a representative subset there: the sanitizer looks for memory and
// thread faults, which the subset's code paths show as well; the plain build
// measures every case.
namespace tvxtest
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool underSanitizer = true;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr bool underSanitizer = true;
 #else
    constexpr bool underSanitizer = false;
 #endif
#else
    constexpr bool underSanitizer = false;
#endif
}
