# The icon and text fonts, fetched as pinned registry archives and embedded as
# Qt resources under :/fonts, so that screens and receipts render alike on every
# machine. tovera_fonts (the resources and their registration) is linked by
# the app module and by the test support.
tovera_npm_archive(MATERIAL_ICONS_DIR
    NAME material-icons VERSION 1.13.14
    INTEGRITY sha512-kZOfc7xCC0rAT8Q3DQixYAeT+tBqZnxkseQtp2bxBxz7q5pMAC+wmit7vJn1g/l7wRU+HEPq23gER4iPjGs5Cg==)
tovera_npm_archive(TAJAWAL_DIR
    NAME @expo-google-fonts/tajawal VERSION 0.4.1
    INTEGRITY sha512-cxbpKCUn8784UwrUQz/YLz8eHbqXN1vWjx5oyvf481pxho+CQR8QfoaeCS0LJ03Op2HG8SMCxRbPopNHebPR5Q==)
tovera_npm_archive(MANROPE_DIR
    NAME @expo-google-fonts/manrope VERSION 0.4.2
    INTEGRITY sha512-BZsKe8d9BJrVnIQIZcTS7/Kac0TbXnqs/+8EBSiQxrmK6GoCO6eTkmr50D1weIk/EoF20pTmAkpWICnovATr/g==)

set(TOVERA_FONT_STAGE "${CMAKE_BINARY_DIR}/fonts")
set(tovera_font_files)
function(tovera_stage_font source alias)
    configure_file("${source}" "${TOVERA_FONT_STAGE}/${alias}" COPYONLY)
    set(tovera_font_files ${tovera_font_files} "${TOVERA_FONT_STAGE}/${alias}" PARENT_SCOPE)
endfunction()

tovera_stage_font("${MATERIAL_ICONS_DIR}/iconfont/material-icons-round.woff" material-icons-round.woff)
tovera_stage_font("${MATERIAL_ICONS_DIR}/iconfont/material-icons-outlined.woff" material-icons-outlined.woff)
tovera_stage_font("${MATERIAL_ICONS_DIR}/LICENSE" LICENSE-material-icons)
foreach(weight 400Regular 500Medium 700Bold 800ExtraBold)
    tovera_stage_font("${TAJAWAL_DIR}/${weight}/Tajawal_${weight}.ttf" Tajawal_${weight}.ttf)
endforeach()
tovera_stage_font("${TAJAWAL_DIR}/LICENSE_FONT" LICENSE-Tajawal)
foreach(weight 400Regular 500Medium 600SemiBold 700Bold 800ExtraBold)
    tovera_stage_font("${MANROPE_DIR}/${weight}/Manrope_${weight}.ttf" Manrope_${weight}.ttf)
endforeach()
tovera_stage_font("${MANROPE_DIR}/LICENSE_FONT" LICENSE-Manrope)

add_library(tovera_fonts STATIC "${PROJECT_SOURCE_DIR}/src/ui/design/embedded_fonts.cpp")
target_include_directories(tovera_fonts PUBLIC "${PROJECT_SOURCE_DIR}/src")
qt_add_resources(tovera_fonts tovera_fonts
    PREFIX /fonts
    BASE "${TOVERA_FONT_STAGE}"
    FILES ${tovera_font_files})
target_link_libraries(tovera_fonts PUBLIC Qt6::Gui PRIVATE tovera_flags)
