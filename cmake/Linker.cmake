# Links with lld where it is installed: it links the test executables and the
# app module several times faster than the default linker. Set before any
# target, so third-party libraries and the project's own link alike.
include(CheckLinkerFlag)
find_program(TOVERA_LLD NAMES ld.lld)
if(TOVERA_LLD)
    check_linker_flag(CXX -fuse-ld=lld TOVERA_LINKER_LLD)
    if(TOVERA_LINKER_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
# Thin archives: a layer's static library names its object files instead of
# copying them, which halves the build tree and the time spent archiving.
if(CMAKE_AR MATCHES "(^|/)(llvm-)?ar$")
    foreach(lang C CXX)
        set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
        set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
    endforeach()
endif()
# Links share a pool sized by memory: the sanitizer links of the test programs
# take gigabytes each, and at the default job count they came together.
cmake_host_system_information(RESULT tovera_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR tovera_link_jobs "${tovera_memory_mib} / 6144")
if(tovera_link_jobs LESS 1)
    set(tovera_link_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS tovera_link=${tovera_link_jobs})
set(CMAKE_JOB_POOL_LINK tovera_link)
