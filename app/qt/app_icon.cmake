# The application's icon: app/qt/vexa-update.svg, drawn once, built into the dialog as a Qt
# resource and rendered with Qt SVG (app_icon.cpp). packaging/ installs the same file and PNGs
# made from it into the hicolor icon theme. Included by this folder's CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Svg)

qt_add_resources(vexa_dialog app_icon
  PREFIX /icons
  FILES vexa-update.svg)
target_link_libraries(vexa_dialog PRIVATE Qt6::Svg)
