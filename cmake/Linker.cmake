# Links with lld where it is installed: it links the test executables and the
# app module several times faster than the default linker. Set before any
# target, so third-party libraries and the project's own link alike. A newer
# lld is preferred: it packs relative relocations (DT_RELR), which the
# sanitizers' check data made a third of each shared layer and much of every
# test process's start. gcc runs the ld.lld it finds in the -B folder.
include(CheckLinkerFlag)
find_program(TOVERA_LLD NAMES ld.lld-16 ld.lld)
if(TOVERA_LLD)
    file(REAL_PATH "${TOVERA_LLD}" tovera_lld_path)
    cmake_path(GET tovera_lld_path PARENT_PATH tovera_lld_folder)
    set(tovera_lld_options -B${tovera_lld_folder} -fuse-ld=lld)
    check_linker_flag(CXX "${tovera_lld_options}" TOVERA_LINKER_LLD)
    if(TOVERA_LINKER_LLD)
        add_link_options(${tovera_lld_options})
        check_linker_flag(CXX "${tovera_lld_options};-Wl,-z,pack-relative-relocs;-Wl,--fatal-warnings"
            TOVERA_LINKER_RELR)
        if(TOVERA_LINKER_RELR)
            add_link_options(-Wl,-z,pack-relative-relocs)
        endif()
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
