# TVX_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, for a second build folder next to the plain one:
#   cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE=ON \
#         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# Any undefined behaviour stops the program (no recovery), so a report can never
# scroll past unnoticed. With clang the code is also instrumented for coverage
# (fuzzer-no-link), so the same folder builds the libFuzzer targets of
# tests/fuzz against the same libraries (TVX_FUZZING). Leaks of code that is not
# ours are listed in cmake/lsan-suppressions.txt, which the test script hands to
# LeakSanitizer.
option(TVX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(TVX_FUZZING OFF)

if(TVX_SANITIZE)
    set(TVX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # clang's C++ function-type check (-fsanitize=function) compares the C++
        # names of the types in a called function's signature. Across a C ABI
        # boundary two sides name the same C struct differently, so it reports
        # every correct call there: a host calling a plug-in module's entry point
        # (JUCE's wrapper declares the interface structs inside its own namespace)
        # and the C callbacks of the LV2 libraries that JUCE bundles. That check
        # alone is left out.
        list(APPEND TVX_SANITIZER_FLAGS -fno-sanitize=function -fsanitize=fuzzer-no-link)
        # Reports that come from JUCE itself, not from our code, each narrowed to
        # one file and one check; the file says why.
        set(TVX_SANITIZER_IGNORELIST "${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignorelist.txt")
        # Ninja runs every compile in the build folder: there the list is named
        # relative to it, the same text in every checkout, so that ccache serves a
        # fresh clone's sanitizer objects (it does not rewrite a path inside this
        # option, and an absolute one made every clone compile them all again).
        # Other generators compile elsewhere and take the absolute path.
        set(TVX_IGNORELIST_ARGUMENT "${TVX_SANITIZER_IGNORELIST}")
        if(CMAKE_GENERATOR MATCHES "Ninja")
            file(RELATIVE_PATH TVX_IGNORELIST_ARGUMENT "${CMAKE_BINARY_DIR}" "${TVX_SANITIZER_IGNORELIST}")
        endif()
        list(APPEND TVX_SANITIZER_FLAGS "-fsanitize-ignorelist=${TVX_IGNORELIST_ARGUMENT}")
        # The compiler does not track the list as an input: a changed list changes
        # the flags through its hash, so everything is rebuilt with it.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TVX_SANITIZER_IGNORELIST}")
        file(MD5 "${TVX_SANITIZER_IGNORELIST}" TVX_IGNORELIST_HASH)
        list(APPEND TVX_SANITIZER_FLAGS "-DTVX_SANITIZER_IGNORELIST_${TVX_IGNORELIST_HASH}")
        set(TVX_FUZZING ON)
        # The coverage guards give every function a section of its own; GNU ld
        # needs ten minutes and more for one plug-in module, lld seconds.
        find_program(TVX_LLD ld.lld)
        if(TVX_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
        # The plug-in modules link with --no-undefined, and with clang's static
        # run-time only the executable holds the sanitizers: everything takes the
        # shared run-time instead, found through the run path.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                        OUTPUT_VARIABLE TVX_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(TVX_ASAN_RUNTIME_DIR "${TVX_ASAN_RUNTIME}" DIRECTORY)
        add_link_options(-shared-libasan "-Wl,-rpath,${TVX_ASAN_RUNTIME_DIR}")
    endif()

    add_compile_options(${TVX_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
    message(STATUS "Sanitizers: ${TVX_SANITIZER_FLAGS}")
endif()

# TVX_SANITIZE_THREAD=ON builds everything with ThreadSanitizer, for a build folder
# of its own (it cannot be combined with the one above):
#   cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE_THREAD=ON \
#         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# JUCE's modules are compiled into the product's library and the host library, so
# they take the same flags. clang's shared ThreadSanitizer run-time crashes at
# start-up on current kernels, so executables take the static one; the plug-in
# modules (linked with --no-undefined) cannot be built in this folder, only the
# test programs. Reports that come from JUCE itself, not from our code,
# are listed in cmake/tsan-suppressions.txt, each with the reason it is safe; the
# test script hands that file to the run-time.
option(TVX_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

if(TVX_SANITIZE_THREAD)
    if(TVX_SANITIZE)
        message(FATAL_ERROR "TVX_SANITIZE_THREAD and TVX_SANITIZE need build folders of their own")
    endif()

    set(TVX_THREAD_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${TVX_THREAD_SANITIZER_FLAGS})
    add_link_options(-fsanitize=thread)

    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        find_program(TVX_LLD ld.lld)
        if(TVX_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
    endif()

    message(STATUS "ThreadSanitizer: ${TVX_THREAD_SANITIZER_FLAGS}")
endif()
