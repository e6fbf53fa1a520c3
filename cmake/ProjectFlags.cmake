# Flags for the project's own code. Third-party code compiled here (the
# SQLCipher amalgamation) does not use these.
add_library(tovera_flags INTERFACE)
target_compile_options(tovera_flags INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(TOVERA_SANITIZE)
    set(TOVERA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_compile_options(tovera_flags INTERFACE ${TOVERA_SANITIZER_FLAGS})
    target_link_options(tovera_flags INTERFACE ${TOVERA_SANITIZER_FLAGS})
    # The sanitizers' check data is full of pointers, each a load-time relocation
    # in a position-independent program: linked at a fixed address, a test
    # program is a third smaller and loads faster.
    target_link_options(tovera_flags INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(TOVERA_BUILD_FUZZ)
    # Coverage instrumentation for the code under fuzzing; the targets link the fuzzer runtime.
    # Undefined behaviour stops the run, so the fuzzer keeps the input that showed it.
    set(TOVERA_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_compile_options(tovera_flags INTERFACE ${TOVERA_FUZZ_FLAGS})
    target_link_options(tovera_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
if(TOVERA_SANITIZE)
    # A sanitizer's stack trace needs only line tables, and they compress well:
    # full debug information made the tree about three times larger and every
    # link slower. -O1 is what the sanitizers are made for: at -O0 their checks
    # doubled each object. Traces still name each inlined frame's file and line.
    foreach(lang C CXX)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1 -O1\\2" CMAKE_${lang}_FLAGS_DEBUG "${CMAKE_${lang}_FLAGS_DEBUG}")
    endforeach()
    target_compile_options(tovera_flags INTERFACE -gz)
endif()
