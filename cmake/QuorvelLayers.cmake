# What every library, test and benchmark of ours shares: the warnings they are built
# with and the include root of each layer. Included by the top-level build and by
# src/records, which the fuzzer's build adds on its own.
include_guard(GLOBAL)

option(QUORVEL_WERROR "Treat compiler warnings as errors" OFF)

# Linked by our own targets only, so that Qt's and simdjson's headers are not judged
# by our flags and a compiler that knows other flags gets none it cannot read.
if(NOT TARGET quorvel_warnings)
    add_library(quorvel_warnings INTERFACE)
    target_compile_options(quorvel_warnings INTERFACE
        $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>:-Wall -Wextra>)
    if(QUORVEL_WERROR)
        target_compile_options(quorvel_warnings INTERFACE
            $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>:-Werror>)
    endif()
endif()

# Sources include a layer's headers as "<layer>/Header.h". A library's public include
# root holds only its own folder (a link into the sources), so a file reaches the
# headers of the layers its library links and no others: a dialog that includes
# "shell/MainWindow.h" does not compile.
function(quorvel_layer_include_root target)
    get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${layer} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
        message(FATAL_ERROR "Cannot link ${root}/${layer} to ${CMAKE_CURRENT_SOURCE_DIR}: ${linked}")
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
