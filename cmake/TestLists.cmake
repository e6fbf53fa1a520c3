include(Targets)

# tovera_check_test_lists(<folder>)
#
# Fails the configure step when a *_test.cpp file under <folder> is compiled by
# no test executable, so a test that was written but never listed cannot pass
# silently by not running. Call it once, after every test folder is added.
function(tovera_check_test_lists folder)
    tovera_targets_below("${folder}" "^EXECUTABLE$" executables)
    set(listed)
    foreach(target IN LISTS executables)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "^\\$<")
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE)
                list(APPEND listed "${source}")
            endif()
        endforeach()
    endforeach()

    file(GLOB_RECURSE test_files CONFIGURE_DEPENDS "${folder}/*_test.cpp")
    set(unlisted)
    foreach(file IN LISTS test_files)
        if(NOT file IN_LIST listed)
            file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${file}")
            list(APPEND unlisted "  ${shown}")
        endif()
    endforeach()
    if(unlisted)
        list(JOIN unlisted "\n" shown)
        message(FATAL_ERROR "Test files in no test executable's sources:\n${shown}")
    endif()
endfunction()
