# tovera_layer(<name> [STATIC] [SOURCES ...] [LINKS ...] [PCH ...])
#
# One library per layer. A layer without code yet is an interface target, so
# the layers above it can already name it; STATIC makes a library whose
# folders add their sources with target_sources. PCH lists the heavy system
# headers worth precompiling for that layer.
#
# In a sanitizer build the layers are shared: every test program would
# otherwise carry its own instrumented copy of them, near a gigabyte each.
if(TOVERA_SANITIZE)
    set(TOVERA_LAYER_KIND SHARED)
else()
    set(TOVERA_LAYER_KIND STATIC)
endif()

function(tovera_layer name)
    cmake_parse_arguments(ARG "STATIC" "" "SOURCES;LINKS;PCH" ${ARGN})
    if(ARG_SOURCES OR ARG_STATIC)
        add_library(${name} ${TOVERA_LAYER_KIND} ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE tovera_flags)
        if(ARG_PCH)
            target_precompile_headers(${name} PRIVATE ${ARG_PCH})
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
endfunction()
