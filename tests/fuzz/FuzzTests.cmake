# The 20-second pass of the records fuzzer in `make test`. The fuzzer is a clang
# sub-build of its own (CMakeLists.txt here), configured and built by the test itself
# in <build>/fuzz, so that only the test run needs clang. It carries its own
# sanitizers, so it runs in the plain build only and not once more per sanitizer build.
if(QUORVEL_SANITIZE STREQUAL "")
    add_test(NAME RecordsFuzz COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-fuzzer.sh ${PROJECT_BINARY_DIR}/fuzz 20)
    set_tests_properties(RecordsFuzz PROPERTIES TIMEOUT 900 LABELS fuzz)
endif()
