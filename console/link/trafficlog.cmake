# The traffic log: the core every sender and receiver appends to, the bounded lines of its
# panes, its window and the serial port settings dialog.
target_sources(zpt2config_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TrafficLog.h ${CMAKE_CURRENT_LIST_DIR}/TrafficLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogRing.h ${CMAKE_CURRENT_LIST_DIR}/LogRing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogPaneModel.h ${CMAKE_CURRENT_LIST_DIR}/LogPaneModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrafficEntry.h
    ${CMAKE_CURRENT_LIST_DIR}/TrafficSaver.h ${CMAKE_CURRENT_LIST_DIR}/TrafficSaver.cpp
)
target_sources(zpt2config_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ui/TformLog.h ${CMAKE_CURRENT_LIST_DIR}/ui/TformLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/LogPaneView.h ${CMAKE_CURRENT_LIST_DIR}/ui/LogPaneView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/LogLineDelegate.h ${CMAKE_CURRENT_LIST_DIR}/ui/LogLineDelegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/SerialSetupDialog.h ${CMAKE_CURRENT_LIST_DIR}/ui/SerialSetupDialog.cpp
)
