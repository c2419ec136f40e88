# TVX_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, for a second build folder next to the plain one:
#   cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE=ON \
#         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# Any undefined behaviour stops the program (no recovery), so a report can never
# scroll past unnoticed. With clang the code is also instrumented for coverage
# (fuzzer-no-link), so the same folder builds the libFuzzer targets of
# tests/fuzz against the same libraries (TVX_FUZZING).
option(TVX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(TVX_FUZZING OFF)

if(TVX_SANITIZE)
    set(TVX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        list(APPEND TVX_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
        # Reports that come from JUCE itself, not from our code, each narrowed to
        # one file and one check; the file says why.
        set(TVX_SANITIZER_IGNORELIST "${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignorelist.txt")
        if(EXISTS "${TVX_SANITIZER_IGNORELIST}")
            list(APPEND TVX_SANITIZER_FLAGS "-fsanitize-ignorelist=${TVX_SANITIZER_IGNORELIST}")
        endif()
        set(TVX_FUZZING ON)
    endif()

    add_compile_options(${TVX_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
    message(STATUS "Sanitizers: ${TVX_SANITIZER_FLAGS}")
endif()
