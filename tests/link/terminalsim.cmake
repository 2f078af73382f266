zpt_add_test(tst_terminalsim LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminalsim.cpp LIBS zpt_terminal_sim)
# The suite also runs the command-line program.
add_dependencies(tst_terminalsim zpt-terminal)
target_compile_definitions(tst_terminalsim PRIVATE ZPT_TERMINAL_PROGRAM="$<TARGET_FILE:zpt-terminal>")
