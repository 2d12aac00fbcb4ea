# The collection classes: game record schema and game model, collection archives, resources, package
# descriptions, recent lists and filters, game media preparation.
add_library(kestrom_collection STATIC
  ${CMAKE_CURRENT_LIST_DIR}/game_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kestrom_archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kestrom_file_find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_diz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/explorer_recent_file_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_media.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collection_generator.cpp)
target_include_directories(kestrom_collection PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kestrom_collection PUBLIC kestrom_dbf_wx kestrom_shell kestrom_fs_wx kestrom_cpm kestrom_wx)
