# tovera_npm_archive(<out-var> NAME <package> VERSION <exact> INTEGRITY <sha512-...>)
#
# Fetches one registry archive with `npm pack` into a cache outside the source
# tree, refuses it unless its sha512 matches the pinned integrity, and unpacks
# it into the build tree. <out-var> receives the unpacked package folder.
set(TOVERA_NPM_CACHE "$ENV{TOVERA_NPM_CACHE}")
if(NOT TOVERA_NPM_CACHE)
    set(TOVERA_NPM_CACHE "$ENV{HOME}/.cache/tovera/npm")
endif()
find_program(TOVERA_NPM npm)
find_program(TOVERA_NODE NAMES node nodejs)

function(tovera_npm_integrity file out_var)
    execute_process(
        COMMAND "${TOVERA_NODE}" -e
            "const c=require('crypto'),f=require('fs');process.stdout.write('sha512-'+c.createHash('sha512').update(f.readFileSync(process.argv[1])).digest('base64'))"
            "${file}"
        OUTPUT_VARIABLE integrity RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Cannot compute the integrity of ${file}")
    endif()
    set(${out_var} "${integrity}" PARENT_SCOPE)
endfunction()

function(tovera_npm_archive out_var)
    cmake_parse_arguments(ARG "" "NAME;VERSION;INTEGRITY" "" ${ARGN})
    string(REGEX REPLACE "^@" "" flat "${ARG_NAME}")
    string(REPLACE "/" "-" flat "${flat}")
    set(tarball "${TOVERA_NPM_CACHE}/${flat}-${ARG_VERSION}.tgz")
    set(unpacked "${CMAKE_BINARY_DIR}/_npm/${flat}-${ARG_VERSION}")

    if(EXISTS "${unpacked}/.integrity")
        file(READ "${unpacked}/.integrity" seen)
        if(seen STREQUAL ARG_INTEGRITY)
            set(${out_var} "${unpacked}/package" PARENT_SCOPE)
            return()
        endif()
    endif()

    if(EXISTS "${tarball}")
        tovera_npm_integrity("${tarball}" actual)
        if(NOT actual STREQUAL ARG_INTEGRITY)
            file(REMOVE "${tarball}")
        endif()
    endif()
    if(NOT EXISTS "${tarball}")
        if(NOT TOVERA_NPM)
            message(FATAL_ERROR "npm is needed to fetch ${ARG_NAME}@${ARG_VERSION}")
        endif()
        file(MAKE_DIRECTORY "${TOVERA_NPM_CACHE}")
        message(STATUS "Fetching ${ARG_NAME}@${ARG_VERSION}")
        execute_process(
            COMMAND "${TOVERA_NPM}" pack "${ARG_NAME}@${ARG_VERSION}" --silent --pack-destination "${TOVERA_NPM_CACHE}"
            WORKING_DIRECTORY "${TOVERA_NPM_CACHE}"
            RESULT_VARIABLE rc OUTPUT_QUIET)
        if(NOT rc EQUAL 0 OR NOT EXISTS "${tarball}")
            message(FATAL_ERROR "npm pack ${ARG_NAME}@${ARG_VERSION} failed")
        endif()
    endif()

    tovera_npm_integrity("${tarball}" actual)
    if(NOT actual STREQUAL ARG_INTEGRITY)
        file(REMOVE "${tarball}")
        message(FATAL_ERROR "${ARG_NAME}@${ARG_VERSION}: integrity ${actual} does not match the pinned ${ARG_INTEGRITY}")
    endif()

    file(REMOVE_RECURSE "${unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${unpacked}")
    file(WRITE "${unpacked}/.integrity" "${ARG_INTEGRITY}")
    set(${out_var} "${unpacked}/package" PARENT_SCOPE)
endfunction()
