# Capture and replay: a console in this process, the simulator's replay as a program.
zpt_add_test(tst_replay LABEL e2e SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_replay.cpp
    LIBS zpt2config_core zpt_terminal_sim)
target_include_directories(tst_replay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
add_dependencies(tst_replay zpt-terminal)
target_compile_definitions(tst_replay PRIVATE ZPT_TERMINAL_PROGRAM="$<TARGET_FILE:zpt-terminal>")
zpt_add_test(tst_replaycompare LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_replaycompare.cpp
    LIBS zpt_terminal_sim)
target_include_directories(tst_replaycompare PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
