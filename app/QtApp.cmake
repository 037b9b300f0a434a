# The Qt program: widgets and skin in a library the tests link, plus the executable.
find_package(Qt6 REQUIRED COMPONENTS Widgets Gui Core Network LinguistTools)

add_library(tarnwick_app_ui STATIC
    FileListView.cpp
    FileListView.h
    InstanceChannel.cpp
    InstanceChannel.h
    LoudnessProgress.cpp
    LoudnessProgress.h
    MainPreview.cpp
    MainPreview.h
    MessageTexts.cpp
    MessageTexts.h
    QtDesktopShell.cpp
    QtDesktopShell.h
    SnapshotFiles.cpp
    SnapshotFiles.h
    WinProgress.cpp
    WinProgress.h
    Previewer.cpp
    Previewer.h
    QtDispatcher.cpp
    QtDispatcher.h
    QtFileNames.h
    QtMessageService.cpp
    QtMessageService.h
    TarnwickApplication.cpp
    TarnwickApplication.h
    Translations.cpp
    Translations.h
    WinAbout.cpp
    WinAbout.h
    WinCover.cpp
    WinCover.h
    WinDirectory.cpp
    WinDirectory.h
    WinMain.cpp
    WinMainListCommands.cpp
    WinMainListFiles.cpp
    WinMainStart.cpp
    WinMain.h
    WinPreference.cpp
    WinPreference.h
    WindowDrag.cpp
    WindowDrag.h
    ${CMAKE_SOURCE_DIR}/ui/tarnwick.qrc
)
set_target_properties(tarnwick_app_ui PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(tarnwick_app_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tarnwick_app_ui PUBLIC tarnwick_app_core tarnwick_catalogue_ui tarnwick_media_ui tarnwick_player_ui tarnwick_editing_ui tarnwick_ui Qt6::Widgets Qt6::Gui Qt6::Core Qt6::Network)

add_executable(tarnwick main.cpp)
set_target_properties(tarnwick PROPERTIES AUTOMOC ON AUTORCC ON)
target_link_libraries(tarnwick PRIVATE tarnwick_app_ui)

install(TARGETS tarnwick)

# The icon theme's PNG sizes, painted by the program's own icon code.
add_executable(tarnwick_icon_export IconExport.cpp)
target_link_libraries(tarnwick_icon_export PRIVATE tarnwick_app_ui)
set(TARNWICK_ICON_PNGS "")
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND TARNWICK_ICON_PNGS ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps/tarnwick.png)
endforeach()
add_custom_command(OUTPUT ${TARNWICK_ICON_PNGS}
    COMMAND tarnwick_icon_export ${CMAKE_CURRENT_BINARY_DIR}/icons
    DEPENDS tarnwick_icon_export
    COMMENT "Painting the icon theme's PNG icons")
add_custom_target(tarnwick_icons ALL DEPENDS ${TARNWICK_ICON_PNGS})
add_dependencies(tarnwick tarnwick_icons)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The translations: kept as .ts in the repository, compiled beside the program so that a
# build runs translated, and installed into the data folder.
set(TARNWICK_TS_FILES ${CMAKE_SOURCE_DIR}/translations/tarnwick_de.ts)
set(TARNWICK_TRANSLATIONS_DIR ${CMAKE_CURRENT_BINARY_DIR}/translations)
set_source_files_properties(${TARNWICK_TS_FILES} PROPERTIES OUTPUT_LOCATION ${TARNWICK_TRANSLATIONS_DIR})
qt_add_lrelease(tarnwick TS_FILES ${TARNWICK_TS_FILES} QM_FILES_OUTPUT_VARIABLE TARNWICK_QM_FILES)
install(FILES ${TARNWICK_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick/translations)

# `update_translations` brings new texts of the windows into the .ts files.
set(TARNWICK_TRANSLATED_FOLDERS app catalogue media editing ui)
set(TARNWICK_TRANSLATED_SOURCES "")
foreach(folder ${TARNWICK_TRANSLATED_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND TARNWICK_TRANSLATED_SOURCES ${folder_sources})
endforeach()
qt_add_lupdate(tarnwick TS_FILES ${TARNWICK_TS_FILES} SOURCES ${TARNWICK_TRANSLATED_SOURCES}
    INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR} OPTIONS -no-obsolete -locations none)
