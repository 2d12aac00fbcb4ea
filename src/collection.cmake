# The collection classes: game record schema and game model (later: collection archive, game media).
add_library(kestrom_collection STATIC
  ${CMAKE_CURRENT_LIST_DIR}/game_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_record.cpp)
target_include_directories(kestrom_collection PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kestrom_collection PUBLIC kestrom_dbf_wx kestrom_shell ${wxWidgets_LIBRARIES})
