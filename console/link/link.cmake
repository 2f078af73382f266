# The terminal link: serial ports and the TCP listener, reassembly, the send operation.
target_sources(zpt2config_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/UnsentBound.h
    ${CMAKE_CURRENT_LIST_DIR}/MebibyteText.h
    ${CMAKE_CURRENT_LIST_DIR}/SerialPort.h
    ${CMAKE_CURRENT_LIST_DIR}/QtSerialPort.h ${CMAKE_CURRENT_LIST_DIR}/QtSerialPort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TcpConnection.h ${CMAKE_CURRENT_LIST_DIR}/TcpConnection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TcpListener.h ${CMAKE_CURRENT_LIST_DIR}/TcpListener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReceiveState.h
    ${CMAKE_CURRENT_LIST_DIR}/LinkReceiver.h
    ${CMAKE_CURRENT_LIST_DIR}/Reassembler.h ${CMAKE_CURRENT_LIST_DIR}/Reassembler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommunicationState.h ${CMAKE_CURRENT_LIST_DIR}/CommunicationState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectedTerminals.h ${CMAKE_CURRENT_LIST_DIR}/ConnectedTerminals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TerminalLink.h ${CMAKE_CURRENT_LIST_DIR}/TerminalLink.cpp
)
target_sources(zpt2config_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ui/ConnectedTerminalsWindow.h ${CMAKE_CURRENT_LIST_DIR}/ui/ConnectedTerminalsWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/TransferProgress.h ${CMAKE_CURRENT_LIST_DIR}/ui/TransferProgress.cpp
)
# A terminal's TCP connection: straight on POSIX sockets, or on QTcpSocket where the console is
# built for a platform without them (and in the tests that keep that build working).
if(ZPT_PORTABLE_SOCKETS)
    target_sources(zpt2config_core PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/QtTcpConnection.h ${CMAKE_CURRENT_LIST_DIR}/QtTcpConnection.cpp)
else()
    target_sources(zpt2config_core PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/PosixTcpConnection.h ${CMAKE_CURRENT_LIST_DIR}/PosixTcpConnection.cpp)
endif()
