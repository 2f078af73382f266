zpt_add_test(tst_packets LABEL unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_packets.cpp LIBS zpt2config_core)
