# The packet text routines and the reading of terminal messages.
target_sources(zpt2config_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Packets.h ${CMAKE_CURRENT_LIST_DIR}/Packets.cpp)
