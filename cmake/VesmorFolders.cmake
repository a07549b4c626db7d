# vesmor_add_subfolders(): adds every folder below the current one that has a
# CMakeLists.txt, so that a new suite, tool or benchmark only needs a folder of its own.
function(vesmor_add_subfolders)
    file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(folder IN LISTS folders)
        if(IS_DIRECTORY "${folder}" AND EXISTS "${folder}/CMakeLists.txt")
            add_subdirectory("${folder}")
        endif()
    endforeach()
endfunction()
