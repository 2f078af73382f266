# Sources of the table store and its XML data packets.
target_sources(zpt2config_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FieldDef.h
    ${CMAKE_CURRENT_LIST_DIR}/StorableText.h ${CMAKE_CURRENT_LIST_DIR}/StorableText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TableFilter.h ${CMAKE_CURRENT_LIST_DIR}/TableFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataPacketReader.h ${CMAKE_CURRENT_LIST_DIR}/DataPacketReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataPacketWriter.h ${CMAKE_CURRENT_LIST_DIR}/DataPacketWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Table.h ${CMAKE_CURRENT_LIST_DIR}/Table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TableModel.h ${CMAKE_CURRENT_LIST_DIR}/TableModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConsoleTables.h ${CMAKE_CURRENT_LIST_DIR}/ConsoleTables.cpp
)
