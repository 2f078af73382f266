# The traffic log: the core every sender and receiver appends to, its window and the serial
# port settings dialog.
target_sources(zpt2config_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TrafficLog.h ${CMAKE_CURRENT_LIST_DIR}/TrafficLog.cpp
)
target_sources(zpt2config_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ui/TformLog.h ${CMAKE_CURRENT_LIST_DIR}/ui/TformLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/SerialSetupDialog.h ${CMAKE_CURRENT_LIST_DIR}/ui/SerialSetupDialog.cpp
)
