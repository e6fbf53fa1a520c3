# ccache keyed on paths relative to the source tree, so a fresh clone in
# another folder reuses the cache of an earlier one. The cache holds a whole
# sanitizer build and a Release one: at ccache's usual size a full build
# evicts its own first objects before it ends.
find_program(TOVERA_CCACHE ccache)
if(TOVERA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=25G
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${TOVERA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
